#pragma once
// Host file descriptors and the mapping of host failures onto DOS results.
#include <string>

struct stat;

namespace corvane {

// An open host file descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  bool Ok() const { return fd_ >= 0; }
  void Reset(int fd = -1);
  // Closes now and reports whether the close succeeded.
  bool Close();

 private:
  int fd_ = -1;
};

// DOS's own results of a file or disk operation, plus the few the file statements
// report on their own.
enum class DosStatus {
  Ok = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyFiles = 4,
  AccessDenied = 5,
  NoMoreFiles = 18,
  DiskFull = 100,
  DirectoryFull,
  BadName,
  Exists,
};

// The status of a failed host call (errno); raises the critical errors (device error,
// read-only host file system) instead of returning them.
DosStatus StatusOfErrno(int error);
// The error number of a failed file statement.
int StatementError(DosStatus status);
[[noreturn]] void ThrowStatement(DosStatus status);
// drive: the letter of the drive that failed, 0 when not known.
[[noreturn]] void ThrowCritical(int code, char drive = 0);

// Opens a visible regular file for reading: never through a link, never a device,
// pipe or socket (those give FileNotFound), a folder gives AccessDenied.
DosStatus OpenRegular(int dirFd, const std::string& hostName, Fd& out, struct stat* info = nullptr);
// The same for a path of host names below rootFd, resolved beneath it through no link.
DosStatus OpenRegularBeneath(int rootFd, const std::string& hostPath, Fd& out,
                             struct stat* info = nullptr);

}  // namespace corvane
