// Scratch files beside a target, and putting one in the target's place.
#include "dos/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "dos/drives.h"
#include "dos/floppy.h"
#include "dos/host_calls.h"
#include "dos/listing.h"
#include "state.h"

namespace corvane {

namespace {

// How many fresh names are tried before giving up (another program racing for them).
constexpr int kNameTries = 8;

std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The status of a failed create or link, as a target that cannot be made.
DosStatus Failed(int error) {
  DosStatus status = StatusOfErrno(error);
  return status == DosStatus::FileNotFound || status == DosStatus::Exists ? DosStatus::AccessDenied
                                                                          : status;
}

// Below this size a copy to a host folder is not refused beforehand: its first write
// tells as soon whether it fits, and the host is not asked for its room for every file.
constexpr std::uint64_t kAskRoomFrom = std::uint64_t{1} << 20;

// Whether the disk has room for `bytes` more, and one more directory entry when
// `entry`; the room the scratch file may fill goes to `limit`.
DosStatus Room(const Located& where, std::uint64_t bytes, bool entry, std::uint64_t& limit) {
  const DosDrive& drive = *where.drive;
  limit = std::numeric_limits<std::uint64_t>::max();
  if (!drive.spec.floppy) {
    if (bytes < kAskRoomFrom) return DosStatus::Ok;
    struct statvfs vfs {};
    if (sys::fstatvfs(where.folder->Get(), &vfs) != 0) return DosStatus::Ok;  // the writes tell
    std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    return static_cast<std::uint64_t>(vfs.f_bavail) * unit < bytes ? DosStatus::DiskFull
                                                                   : DosStatus::Ok;
  }
  FloppyUsage usage = UsageOf(drive);
  long clusters = ClustersFor(bytes, usage.clusterBytes);
  if (entry) {
    DosStatus status = RoomForEntry(drive, where.InRoot(), *where.listing, clusters);
    if (status != DosStatus::Ok) return status;
  } else if (usage.FreeClusters() < clusters) {
    return DosStatus::DiskFull;
  }
  limit = static_cast<std::uint64_t>(usage.FreeClusters()) *
          static_cast<std::uint64_t>(usage.clusterBytes);
  return DosStatus::Ok;
}

// The host name the target has, or is to be made under.
DosStatus TargetHostName(const Located& where, std::string& host) {
  if (!where.entry) return NewHostName(where, host);
  host = where.entry->hostName;
  return DosStatus::Ok;
}

// A named scratch file, noted before it exists, in the scratch's folder.
DosStatus OpenNamed(Fd& fd, Scratch& scratch) {
  int dir = scratch.folder->Get();
  for (int tries = 0; tries < kNameTries; ++tries) {
    std::string name = FreshScratchName();
    scratch.note = NoteScratch(dir, name);
    fd.Reset(
        sys::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Ok()) {
      scratch.name = std::move(name);
      NoteChange(*scratch.folder, "", scratch.name, false);
      return DosStatus::Ok;
    }
    int error = errno;
    DropScratchNote(scratch.note);
    scratch.note = 0;
    if (error != EEXIST) return Failed(error);
  }
  return DosStatus::AccessDenied;
}

// Gives the nameless scratch file the name `host`, which nothing holds: by its
// descriptor where the host lets the program link a file it opened (a recent kernel, or
// a privileged user), which looks up no path; else through /proc.
bool LinkNameless(int dir, const FileWriter& file, const std::string& host) {
  bool& byDescriptor = M.dos.linkByDescriptor;
  if (byDescriptor) {
    if (sys::linkat(file.fd.Get(), "", dir, host.c_str(), AT_EMPTY_PATH) == 0) return true;
    // A refusal reads as a missing file (or, under a security policy, a denial).
    if (errno != ENOENT && errno != EPERM && errno != EACCES && errno != EINVAL) return false;
  }
  if (sys::linkat(AT_FDCWD, ProcPath(file.fd.Get()).c_str(), dir, host.c_str(),
                  AT_SYMLINK_FOLLOW) != 0) {
    return false;
  }
  byDescriptor = false;  // refused where /proc was not: /proc from now on
  return true;
}

// Renames `from` to `host`, which must not exist.
bool RenameToNew(int dir, const std::string& from, const std::string& host) {
  if (sys::renameat2(dir, from.c_str(), dir, host.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system that cannot promise it: nothing held the name a moment ago.
  struct stat st {};
  if (sys::fstatat(dir, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return sys::renameat(dir, from.c_str(), dir, host.c_str()) == 0;
}

}  // namespace

bool ProcLinks() {
  static const bool available = [] {
    struct stat st {};
    return sys::stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
  }();
  return available;
}

void Scratch::Remove() {
  bool gone = name.empty() || folder == nullptr;
  if (!gone && sys::unlinkat(folder->Get(), name.c_str(), 0) == 0) {
    NoteChange(*folder, name, "", false);
    gone = true;
  }
  // One that cannot be removed now stays in the journal, for the next start.
  if (gone || errno == ENOENT) DropScratchNote(note);
  name.clear();
  note = 0;
}

DosStatus ReplaceableTarget(const Located& where, bool& exists, struct stat& st,
                            const struct stat* notSameAs) {
  exists = false;
  if (!where.entry) return DosStatus::Ok;
  if (where.entry->isDir) return DosStatus::AccessDenied;
  if (sys::fstatat(where.folder->Get(), where.entry->hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) !=
      0) {
    DosStatus status = StatusOfErrno(errno);
    return status == DosStatus::FileNotFound ? DosStatus::Ok : status;
  }
  // Read-only for whoever runs the program, as DOS would refuse it.
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return DosStatus::AccessDenied;
  if (notSameAs != nullptr && st.st_dev == notSameAs->st_dev && st.st_ino == notSameAs->st_ino) {
    return DosStatus::AccessDenied;
  }
  exists = true;
  return DosStatus::Ok;
}

bool FitsInPlace(const Located& where, std::uint64_t bytes, const struct stat& old) {
  const DosDrive& drive = *where.drive;
  if (!drive.spec.floppy) {
    struct statvfs vfs {};
    if (sys::fstatvfs(where.folder->Get(), &vfs) != 0) return false;
    std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    return static_cast<std::uint64_t>(vfs.f_bavail) * unit +
               static_cast<std::uint64_t>(old.st_blocks) * 512 >=
           bytes;
  }
  FloppyUsage usage = UsageOf(drive);
  return ClustersFor(bytes, usage.clusterBytes) <=
         usage.FreeClusters() +
             ClustersFor(static_cast<std::uint64_t>(old.st_size), usage.clusterBytes);
}

DosStatus OpenScratch(const Located& where, std::uint64_t bytes, FileWriter& file,
                      Scratch& scratch) {
  DosDrive& drive = *where.drive;
  RequireWritable(drive);
  std::string host;
  DosStatus status = TargetHostName(where, host);
  if (status != DosStatus::Ok) return status;
  // A file to replace needs no entry of its own; a new file, or a named scratch, does.
  bool replacing = where.entry && !where.entry->isDir;
  bool nameless = drive.namelessScratch && ProcLinks();
  std::uint64_t limit = 0;
  status = Room(where, bytes, !replacing || !nameless, limit);
  if (status != DosStatus::Ok) return status;
  int dir = where.folder->Get();
  scratch.folder = where.folder;
  Fd fd;
  if (nameless) {
    fd.Reset(sys::openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666));
    if (!fd.Ok()) {
      int error = errno;
      if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) return Failed(error);
      drive.namelessScratch = false;  // this host cannot: named ones from now on
      nameless = false;
      if (replacing) status = Room(where, bytes, true, limit);
      if (status != DosStatus::Ok) return status;
    }
  }
  if (!nameless) {
    status = OpenNamed(fd, scratch);
    if (status != DosStatus::Ok) return status;
  }
  file.fd = std::move(fd);
  file.size = 0;
  file.limit = limit;
  return DosStatus::Ok;
}

DosStatus PutInPlace(const Located& where, FileWriter& file, Scratch& scratch,
                     const struct stat* notSameAs) {
  bool exists = false;
  struct stat st {};
  DosStatus status = ReplaceableTarget(where, exists, st, notSameAs);
  std::string host;
  if (status == DosStatus::Ok) status = TargetHostName(where, host);
  if (status != DosStatus::Ok) return status;
  if (exists && sys::fchmod(file.fd.Get(), st.st_mode & 0777) != 0) return Failed(errno);
  int dir = scratch.folder->Get();
  if (!scratch.name.empty()) {
    bool moved = exists ? sys::renameat(dir, scratch.name.c_str(), dir, host.c_str()) == 0
                        : RenameToNew(dir, scratch.name, host);
    if (!moved) return Failed(errno);
    NoteChange(*scratch.folder, scratch.name, host, false, ChangeBy::Moving);
    scratch.name.clear();
    scratch.Remove();
    return DosStatus::Ok;
  }
  if (!exists) {
    if (!LinkNameless(dir, file, host)) return Failed(errno);
    NoteChange(*scratch.folder, "", host, false);
    return DosStatus::Ok;
  }
  // A nameless file cannot replace one: it takes a fresh name first, for a moment.
  Scratch linked;
  linked.folder = scratch.folder;
  for (int tries = 0; linked.name.empty(); ++tries) {
    std::string name = FreshScratchName();
    linked.note = NoteScratch(dir, name);
    if (LinkNameless(dir, file, name)) {
      linked.name = std::move(name);
      NoteChange(*linked.folder, "", linked.name, false);
      break;
    }
    int error = errno;
    DropScratchNote(linked.note);
    linked.note = 0;
    if (error != EEXIST || tries + 1 >= kNameTries) return Failed(error);
  }
  if (sys::renameat(dir, linked.name.c_str(), dir, host.c_str()) != 0) return Failed(errno);
  NoteChange(*linked.folder, linked.name, host, false, ChangeBy::Moving);
  linked.name.clear();
  return DosStatus::Ok;
}

}  // namespace corvane
