#pragma once
// The FAT layout of a floppy disk and the room its files take.
#include <cstdint>

#include "dos/dos_state.h"
#include "dos/host_io.h"

namespace corvane {

struct FloppyGeometry {
  int sizeKB;
  int clusters;           // data clusters
  int sectorsPerCluster;  // of 512-byte sectors
  int rootEntries;
  // What the boot sector of a disk of this size says besides (the standard formats).
  int media;
  int sectorsPerFat;
  int sectorsPerTrack;
  int heads;
};
inline constexpr int kSectorBytes = 512;
inline constexpr int kEntryBytes = 32;

const FloppyGeometry* FloppyGeometryOf(int sizeKB);  // nullptr for an unknown size

// What the files and folders of the disk in the drive take up.
struct FloppyUsage {
  long clusterBytes = 0;
  long totalClusters = 0;
  long usedClusters = 0;
  long FreeClusters() const {
    return usedClusters >= totalClusters ? 0 : totalClusters - usedClusters;
  }
};
FloppyUsage UsageOf(const DosDrive& drive);

long ClustersFor(std::uint64_t bytes, long clusterBytes);

// Whether one more entry fits in a folder of the disk (depth 0: the root, with its
// fixed number of entries; below, a folder grows by whole clusters), leaving
// extraClusters free clusters for the new entry's own use.
DosStatus RoomForEntry(const DosDrive& drive, bool inRoot, const Listing& folder,
                       long extraClusters);

}  // namespace corvane
