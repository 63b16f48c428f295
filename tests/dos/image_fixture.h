#pragma once
// Image drives for the DOS layer's tests: C: the scratch folder's c, A: a floppy drive of
// FAT12 images. The packaged FAT tools judge and make the images; without them the
// tests are skipped.
#include <cstdint>
#include <string>

#include "dos/dos_fixture.h"
#include "dos/fat_layout.h"
#include "support/fat_tools.h"

namespace corvane::testing {

// Sets a cluster's FAT entry in every FAT of the image bytes (damage done by hand).
inline void SetFat(std::uint8_t* image, const FatLayout& l, std::uint16_t cluster,
                   std::uint16_t value) {
  for (std::uint32_t copy = 0; copy < l.fatCount; ++copy) {
    std::uint8_t* p = image + l.FatOffset(copy) + cluster + cluster / 2;
    if ((cluster & 1) != 0) {
      p[0] = static_cast<std::uint8_t>((p[0] & 0x0F) | ((value & 0x0F) << 4));
      p[1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>((p[1] & 0xF0) | ((value >> 8) & 0x0F));
    }
  }
}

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
    EXPECT_TRUE(MformatBlank(image, sizeKB));
    return image;
  }
};

}  // namespace corvane::testing
