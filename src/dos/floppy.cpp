/*
 * Works out how full a floppy would be if the files of a host folder were stored on it in whole
 * clusters. UsageOf takes the disk's size from the geometry table and lets TreeClusters add up the
 * tree under the drive's root. RoomForEntry compares the free remainder with what a new entry
 * needs. Usage is counted afresh from the host files at each call.
 */
#include "dos/floppy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/listing.h"

namespace corvane {

namespace {

// The cluster counts are what the boot sector, two FATs and the root directory leave. For 1440 KB:
// 2880 - 1 - 18 - 14 = 2847 sectors, at one sector per cluster.
constexpr FloppyGeometry kGeometries[] = {
    {360, 354, 2, 112, 0xFD, 2, 9, 2},    {720, 713, 2, 112, 0xF9, 3, 9, 2},
    {1200, 2371, 1, 224, 0xF9, 7, 15, 2}, {1440, 2847, 1, 224, 0xF0, 9, 18, 2},
    {2880, 2863, 2, 240, 0xF0, 9, 36, 2},
};

// Deeper folders than this are not counted: no real floppy holds them.
constexpr int kMaxDepth = 64;

// The two added entries are the "." and ".." of a subdirectory. With 512-byte clusters, 14 entries
// fill one cluster (16 * 32 = 512) and a 15th takes a second.
long FolderClusters(std::size_t entries, long clusterBytes) {
  return std::max(1L, ClustersFor((entries + 2) * kEntryBytes, clusterBytes));
}

// Counts what lies inside dir but not dir's own entries, which the caller adds for a subfolder.
// The root's entries have their fixed area outside the data clusters and so cost nothing here.
long TreeClusters(const HostFolder& dir, long clusterBytes, int depth) {
  auto listing = ListFolder(dir);
  long clusters = 0;
  for (EntryView entry : listing->entries) {
    const std::string host(entry.hostName);
    if (entry.isDir) {
      if (depth >= kMaxDepth) continue;
      FolderFd sub;
      if (HostFolderOf(Fd(sys::openat(dir.Get(), host.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                       sub) != DosStatus::Ok) {
        continue;
      }
      auto inner = ListFolder(*sub);
      clusters += FolderClusters(inner->entries.size(), clusterBytes);
      clusters += TreeClusters(*sub, clusterBytes, depth + 1);
    } else {
      struct stat st {};
      if (sys::fstatat(dir.Get(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        clusters += ClustersFor(static_cast<std::uint64_t>(st.st_size), clusterBytes);
      }
    }
  }
  return clusters;
}

}  // namespace

const FloppyGeometry* FloppyGeometryOf(int sizeKB) {
  for (const FloppyGeometry& g : kGeometries) {
    if (g.sizeKB == sizeKB) return &g;
  }
  return nullptr;
}

// Rounds up: with 512-byte clusters, 0 bytes take none, 512 take one and 513 take two.
long ClustersFor(std::uint64_t bytes, long clusterBytes) {
  return static_cast<long>((bytes + clusterBytes - 1) / clusterBytes);
}

FloppyUsage UsageOf(const DosDrive& drive) {
  const FloppyGeometry* geometry = FloppyGeometryOf(drive.spec.sizeKB);
  FloppyUsage usage;
  usage.clusterBytes = static_cast<long>(geometry->sectorsPerCluster) * kSectorBytes;
  usage.totalClusters = geometry->clusters;
  Fd root;
  OpenRoot(drive, root);
  FolderFd folder;
  if (HostFolderOf(std::move(root), folder) == DosStatus::Ok)
    usage.usedClusters = TreeClusters(*folder, usage.clusterBytes, 0);
  return usage;
}

DosStatus RoomForEntry(const DosDrive& drive, bool inRoot, const Listing& folder,
                       long extraClusters) {
  if (!drive.spec.floppy) return DosStatus::Ok;
  const FloppyGeometry* geometry = FloppyGeometryOf(drive.spec.sizeKB);
  long needed = extraClusters;
  if (inRoot) {
    if (folder.entries.size() >= static_cast<std::size_t>(geometry->rootEntries)) {
      return DosStatus::DirectoryFull;
    }
  } else {
    long clusterBytes = static_cast<long>(geometry->sectorsPerCluster) * kSectorBytes;
    // The difference is nonzero only when the new entry crosses a cluster boundary.
    needed += FolderClusters(folder.entries.size() + 1, clusterBytes) -
              FolderClusters(folder.entries.size(), clusterBytes);
  }
  // The tree is walked only when clusters are needed at all, as UsageOf reads every folder it
  // counts.
  if (needed > 0 && UsageOf(drive).FreeClusters() < needed) return DosStatus::DiskFull;
  return DosStatus::Ok;
}

}  // namespace corvane
