/*
 * Owns host descriptors and carries host failures up to the DOS layer: errno becomes a DosStatus,
 * a DosStatus becomes a statement's error number, and device-level failures are thrown at once as
 * critical errors. Both open functions hand their new descriptor to TakeRegular, which checks the
 * opened file itself rather than its name, so a change of the name in between cannot mislead it.
 */
#include "dos/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos.h"
#include "dos/host_calls.h"

namespace corvane {

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then forget it.
  if (this != &other) {
    Reset(other.fd_);
    other.fd_ = -1;
  }
  return *this;
}

void Fd::Reset(int fd) {
  // The result of this close is dropped; Close is for callers that must know. The descriptor
  // already held must not be passed in, as it would be closed and kept.
  if (fd_ >= 0) sys::close(fd_);
  fd_ = fd;
}

bool Fd::Close() {
  if (fd_ < 0) return true;
  int result = sys::close(fd_);
  // Forgotten even when the close failed, since the number is released anyway and a second close
  // could hit a file opened since.
  fd_ = -1;
  return result == 0;
}

DosStatus StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    // A link refused by O_NOFOLLOW gives ELOOP, so links look like missing files.
    case ELOOP:
    case ENXIO:
    case ENODEV:
      return DosStatus::FileNotFound;
    case ENOTDIR:
      return DosStatus::PathNotFound;
    case EMFILE:
    case ENFILE:
      return DosStatus::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosStatus::DiskFull;
    case ENAMETOOLONG:
    case EINVAL:
      return DosStatus::BadName;
    case EEXIST:
    case ENOTEMPTY:
      return DosStatus::Exists;
    case EIO:
      // Never returns, so the case does not fall into the next; the drive stays 0, as errno does
      // not tell it.
      ThrowCritical(kErrDeviceIo);
    case ENOMEDIUM:
      ThrowCritical(kErrDiskNotReady);
    case EROFS:
      ThrowCritical(kErrPermissionDenied);
    // EACCES and EPERM end here, with every other error not listed.
    default:
      return DosStatus::AccessDenied;
  }
}

int StatementError(DosStatus status) {
  switch (status) {
    case DosStatus::FileNotFound:
    case DosStatus::NoMoreFiles:
      return kErrFileNotFound;
    case DosStatus::PathNotFound:
      return kErrPathNotFound;
    case DosStatus::TooManyFiles:
    case DosStatus::DirectoryFull:
      return kErrTooManyFiles;
    case DosStatus::DiskFull:
      return kErrDiskFull;
    case DosStatus::BadName:
      return kErrBadFileName;
    // Takes in AccessDenied, Exists and even Ok, so success must be ruled out before calling.
    default:
      return kErrPathFileAccess;
  }
}

void ThrowStatement(DosStatus status) {
  int code = StatementError(status);
  const char* what = code == kErrFileNotFound   ? "File not found"
                     : code == kErrPathNotFound ? "Path not found"
                     : code == kErrTooManyFiles ? "Too many files"
                     : code == kErrDiskFull     ? "Disk full"
                     : code == kErrBadFileName  ? "Bad file name"
                                                : "Path/File access error";
  throw FileError(code, what);
}

void ThrowCritical(int code, char drive) {
  const char* what = code == kErrDiskNotReady       ? "Disk not ready"
                     : code == kErrPermissionDenied ? "Permission denied"
                                                    : "Device I/O error";
  CriticalError failure(code, what);
  failure.drive = drive;
  throw failure;
}

namespace {

// What a file just opened for reading is: a folder gives AccessDenied, anything but a
// regular file FileNotFound.
DosStatus TakeRegular(Fd fd, Fd& out, struct stat* info) {
  if (!fd.Ok()) return errno == EISDIR ? DosStatus::AccessDenied : StatusOfErrno(errno);
  // The descriptor is held by value, so each early return from here on closes it.
  struct stat st {};
  if (sys::fstat(fd.Get(), &st) != 0) return StatusOfErrno(errno);
  if (S_ISDIR(st.st_mode)) return DosStatus::AccessDenied;
  if (!S_ISREG(st.st_mode)) return DosStatus::FileNotFound;
  // O_NONBLOCK, which kept a pipe from blocking the open, means nothing to a regular file.
  if (info != nullptr) *info = st;
  // Reached only after all checks, so a failure leaves out and info untouched.
  out = std::move(fd);
  return DosStatus::Ok;
}

constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

}  // namespace

DosStatus OpenRegular(int dirFd, const std::string& hostName, Fd& out, struct stat* info) {
  // O_NOFOLLOW guards only the last part of a path, so this expects a single name within dirFd.
  return TakeRegular(Fd(sys::openat(dirFd, hostName.c_str(), kReadFlags)), out, info);
}

DosStatus OpenRegularBeneath(int rootFd, const std::string& hostPath, Fd& out, struct stat* info) {
  open_how how{};
  how.flags = kReadFlags;
  // A path leading out of rootFd fails with EXDEV, reported as AccessDenied; a link anywhere in it
  // gives ELOOP, reported as FileNotFound.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return TakeRegular(Fd(sys::openat2(rootFd, hostPath.c_str(), how)), out, info);
}

}  // namespace corvane
