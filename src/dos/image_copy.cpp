// Copies to, from and between image drives, keeping the modification time as FAT holds
// it: onto an image the source's time rounded down to an even second, from an image the
// stored time.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "dos/dos.h"
#include "dos/dos_date.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_files.h"
#include "dos/image_services.h"
#include "dos/resolve.h"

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
  std::uint16_t time = 0, date = 0;

  DosStatus Open(const std::string& path) {
    if (OnImage(path)) {
      DosStatus status = LocateOnImage(path, image);
      if (status == DosStatus::Ok) status = OpenImageFile(image, reader);
      if (status != DosStatus::Ok) return status;
      time = image.entry->time;
      date = image.entry->date;
      return DosStatus::Ok;
    }
    Located where;
    struct stat st {};
    DosStatus status = Locate(path, where);
    if (status == DosStatus::Ok) status = OpenLocatedFile(where, host, &st);
    if (status == DosStatus::Ok) PackDosTime(st.st_mtime, time, date);
    return status;
  }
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

struct Target {
  FileWriter host;
  std::unique_ptr<FatWriter> image;

  DosStatus Create(const std::string& path, const Source& source) {
    if (OnImage(path)) {
      ImageLocated where;
      DosStatus status = LocateOnImage(path, where);
      if (status != DosStatus::Ok) return status;
      return CreateImageFile(where, CreateMode::Truncate, false, image,
                             source.reader != nullptr ? &source.image : nullptr);
    }
    Located where;
    DosStatus status = Locate(path, where);
    return status == DosStatus::Ok ? CreateLocated(where, CreateMode::Truncate, host) : status;
  }
  DosStatus Write(const char* data, std::size_t count) {
    return image != nullptr ? image->Write(data, count) : host.Write(data, count);
  }
  // Closes the target with the source's time, or with the time of now after a failure.
  bool Finish(const Source* source) {
    std::uint16_t time = 0, date = 0;
    if (source != nullptr) {
      time = source->time;
      date = source->date;
    } else {
      DosTimeNow(time, date);
    }
    if (image != nullptr) {
      image->Commit(time, date);
      return true;
    }
    if (source == nullptr) {
      host.fd.Close();
      return false;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, {UnpackDosTime(time, date), 0}};
    bool dated = sys::futimens(host.fd.Get(), times) == 0;
    return host.fd.Close() && dated;
  }
};

// The DOS code for a source that cannot be opened.
int SourceCode(DosStatus status) {
  bool own = status == DosStatus::FileNotFound || status == DosStatus::PathNotFound ||
             status == DosStatus::TooManyFiles;
  return static_cast<int>(own ? status : DosStatus::AccessDenied);
}

}  // namespace

int CopyWithImages(const std::string& sourcePath, const std::string& targetPath) {
  Source source;
  DosStatus status = source.Open(sourcePath);
  if (status != DosStatus::Ok) return SourceCode(status);
  Target target;
  if (target.Create(targetPath, source) != DosStatus::Ok) return -1;
  char* buffer = StepBuffer();
  for (;;) {
    ssize_t got = source.Read(buffer, kStep);
    if (got < 0 || target.Write(buffer, static_cast<std::size_t>(got)) != DosStatus::Ok) {
      // The part written stays, as a closed file.
      target.Finish(nullptr);
      return -1;
    }
    if (static_cast<std::size_t>(got) < kStep) break;
  }
  return target.Finish(&source) ? 0 : -1;
}

}  // namespace corvane
