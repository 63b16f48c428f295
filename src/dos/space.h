#pragma once
// A host file system's space in the four 16-bit figures DOS reports.
#include <cstdint>

namespace corvane {

struct SpaceFigures {
  std::uint16_t freeClusters = 0;
  std::uint16_t totalClusters = 0;
  std::uint16_t bytesPerSector = 0;
  std::uint16_t sectorsPerCluster = 0;
};

// The block size (unit) as the cluster, made larger (more 512-byte sectors, then larger
// sectors, up to 32768 of 32768 bytes) until the counts fit their 16 bits, so that a
// large disk reports its true space instead of wrapping; counts saturate only beyond.
SpaceFigures ScaleSpace(std::uint64_t unit, std::uint64_t totalBytes, std::uint64_t freeBytes);

}  // namespace corvane
