#pragma once
// Where things are on a FAT12 disk, as its boot sector says, and the first sectors of
// the blank disks the program formats.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

struct FatLayout {
  std::uint32_t sectorBytes = 512;
  std::uint32_t clusterSectors = 1;
  std::uint32_t reservedSectors = 1;
  std::uint32_t fatCount = 2;
  std::uint32_t fatSectors = 9;
  std::uint32_t rootEntries = 224;
  std::uint32_t totalSectors = 2880;
  std::uint32_t dataSector = 0;  // the first sector of cluster 2
  std::uint32_t clusters = 0;    // clusters 2 .. clusters + 1 hold data

  std::uint32_t ClusterBytes() const { return clusterSectors * sectorBytes; }
  std::uint16_t LastCluster() const { return static_cast<std::uint16_t>(clusters + 1); }
  std::uint64_t FatOffset(std::uint32_t copy) const {
    return std::uint64_t{sectorBytes} * (reservedSectors + copy * fatSectors);
  }
  std::uint64_t RootOffset() const { return FatOffset(fatCount); }
  std::uint64_t ClusterOffset(std::uint16_t cluster) const {
    return std::uint64_t{sectorBytes} * dataSector + std::uint64_t{cluster - 2u} * ClusterBytes();
  }
  // The end of the last cluster: nothing past it is ever read or written.
  std::uint64_t UsedBytes() const { return ClusterOffset(LastCluster()) + ClusterBytes(); }
};

// The layout a boot sector gives, when it is one of a FAT12 disk the program can use
// (sizes sane, the FAT large enough for the clusters, everything inside the disk).
std::optional<FatLayout> ParseBootSector(const std::uint8_t* sector, std::size_t size);

// The boot sector, the two FATs and the root directory of a blank disk of a standard
// size, laid out as `mformat -f sizeKB` lays them out; the rest of the disk is zeros.
std::vector<std::uint8_t> BlankDiskStart(int sizeKB, std::uint32_t serial);

// Little-endian fields of on-disk structures.
inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p) | (std::uint32_t{Le16(p + 2)} << 16);
}
inline void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

}  // namespace corvane
