// Copies to, from and between image drives, keeping the modification time as FAT holds
// it: onto an image the source's time rounded down to an even second, from an image the
// stored time.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "dos/copying.h"
#include "dos/dos.h"
#include "dos/dos_date.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_files.h"
#include "dos/image_services.h"
#include "dos/resolve.h"
#include "dos/scratch.h"

namespace corvane {

namespace {

constexpr std::size_t kStep = 64 * 1024;

char* StepBuffer() {
  static const std::unique_ptr<char[]> buffer(new char[kStep]);
  return buffer.get();
}

struct Source {
  Fd host;
  ImageLocated image;
  std::unique_ptr<FatReader> reader;
  std::uint64_t size = 0;
  std::uint16_t time = 0, date = 0;

  DosStatus Open(const std::string& path) {
    if (OnImage(path)) {
      DosStatus status = LocateOnImage(path, image);
      if (status == DosStatus::Ok) status = OpenImageFile(image, reader);
      if (status != DosStatus::Ok) return status;
      size = reader->Size();
      time = image.entry->time;
      date = image.entry->date;
      return DosStatus::Ok;
    }
    Located where;
    struct stat st {};
    DosStatus status = Locate(path, where);
    if (status == DosStatus::Ok) status = OpenLocatedFile(where, host, &st);
    if (status != DosStatus::Ok) return status;
    size = static_cast<std::uint64_t>(st.st_size);
    PackDosTime(st.st_mtime, time, date);
    return DosStatus::Ok;
  }
  const ImageLocated* OnImageAt() const { return reader != nullptr ? &image : nullptr; }
  // The bytes read; -1 when the read failed.
  ssize_t Read(char* into, std::size_t count) {
    if (reader != nullptr) return static_cast<ssize_t>(reader->Read(into, count));
    for (;;) {
      ssize_t got = sys::read(host.Get(), into, count);
      if (got >= 0 || errno != EINTR) {
        if (got < 0) StatusOfErrno(errno);
        return got;
      }
    }
  }
};

// The target of a copy; a safe one is written beside the file it replaces and takes its
// place only when complete.
struct Target {
  bool safe = false;
  bool replace = true;  // a safe copy may replace a file that is there
  Located host;         // on a folder disk: where it goes, the writer, the scratch file
  FileWriter file;
  Scratch scratch;
  bool hostExists = false;  // a safe copy's target is there, with this status
  struct stat hostOld {};
  ImageLocated imageAt;  // on an image: where it goes, and the writer
  std::unique_ptr<FatWriter> image;

  DosStatus Create(const std::string& path, const Source& source) {
    if (OnImage(path)) {
      DosStatus status = LocateOnImage(path, imageAt);
      if (status != DosStatus::Ok) return status;
      if (!replace && imageAt.entry && !imageAt.entry->IsDirectory()) return DosStatus::Exists;
      return safe
                 ? ReplaceImageFile(imageAt, source.size, image, source.OnImageAt())
                 : CreateImageFile(imageAt, CreateMode::Truncate, false, image, source.OnImageAt());
    }
    DosStatus status = Locate(path, host);
    if (status != DosStatus::Ok) return status;
    if (!safe) return CreateLocated(host, CreateMode::Truncate, file);
    status = ReplaceableTarget(host, hostExists, hostOld);
    if (status == DosStatus::Ok && hostExists && !replace) return DosStatus::Exists;
    return status == DosStatus::Ok ? OpenScratch(host, source.size, file, scratch) : status;
  }
  // Whether there is a file the copy replaces.
  bool Replaces() const { return imageAt.disk != nullptr ? imageAt.entry.has_value() : hostExists; }
  // A safe copy without room beside the file it replaces: whether it would fit in its
  // place. What the copy took is let go first, as its room counts as free again.
  bool FitsInPlace(std::uint64_t bytes) {
    if (imageAt.disk != nullptr) {
      image.reset();
      return RoomInPlace(imageAt, bytes);
    }
    scratch.Remove();
    file.fd.Close();
    return corvane::FitsInPlace(host, bytes, hostOld);
  }
  DosStatus Write(const char* data, std::size_t count) {
    return image != nullptr ? image->Write(data, count) : file.Write(data, count);
  }
  // A plain copy that failed stays, closed, as far as it came.
  void Stop() {
    if (safe) return;
    std::uint16_t time = 0, date = 0;
    DosTimeNow(time, date);
    if (image != nullptr) image->Commit(time, date);
  }
  // Complete: the source's time, and a safe copy put in its place.
  DosStatus Finish(const Source& source) {
    if (image != nullptr) {
      image->Commit(source.time, source.date);
      return DosStatus::Ok;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, {UnpackDosTime(source.time, source.date), 0}};
    if (sys::futimens(file.fd.Get(), times) != 0) return DosStatus::AccessDenied;
    DosStatus status = safe ? PutInPlace(host, file, scratch) : DosStatus::Ok;
    if (status != DosStatus::Ok) return status;
    return file.fd.Close() ? DosStatus::Ok : DosStatus::AccessDenied;
  }
};

// The DOS code for a source that cannot be opened.
int SourceCode(DosStatus status) {
  bool own = status == DosStatus::FileNotFound || status == DosStatus::PathNotFound ||
             status == DosStatus::TooManyFiles;
  return static_cast<int>(own ? status : DosStatus::AccessDenied);
}

// The code of a failed copy: a safe one that found no room says so, and whether the
// copy would fit in the place of the file it replaces.
int FailureCode(Target& target, DosStatus status, std::uint64_t bytes) {
  if (!target.safe) return -1;
  return SafeCopyFailure(status, target.Replaces(), [&] { return target.FitsInPlace(bytes); });
}

int Copy(const std::string& sourcePath, const std::string& targetPath, bool safe,
         bool replace = true) {
  Source source;
  DosStatus status = source.Open(sourcePath);
  if (status != DosStatus::Ok) return SourceCode(status);
  Target target;
  target.safe = safe;
  target.replace = replace;
  status = target.Create(targetPath, source);
  if (status == DosStatus::Exists && !replace) return kNotNew;
  if (status != DosStatus::Ok) return FailureCode(target, status, source.size);
  char* buffer = StepBuffer();
  for (;;) {
    ssize_t got = source.Read(buffer, kStep);
    status =
        got < 0 ? DosStatus::AccessDenied : target.Write(buffer, static_cast<std::size_t>(got));
    if (status != DosStatus::Ok) {
      target.Stop();
      return FailureCode(target, status, source.size);
    }
    if (static_cast<std::size_t>(got) < kStep) break;
  }
  status = target.Finish(source);
  return status == DosStatus::Ok ? 0 : FailureCode(target, status, source.size);
}

}  // namespace

int CopyWithImages(const std::string& source, const std::string& target) {
  return Copy(source, target, false);
}

int SafeCopyWithImages(const std::string& source, const std::string& target, bool replace) {
  return Copy(source, target, true, replace);
}

}  // namespace corvane
