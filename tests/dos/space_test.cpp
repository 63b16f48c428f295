/*
 * Checks how ScaleSpace fits a disk's size into 16-bit cluster counts by growing the cluster, over
 * a table of disks from 10 MB to 100 TB.
 */
#include "dos/space.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ScaleSpace, CountsFitSixteenBitsWithoutWrapping) {
  constexpr std::uint64_t KB = 1024, MB = KB * KB, GB = MB * KB, TB = GB * KB;
  // For 264 GB, clusters of 4 MB would come to 67584, more than 65535, so they become 8 MB (512 *
  // 16384) and 33792 of them are counted.
  struct Case {
    std::uint64_t unit, total, free;
    int freeClusters, totalClusters, bytesPerSector, sectorsPerCluster;
  } cases[] = {
      {4096, 100 * MB, 40 * MB, 10240, 25600, 512, 8},
      {4096, 200 * MB, 150 * MB, 38400, 51200, 512, 8},  // above 32767: positive
      {4096, 264 * GB, 83 * GB, 10624, 33792, 512, 16384},
      {4096, 16 * TB, 1 * TB, 2048, 32768, 16384, 32768},
      {4096, 100 * TB, 100 * TB, 65535, 65535, 32768, 32768},  // saturates only here
      {1024, 10 * MB, 20 * MB, 10240, 10240, 512, 2},          // free never above total
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    SpaceFigures f = ScaleSpace(c.unit, c.total, c.free);
    EXPECT_EQ(f.freeClusters, c.freeClusters);
    EXPECT_EQ(f.totalClusters, c.totalClusters);
    EXPECT_EQ(f.bytesPerSector, c.bytesPerSector);
    EXPECT_EQ(f.sectorsPerCluster, c.sectorsPerCluster);
  }
}

}  // namespace
}  // namespace corvane
