// Disk space, existence tests and file dates.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_date.h"
#include "dos/drives.h"
#include "dos/floppy.h"
#include "dos/host_calls.h"
#include "dos/image_drive.h"
#include "dos/image_services.h"
#include "dos/listing.h"
#include "dos/notices.h"
#include "dos/readable.h"
#include "dos/resolve.h"
#include "dos/search.h"
#include "dos/space.h"
#include "state.h"

namespace corvane {

namespace {

void HostSpace(const DosDrive& drive, std::uint16_t& freeClusters, std::uint16_t& totalClusters,
               std::uint16_t& bytesPerSector, std::uint16_t& sectorsPerCluster) {
  struct statvfs vfs {};
  // Asked of the root folder the drive holds open, where it does: no path to walk.
  const int asked = drive.chain.empty() ? sys::statvfs(drive.hostRoot.c_str(), &vfs)
                                        : sys::fstatvfs(drive.chain.front().folder->Get(), &vfs);
  if (asked != 0) {
    freeClusters = totalClusters = bytesPerSector = 0;
    sectorsPerCluster = 0xFFFF;
    return;
  }
  std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  SpaceFigures figures = ScaleSpace(unit, static_cast<std::uint64_t>(vfs.f_blocks) * unit,
                                    static_cast<std::uint64_t>(vfs.f_bavail) * unit);
  freeClusters = figures.freeClusters;
  totalClusters = figures.totalClusters;
  bytesPerSector = figures.bytesPerSector;
  sectorsPerCluster = figures.sectorsPerCluster;
}

// Whether the regular file hostName of the open folder opens for reading, as DOS
// function 3Dh would, with its status: asked of the folder, which the drive or the
// search holds open, and told by the status alone where that decides it.
bool ReadableIn(const HostFolder& folder, const std::string& hostName, struct stat& st) {
  const char* name = hostName.c_str();
  if (sys::fstatat(folder.Get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    StatusOfErrno(errno);  // a failing device
    return false;
  }
  const bool local = st.st_dev == folder.key.first ? LocalDevice(folder.key.first, folder.Get())
                                                   : KnownLocalDevice(st.st_dev);
  if (std::optional<bool> told = ReadableByStatus(st, local)) return *told;
  if (!S_ISREG(st.st_mode)) return false;
  if (sys::faccessat2(folder.Get(), name, R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOSYS || errno == EINVAL) {  // a kernel without it: the file is opened
    Fd fd;
    return OpenRegular(folder.Get(), hostName, fd) == DosStatus::Ok;
  }
  if (errno != EACCES && errno != EPERM) StatusOfErrno(errno);  // a failing device
  return false;
}

// Whether the file at path opens for reading, as DOS function 3Dh would, and, when
// asked for, its status.
bool Readable(const std::string& path, struct stat* st) {
  const bool asked = st != nullptr;
  struct stat own {};
  if (!asked) st = &own;
  // The entry a search found last answers for itself. A walk spells its path as it
  // joins the folder and the name, which needs no parse to be known as that entry.
  DosPath parsed;
  const FoundEntry* found = FoundInItsFolder(path);
  if (found == nullptr) {
    if (ParseDosPath(path, parsed) != DosStatus::Ok) return false;
    found = FoundInItsFolder(parsed);
  }
  if (found != nullptr) {
    const bool readable = (found->attribute & kAttrDirectory) == 0 &&
                          ReadableIn(*M.dos.search.foundFolder->folder, found->hostName, *st);
    if (readable && asked) NoteFoundStatus(*st);
    return readable;
  }
  Located where;
  bool readable = false;
  const std::string* hostName = nullptr;  // what the path led to
  if (LocateKept(parsed, where)) {
    if (where.entry && !where.entry->isDir) {
      hostName = &where.entry->hostName;
      readable = ReadableIn(*where.folder, *hostName, *st);
    }
  } else if (QuickFileStatus(parsed, *st)) {
    hostName = &parsed.parts.back();
    readable = true;
  } else {
    Fd fd;
    readable =
        Locate(path, where) == DosStatus::Ok && OpenLocatedFile(where, fd, st) == DosStatus::Ok;
    if (readable) hostName = &where.entry->hostName;
  }
  if (readable && asked) NoteFoundStatus(parsed, *hostName, *st);
  return readable;
}

}  // namespace

void DiskFreeSpace(const std::string& drive, std::uint16_t& freeClusters,
                   std::uint16_t& totalClusters, std::uint16_t& bytesPerSector,
                   std::uint16_t& sectorsPerCluster) {
  DosCall call;
  DosDrive* mounted = FindDrive(drive.empty() ? M.dos.current : drive[0]);
  if (mounted == nullptr) {
    freeClusters = totalClusters = bytesPerSector = 0;
    sectorsPerCluster = 0xFFFF;
    return;
  }
  if (IsImageDrive(*mounted)) {
    ImageFreeSpace(*mounted, freeClusters, totalClusters, bytesPerSector, sectorsPerCluster);
    return;
  }
  if (!mounted->spec.floppy) {
    HostSpace(*mounted, freeClusters, totalClusters, bytesPerSector, sectorsPerCluster);
    return;
  }
  FloppyUsage usage = UsageOf(*mounted);
  freeClusters = static_cast<std::uint16_t>(usage.FreeClusters());
  totalClusters = static_cast<std::uint16_t>(usage.totalClusters);
  bytesPerSector = kSectorBytes;
  sectorsPerCluster = static_cast<std::uint16_t>(usage.clusterBytes / kSectorBytes);
}

int FileExists(const std::string& path) {
  DosCall call;
  if (OnImage(path)) return ImageFileExists(path);
  return Readable(path, nullptr) ? -1 : 0;
}

void FileDate(const std::string& path, int& month, int& day, int& year) {
  DosCall call;
  if (OnImage(path)) return ImageFileDate(path, month, day, year);
  struct stat st {};
  if (!Readable(path, &st)) {
    month = -1;
    return;
  }
  DosDateOf(st.st_mtime, month, day, year);
}

int DirExists(const std::string& path) {
  DosCall call;
  // The answer comes from resolving the path alone, so the current drive and every
  // drive's current directory stay as they were, even when a critical error ends it.
  if (path.size() >= 2 && path[1] == ':' && FindDrive(path[0]) == nullptr) return 0;
  if (OnImage(path)) return ImageDirExists(path);
  DosPath parsed;
  if (ParseDosPath(path, parsed) != DosStatus::Ok) return 0;
  FolderFd dir;
  return OpenFolder(*parsed.drive, parsed.parts, parsed.parts.size(), dir) == DosStatus::Ok ? -1
                                                                                            : 0;
}

int FreeEntries(const std::string& directory) {
  DosCall call;
  if (OnImage(directory)) return ImageFreeEntries(directory);
  DosPath parsed;
  if (ParseDosPath(directory, parsed) != DosStatus::Ok) return 0;
  FolderFd dir;
  if (OpenFolder(*parsed.drive, parsed.parts, parsed.parts.size(), dir) != DosStatus::Ok) return 0;
  if (!parsed.drive->spec.floppy || !parsed.parts.empty()) return kEntriesUnbounded;
  const FloppyGeometry* geometry = FloppyGeometryOf(parsed.drive->spec.sizeKB);
  const auto used = static_cast<int>(ListFolder(*dir)->entries.size());
  return std::max(0, geometry->rootEntries - used);
}

}  // namespace corvane
