/*
 * Passes host calls on to the C library or straight to the kernel, each one first going through
 * Fails, which numbers it and decides whether it runs, is replaced by an error or ends the
 * process. Opens and calls that name a path, such as stat, unlink and rename, also go through
 * Opened, Named or Saw, which show the path to the installed watcher. The counter, the armed
 * numbers and the watcher are process-wide variables without locking, so the numbering follows the
 * order of calls on one thread.
 */
#include "dos/host_calls.h"

#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace corvane::sys {

namespace {

// The armed numbers below are absolute positions in this count, not distances still to go.
std::uint64_t calls = 0;
std::uint64_t failAt = 0;  // the call number that fails; 0 = none
int failError = 0;
bool failSticky = false;
// Set by Fails and cleared only when FailCall arms or clears a fault, so it outlives ResetCalls.
bool struck = false;
PathWatcher watcher = nullptr;
std::uint64_t exitAt = 0;  // the call number that ends the process; 0 = none

// Counts the call; true (with errno set) when it is the one that must fail.
bool Fails() {
  // Raised before the comparisons, so the first call after a reset is number 1 and 0 stays free to
  // mean none.
  ++calls;
  // Tested before the fault, so the exit wins when both are armed for one call; _exit runs no exit
  // handlers and flushes no stdio buffers.
  if (calls == exitAt) ::_exit(0);
  // With failAt 13, calls 11 and 12 pass and 13 fails; 14 passes again unless the fault is sticky.
  if (failAt == 0 || calls < failAt || (calls > failAt && !failSticky)) return false;
  struck = true;
  errno = failError;
  return true;
}

// Shows the watcher a path given to a call; errno stays as the call left it.
void Saw(int dirFd, const char* path, int openedFd = -1) {
  if (watcher == nullptr) return;
  // The watcher may make calls that change errno, while the wrapper's caller still has to read the
  // one its own call left.
  int saved = errno;
  watcher(dirFd, path, openedFd);
  errno = saved;
}

// An open's result, shown to the watcher.
int Opened(int dirFd, const char* path, int fd) {
  // The open has already run as an argument, so the watcher gets a live descriptor it can examine.
  Saw(dirFd, path, fd);
  return fd;
}

// A call that names a path and opens nothing.
int Named(int dirFd, const char* path, int result) {
  // The result was computed before this runs, so the watcher sees the host as the call left it:
  // after an unlink, the name is already gone.
  Saw(dirFd, path);
  return result;
}

}  // namespace

std::uint64_t Calls() {
  return calls;
}

void ResetCalls() {
  // Armed numbers refer to the old count and would hit other calls once it restarts, so they are
  // cleared with it; the watcher stays.
  calls = 0;
  failAt = 0;
  exitAt = 0;
}

void FailCall(std::uint64_t n, int error, bool sticky) {
  // Turns the distance into a position: after 40 calls, n = 1 gives 41, the very next call.
  failAt = n == 0 ? 0 : calls + n;
  failError = error;
  failSticky = sticky;
  struck = false;
}

bool FaultStruck() {
  return struck;
}

void WatchPaths(PathWatcher w) {
  watcher = w;
}

void ExitAtCall(std::uint64_t n) {
  // Kept apart from failAt, so a fault and a later exit can be armed together.
  exitAt = n == 0 ? 0 : calls + n;
}

int open(const char* path, int flags, mode_t mode) {
  // A struck fault skips the host's open, yet the watcher is still shown the path, with -1.
  return Opened(AT_FDCWD, path, Fails() ? -1 : ::open(path, flags, mode));
}
int openat(int dirFd, const char* name, int flags, mode_t mode) {
  return Opened(dirFd, name, Fails() ? -1 : ::openat(dirFd, name, flags, mode));
}
int openat2(int dirFd, const char* path, const open_how& how) {
  if (Fails()) return Opened(dirFd, path, -1);
  // syscall turns a kernel error into -1 and errno like a library call; the size tells the kernel
  // which layout of open_how it is given.
  return Opened(dirFd, path,
                static_cast<int>(::syscall(SYS_openat2, dirFd, path, &how, sizeof how)));
}
int close(int fd) {
  // The descriptor goes whatever the outcome, as with the host's own close.
  bool fails = Fails();
  // Keeps the injected errno, which the real close below could overwrite.
  int saved = errno;
  int result = ::close(fd);
  if (!fails) return result;
  errno = saved;
  return -1;
}
ssize_t read(int fd, void* buffer, std::size_t count) {
  return Fails() ? -1 : ::read(fd, buffer, count);
}
ssize_t write(int fd, const void* buffer, std::size_t count) {
  return Fails() ? -1 : ::write(fd, buffer, count);
}
ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return Fails() ? -1 : ::pread(fd, buffer, count, offset);
}
ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  return Fails() ? -1 : ::pwrite(fd, buffer, count, offset);
}
ssize_t copy_file_range(int in, int out, std::size_t count) {
  // Null offsets make the kernel use and advance both descriptors' own file positions.
  return Fails() ? -1 : ::copy_file_range(in, nullptr, out, nullptr, count, 0);
}
int fstat(int fd, struct stat* st) {
  return Fails() ? -1 : ::fstat(fd, st);
}
int fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  return Named(dirFd, name, Fails() ? -1 : ::fstatat(dirFd, name, st, flags));
}
int lstat(const char* path, struct stat* st) {
  return Named(AT_FDCWD, path, Fails() ? -1 : ::lstat(path, st));
}
int stat(const char* path, struct stat* st) {
  return Named(AT_FDCWD, path, Fails() ? -1 : ::stat(path, st));
}
int faccessat2(int dirFd, const char* name, int mode, int flags) {
  return Named(
      dirFd, name,
      Fails() ? -1 : static_cast<int>(::syscall(SYS_faccessat2, dirFd, name, mode, flags)));
}
int statvfs(const char* path, struct statvfs* out) {
  return Named(AT_FDCWD, path, Fails() ? -1 : ::statvfs(path, out));
}
int fstatvfs(int fd, struct statvfs* out) {
  return Fails() ? -1 : ::fstatvfs(fd, out);
}
int fstatfs(int fd, struct statfs* out) {
  return Fails() ? -1 : ::fstatfs(fd, out);
}
int futimens(int fd, const timespec times[2]) {
  return Fails() ? -1 : ::futimens(fd, times);
}
int ftruncate(int fd, off_t length) {
  return Fails() ? -1 : ::ftruncate(fd, length);
}
int fsync(int fd) {
  return Fails() ? -1 : ::fsync(fd);
}
int fchmod(int fd, mode_t mode) {
  return Fails() ? -1 : ::fchmod(fd, mode);
}
int flock(int fd, int operation) {
  return Fails() ? -1 : ::flock(fd, operation);
}
int ioctl(int fd, unsigned long request, void* argument) {
  return Fails() ? -1 : ::ioctl(fd, request, argument);
}
int capget(__user_cap_header_struct* header, __user_cap_data_struct* data) {
  return Fails() ? -1 : static_cast<int>(::syscall(SYS_capget, header, data));
}
int unlinkat(int dirFd, const char* name, int flags) {
  return Named(dirFd, name, Fails() ? -1 : ::unlinkat(dirFd, name, flags));
}
int mkdirat(int dirFd, const char* name, mode_t mode) {
  return Named(dirFd, name, Fails() ? -1 : ::mkdirat(dirFd, name, mode));
}
int mkdir(const char* path, mode_t mode) {
  return Named(AT_FDCWD, path, Fails() ? -1 : ::mkdir(path, mode));
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  // The source is shown before the rename and the target after it, both even when a fault strikes.
  Saw(fromDir, from);
  return Named(toDir, to, Fails() ? -1 : ::renameat(fromDir, from, toDir, to));
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  Saw(fromDir, from);
  return Named(toDir, to, Fails() ? -1 : ::renameat2(fromDir, from, toDir, to, flags));
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  Saw(fromDir, from);
  return Named(toDir, to, Fails() ? -1 : ::linkat(fromDir, from, toDir, to, flags));
}
char* realpath(const char* path, char* resolved) {
  // Counts as one call, however many the library makes inside; with a null buffer the library
  // allocates the result, which the caller must free.
  Saw(AT_FDCWD, path);
  return Fails() ? nullptr : ::realpath(path, resolved);
}
DIR* fdopendir(int fd) {
  // On success the stream owns the descriptor; on failure, injected or real, it still belongs to
  // the caller.
  return Fails() ? nullptr : ::fdopendir(fd);
}
dirent* readdir(DIR* dir) {
  // Null also marks the end of the folder, so a caller has to zero errno beforehand to tell the
  // end from a failure.
  return Fails() ? nullptr : ::readdir(dir);
}
int closedir(DIR* dir) {
  // As in close, the stream is gone even when the fault strikes, so the caller must not use or
  // close it again.
  bool fails = Fails();
  int saved = errno;
  int result = ::closedir(dir);
  if (!fails) return result;
  errno = saved;
  return -1;
}

ssize_t getdents64(int fd, void* buffer, std::size_t count) {
  return Fails() ? -1 : ::syscall(SYS_getdents64, fd, buffer, count);
}
off_t lseek(int fd, off_t offset, int whence) {
  return Fails() ? -1 : ::lseek(fd, offset, whence);
}
int inotify_init1(int flags) {
  return Fails() ? -1 : ::inotify_init1(flags);
}
int inotify_add_watch(int fd, const char* path, std::uint32_t mask) {
  return Fails() ? -1 : ::inotify_add_watch(fd, path, mask);
}
int fcntl(int fd, int command, long argument) {
  // The host's fcntl is variadic, so the overload decides whether a long or a pointer is passed; a
  // bare literal 0 fits both equally and needs a cast.
  return Fails() ? -1 : ::fcntl(fd, command, argument);
}
int fcntl(int fd, int command, void* argument) {
  return Fails() ? -1 : ::fcntl(fd, command, argument);
}
int inotify_rm_watch(int fd, int watch) {
  return Fails() ? -1 : ::inotify_rm_watch(fd, watch);
}

}  // namespace corvane::sys
