// Copying a file so that the target is only ever replaced by a complete copy.
#include <sys/stat.h>

#include "dos/copying.h"
#include "dos/dos.h"
#include "dos/image_drive.h"
#include "dos/image_services.h"
#include "dos/scratch.h"

namespace corvane {

namespace {

int CopyCode(DosStatus status) {
  return status == DosStatus::DiskFull || status == DosStatus::DirectoryFull ? kNoRoomBeside : -1;
}

}  // namespace

int SafeCopyFile(const std::string& source, const std::string& target) {
  if (OnImage(source) || OnImage(target)) return SafeCopyWithImages(source, target);
  Fd in;
  struct stat sourceStat {};
  if (int code = OpenCopySource(source, in, sourceStat); code != 0) return code;
  Located to;
  if (Locate(target, to) != DosStatus::Ok) return -1;
  bool exists = false;
  struct stat targetStat {};
  // Refused before a byte is copied: a folder, a read-only file, the source itself.
  if (ReplaceableTarget(to, exists, targetStat, &sourceStat) != DosStatus::Ok) return -1;
  const auto size = static_cast<std::uint64_t>(sourceStat.st_size);
  FileWriter out;
  Scratch scratch;
  DosStatus status = OpenScratch(to, size, out, scratch);
  if (status == DosStatus::Ok) status = CopyContents(in.Get(), size, out);
  if (status != DosStatus::Ok) return CopyCode(status);
  in.Close();
  if (!DateLikeSource(out, sourceStat)) return -1;
  status = PutInPlace(to, out, scratch, &sourceStat);
  if (status != DosStatus::Ok) return CopyCode(status);
  return out.fd.Close() ? 0 : -1;
}

}  // namespace corvane
