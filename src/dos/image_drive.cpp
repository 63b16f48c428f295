#include "dos/image_drive.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "dos/drives.h"
#include "dos/fat_layout.h"
#include "dos/floppy.h"
#include "dos/host_calls.h"
#include "state.h"

namespace corvane {

namespace {

std::string ImagePath(const DosDrive& drive) {
  return drive.spec.disks == DiskKind::File ? drive.hostRoot
                                            : drive.hostRoot + "/" + ImageFileName(drive.disk);
}

// An image that cannot be opened: missing or without a medium is "not ready"; the rest
// is a general failure.
[[noreturn]] void CannotOpen(int error, char drive) {
  bool absent = error == ENOENT || error == ENXIO || error == ENOMEDIUM || error == ENODEV;
  ThrowCritical(absent ? kErrDiskNotReady : kErrDeviceIo, drive);
}

std::shared_ptr<FatDisk> OpenImage(const DosDrive& drive) {
  // The user's own file or device may be reached through a link (/dev/disk/by-id);
  // the images of a folder are files of the folder itself.
  int flags = O_CLOEXEC | (drive.spec.disks == DiskKind::File ? 0 : O_NOFOLLOW);
  std::string path = ImagePath(drive);
  bool writable = !drive.spec.readOnly;
  Fd fd(sys::open(path.c_str(), flags | (writable ? O_RDWR : O_RDONLY)));
  if (!fd.Ok() && writable && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // Write-protected: a file without write permission, a device with its tab set.
    writable = false;
    fd.Reset(sys::open(path.c_str(), flags | O_RDONLY));
  }
  if (!fd.Ok()) CannotOpen(errno, drive.spec.letter);
  struct stat st {};
  if (sys::fstat(fd.Get(), &st) != 0) CannotOpen(errno, drive.spec.letter);
  std::uint64_t size = 0;
  if (S_ISREG(st.st_mode)) {
    size = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISBLK(st.st_mode)) {
    if (sys::ioctl(fd.Get(), BLKGETSIZE64, &size) != 0) CannotOpen(errno, drive.spec.letter);
    int readOnly = 0;
    if (sys::ioctl(fd.Get(), BLKROGET, &readOnly) == 0 && readOnly != 0) writable = false;
  } else {
    ThrowCritical(kErrDeviceIo, drive.spec.letter);
  }
  // Another program of ours writing the same image is a general failure.
  if (sys::flock(fd.Get(), (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ThrowCritical(kErrDeviceIo, drive.spec.letter);
  }
  return std::make_shared<FatDisk>(std::move(fd), size, writable, drive.spec.letter);
}

// Writes a blank formatted disk of sizeKB into the empty file fd.
bool Format(int fd, int sizeKB) {
  std::uint32_t serial = static_cast<std::uint32_t>(std::time(nullptr)) * 2654435761u;
  std::vector<std::uint8_t> start = BlankDiskStart(sizeKB, serial);
  if (sys::ftruncate(fd, off_t{sizeKB} * 1024) != 0) return false;
  std::size_t done = 0;
  while (done < start.size()) {
    ssize_t n = sys::pwrite(fd, start.data() + done, start.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return sys::fsync(fd) == 0;
}

// Makes a blank formatted image `name` in the folder when there is none. It appears
// whole or not at all: made without a name (or under a hidden one) and linked into
// place once formatted, so that a program stopped while formatting leaves no image
// that would only be an unformatted disk.
void MakeBlankImage(const std::string& folder, const std::string& name, int sizeKB) {
  Fd dir(sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!dir.Ok() || sys::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return;
  Fd fd(sys::openat(dir.Get(), ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666));
  if (fd.Ok()) {
    std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    if (Format(fd.Get(), sizeKB)) {
      sys::linkat(AT_FDCWD, self.c_str(), dir.Get(), name.c_str(), AT_SYMLINK_FOLLOW);
    }
    return;
  }
  std::string hidden = "." + name + "." + std::to_string(::getpid());
  fd.Reset(sys::openat(dir.Get(), hidden.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.Ok()) return;
  if (Format(fd.Get(), sizeKB)) {
    sys::renameat2(dir.Get(), hidden.c_str(), dir.Get(), name.c_str(), RENAME_NOREPLACE);
  }
  sys::unlinkat(dir.Get(), hidden.c_str(), 0);  // when it was not put in place
}

}  // namespace

bool IsImageDrive(const DosDrive& drive) {
  return drive.spec.floppy && drive.spec.disks != DiskKind::Folders;
}

bool OnImage(const std::string& path) {
  const DosDrive* drive = FindDrive(path.size() >= 2 && path[1] == ':' ? path[0] : M.dos.current);
  return drive != nullptr && IsImageDrive(*drive);
}

std::string ImageFileName(int disk) {
  return DiskFolderName(disk) + ".IMG";
}

const std::shared_ptr<FatDisk>& DiskIn(DosDrive& drive) {
  if (drive.disk == 0) ThrowCritical(kErrDiskNotReady, drive.spec.letter);
  if (drive.image == nullptr) drive.image = OpenImage(drive);
  return drive.image;
}

void CloseImage(DosDrive& drive) {
  if (drive.image != nullptr && !drive.image->Flush() && drive.unflushed == 0) {
    drive.unflushed = errno != 0 ? errno : EIO;
  }
  drive.image.reset();
}

void InsertImage(DosDrive& drive, int n) {
  CloseImage(drive);
  drive.disk = 0;
  drive.cwd.clear();
  if (n < 1 || n > 999) return;
  drive.lastDisk = n;
  if (drive.spec.disks == DiskKind::File) {
    drive.disk = 1;
    drive.lastDisk = 1;
  } else {
    std::string path = drive.hostRoot + "/" + ImageFileName(n);
    MakeBlankImage(drive.hostRoot, ImageFileName(n), drive.spec.sizeKB);
    struct stat st {};
    if (sys::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    drive.disk = n;
  }
  // Opened and locked now; what fails here is tried again at the first access.
  try {
    DiskIn(drive);
  } catch (const DosFailure&) {
  }
}

std::vector<UnflushedDisk> FlushDisks() {
  std::vector<UnflushedDisk> unflushed;
  for (DosDrive& drive : M.dos.drives) {
    CloseImage(drive);
    if (drive.unflushed != 0) unflushed.push_back({drive.spec.letter, drive.unflushed});
    drive.unflushed = 0;
  }
  return unflushed;
}

}  // namespace corvane
