// Blank image disks: made when first inserted, laid out as mformat lays out a disk of
// their size, clean for fsck.fat, and never formatted again.
#include <filesystem>

#include "dos/fat_layout.h"
#include "dos/floppy.h"
#include "dos/image_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ImageTest;

class ImageFormatTest : public ImageTest {};

TEST_F(ImageFormatTest, BlankDisksAreLaidOutAsMformatLaysThemOut) {
  for (int sizeKB : {360, 720, 1200, 1440, 2880}) {
    SCOPED_TRACE(sizeKB);
    fs::remove_all(Host("a"));
    MakeFolder("a");
    MountImages(sizeKB);
    std::string ours = Contents("a/DISK01.IMG");
    std::string theirs = Contents(Mformat("mformat.img", sizeKB));
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(sizeKB) * 1024);
    ASSERT_EQ(theirs.size(), ours.size());
    // The jump, the BPB and its extension, the label and type, the signature; only the
    // serial number, the maker's name and the boot code are the program's own.
    for (auto [from, to] : {std::pair{0, 3}, {11, 39}, {43, 62}, {510, 512}}) {
      EXPECT_EQ(ours.substr(from, to - from), theirs.substr(from, to - from)) << from;
    }
    EXPECT_TRUE(ours.compare(512, std::string::npos, theirs, 512) == 0)
        << "the FATs, the root and the data area differ";
    EXPECT_TRUE(testing::FsckFindings(Image()).empty());
    // The program sees the disk that mformat describes, and the floppy of its size.
    auto layout = ParseBootSector(reinterpret_cast<const std::uint8_t*>(theirs.data()), 512);
    ASSERT_TRUE(layout);
    std::uint16_t free = 0, total = 0, bytes = 0, sectors = 0;
    DiskFreeSpace("A", free, total, bytes, sectors);
    EXPECT_EQ(free, layout->clusters);
    EXPECT_EQ(total, layout->clusters);
    EXPECT_EQ(bytes, layout->sectorBytes);
    EXPECT_EQ(sectors, layout->clusterSectors);
    EXPECT_EQ(total, FloppyGeometryOf(sizeKB)->clusters);
  }
}

TEST_F(ImageFormatTest, EachDiskIsMadeOnceWhenFirstInserted) {
  MountImages(720);
  EXPECT_TRUE(fs::exists(Image(1)));
  EXPECT_FALSE(fs::exists(Image(2)));
  MakeFile("c/NOTE.TXT", 700);
  ASSERT_EQ(CopyFile("C:\\NOTE.TXT", "A:\\NOTE.TXT"), 0);
  InsertNextDisk('A');
  EXPECT_EQ(DiskInDrive('A'), 2);
  EXPECT_TRUE(fs::exists(Image(2)));
  EXPECT_EQ(FileExists("A:\\NOTE.TXT"), 0);
  InsertDisk('A', 1);
  EXPECT_EQ(FileExists("A:\\NOTE.TXT"), -1);  // disk 1 was not formatted again
  EXPECT_EQ(testing::MdirNames(Image(1)), std::vector<std::string>{"NOTE.TXT"});
}

TEST_F(ImageFormatTest, ABootSectorIsReadOnlyWhenItDescribesAUsableFat12Disk) {
  std::string blank = Contents(Mformat("m.img", 1440));
  EXPECT_TRUE(ParseBootSector(reinterpret_cast<const std::uint8_t*>(blank.data()), 512));
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {
      {"no sectors per cluster", 13, 0},
      {"3 sectors per cluster", 13, 3},
      {"256-byte sectors", 12, 1},
      {"no reserved sector", 14, 0},
      {"no FAT", 16, 0},
      {"three FATs", 16, 3},
      {"no root entries", 17, 0},
      {"FATs that fill the disk", 23, 0x0B},
      {"a FAT too small for the clusters", 22, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sector = blank.substr(0, 512);
    sector[c.at] = static_cast<char>(c.value);
    if (c.at == 17) sector[18] = 0;
    if (c.at == 22) sector[23] = 0;
    EXPECT_FALSE(ParseBootSector(reinterpret_cast<const std::uint8_t*>(sector.data()), 512));
  }
  EXPECT_FALSE(ParseBootSector(reinterpret_cast<const std::uint8_t*>(blank.data()), 100));
}

}  // namespace
}  // namespace corvane
