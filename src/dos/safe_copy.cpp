// Copying a file so that the target is only ever replaced by a complete copy.
#include <sys/stat.h>

#include "dos/copying.h"
#include "dos/dos.h"
#include "dos/image_drive.h"
#include "dos/image_services.h"
#include "dos/notices.h"
#include "dos/scratch.h"

namespace corvane {

int SafeCopyFile(const std::string& source, const std::string& target, bool replace) {
  DosCall call;
  if (OnImage(source) || OnImage(target)) return SafeCopyWithImages(source, target, replace);
  Fd in;
  struct stat sourceStat {};
  if (int code = OpenCopySource(source, in, sourceStat); code != 0) return code;
  Located to;
  if (Locate(target, to) != DosStatus::Ok) return -1;
  bool exists = false;
  struct stat targetStat {};
  // Refused before a byte is copied: a folder, a read-only file, the source itself.
  if (ReplaceableTarget(to, exists, targetStat, &sourceStat) != DosStatus::Ok) return -1;
  if (exists && !replace) return kNotNew;
  const auto size = static_cast<std::uint64_t>(sourceStat.st_size);
  FileWriter out;
  Scratch scratch;
  DosStatus status = OpenScratch(to, size, out, scratch);
  if (status == DosStatus::Ok) status = CopyContents(in.Get(), size, out);
  auto failed = [&](DosStatus failure) {
    return SafeCopyFailure(failure, exists, [&] {
      scratch.Remove();  // its room counts as free again
      out.fd.Close();
      return FitsInPlace(to, size, targetStat);
    });
  };
  if (status != DosStatus::Ok) return failed(status);
  in.Close();
  if (!DateLikeSource(out, sourceStat)) return -1;
  status = PutInPlace(to, out, scratch, &sourceStat);
  if (status != DosStatus::Ok) return failed(status);
  return out.fd.Close() ? 0 : -1;
}

}  // namespace corvane
