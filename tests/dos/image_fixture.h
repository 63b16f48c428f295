#pragma once
// Image drives for the DOS layer's tests: C: the scratch folder's c, A: a floppy drive of
// FAT12 images. The packaged FAT tools judge and make the images; without them the
// tests are skipped.
#include <string>

#include "dos/dos_fixture.h"
#include "support/fat_tools.h"

namespace corvane::testing {

class ImageTest : public DosTest {
 protected:
  void SetUp() override {
    if (!HaveFatTools()) GTEST_SKIP() << "mtools and dosfstools are not installed";
  }
  // A: holds the images DISKnn.IMG of the folder a.
  void MountImages(int sizeKB = 1440, bool readOnly = false) {
    Mount({{'C', "c", false, false, 1440}, {'A', "a", readOnly, true, sizeKB, DiskKind::Images}});
  }
  // A: holds the one image at this host path (relative to the scratch folder).
  void MountFile(const std::string& relative, bool readOnly = false) {
    Mount({{'C', "c", false, false, 1440}, {'A', relative, readOnly, true, 1440, DiskKind::File}});
  }
  std::string Image(int disk = 1) const {
    return Host("a/DISK" + std::string(disk < 10 ? "0" : "") + std::to_string(disk) + ".IMG");
  }
  // A blank disk made by mformat at the host path (relative).
  std::string Mformat(const std::string& relative, int sizeKB) {
    std::string image = Host(relative);
    EXPECT_EQ(
        Shell("mformat -C -f " + std::to_string(sizeKB) + " -i " + Quoted(image) + " ::").status,
        0);
    return image;
  }
};

}  // namespace corvane::testing
