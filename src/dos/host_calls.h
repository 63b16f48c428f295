#pragma once
// Every call the DOS layer makes to the host's file system goes through here, under
// the host's own name, so that the calls can be counted and a test can make any one of
// them fail with a chosen error, as a failing disk, a full disk or a pulled floppy would.
// A failed call does nothing and returns what the host returns on failure, with errno
// set; close still releases the descriptor, as the host's own does.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace corvane::sys {

// ---- Counting and faults (for tests and the call-count benchmark) -----------------

// Host calls made since the start or the last ResetCalls.
std::uint64_t Calls();
void ResetCalls();

// The n-th host call from now (1 = the next one) fails with `error` (an errno value);
// with `sticky`, so does every call after it, as on a disk that has gone bad.
// n = 0 clears the fault.
void FailCall(std::uint64_t n, int error, bool sticky = false);
// Whether the armed fault has struck since it was armed.
bool FaultStruck();
// The n-th host call from now ends the process at once, before it is made, as a kill
// would: nothing of the program cleans up (for tests, in a child process). 0 clears it.
void ExitAtCall(std::uint64_t n);

// Tests that check where the calls go (that nothing outside a drive is reached) watch
// every host path a call is given, relative to dirFd (AT_FDCWD for a whole path), with
// the descriptor an open returned (-1 when it failed or the call opens nothing).
// nullptr stops the watching.
using PathWatcher = void (*)(int dirFd, const char* path, int openedFd);
void WatchPaths(PathWatcher watcher);

// ---- The calls ----------------------------------------------------------------------

int open(const char* path, int flags, mode_t mode = 0);
int openat(int dirFd, const char* name, int flags, mode_t mode = 0);
int openat2(int dirFd, const char* path, const open_how& how);
int close(int fd);
ssize_t read(int fd, void* buffer, std::size_t count);
ssize_t write(int fd, const void* buffer, std::size_t count);
ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset);
ssize_t copy_file_range(int in, int out, std::size_t count);
int fstat(int fd, struct stat* st);
int fstatat(int dirFd, const char* name, struct stat* st, int flags);
int lstat(const char* path, struct stat* st);
int stat(const char* path, struct stat* st);
int faccessat2(int dirFd, const char* name, int mode, int flags);
int statvfs(const char* path, struct statvfs* out);
int fstatvfs(int fd, struct statvfs* out);
int fstatfs(int fd, struct statfs* out);
int futimens(int fd, const timespec times[2]);
int ftruncate(int fd, off_t length);
int fsync(int fd);
int fchmod(int fd, mode_t mode);
int flock(int fd, int operation);
int ioctl(int fd, unsigned long request, void* argument);
// The process's capabilities (what it may do past the files' modes).
int capget(__user_cap_header_struct* header, __user_cap_data_struct* data);
int unlinkat(int dirFd, const char* name, int flags);
int mkdirat(int dirFd, const char* name, mode_t mode);
int mkdir(const char* path, mode_t mode);
int renameat(int fromDir, const char* from, int toDir, const char* to);
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
char* realpath(const char* path, char* resolved);
DIR* fdopendir(int fd);
dirent* readdir(DIR* dir);
int closedir(DIR* dir);
// Folder entries as the kernel hands them out (struct linux_dirent64 records).
ssize_t getdents64(int fd, void* buffer, std::size_t count);
off_t lseek(int fd, off_t offset, int whence);
int inotify_init1(int flags);
int inotify_add_watch(int fd, const char* path, std::uint32_t mask);
int inotify_rm_watch(int fd, int watch);
// fcntl with an integer or pointer argument (F_GETFL, F_SETFL, F_SETOWN_EX).
int fcntl(int fd, int command, long argument);
int fcntl(int fd, int command, void* argument);

}  // namespace corvane::sys
