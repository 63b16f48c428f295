/*
 * Picks a cluster by doubling from 512 bytes until it covers the block size and the total fits 16
 * bits, then splits it into sectors.
 */
#include "dos/space.h"

#include <algorithm>

namespace corvane {

SpaceFigures ScaleSpace(std::uint64_t unit, std::uint64_t totalBytes, std::uint64_t freeBytes) {
  constexpr std::uint64_t kMaxCount = 0xFFFF;
  constexpr std::uint64_t kSector = 512;
  constexpr std::uint64_t kMaxSectors = 32768;
  constexpr std::uint64_t kMaxCluster = kMaxSectors * 32768;
  std::uint64_t cluster = kSector;
  while (cluster < unit && cluster < kMaxCluster) cluster *= 2;
  while (totalBytes / cluster > kMaxCount && cluster < kMaxCluster) cluster *= 2;
  // Past 32768 sectors the sector grows instead: a 32 MiB cluster becomes 32768 sectors of 1024
  // bytes, exact since both are powers of two.
  std::uint64_t sectors = std::min(cluster / kSector, kMaxSectors);
  SpaceFigures figures;
  figures.sectorsPerCluster = static_cast<std::uint16_t>(sectors);
  figures.bytesPerSector = static_cast<std::uint16_t>(cluster / sectors);
  figures.totalClusters = static_cast<std::uint16_t>(std::min(totalBytes / cluster, kMaxCount));
  figures.freeClusters =
      static_cast<std::uint16_t>(std::min(std::min(freeBytes, totalBytes) / cluster, kMaxCount));
  return figures;
}

}  // namespace corvane
