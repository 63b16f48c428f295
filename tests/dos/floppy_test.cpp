#include <filesystem>

#include "dos/dos_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class FloppyTest : public DosTest {
 protected:
  std::uint16_t free = 0, total = 0, bytes = 0, sectors = 0;
  void Measure() { DiskFreeSpace("A", free, total, bytes, sectors); }
};

TEST_F(FloppyTest, DisksAreFoldersCreatedWhenFirstInserted) {
  EXPECT_EQ(FirstFloppy(), 'A');
  EXPECT_EQ(DiskInDrive('A'), 1);
  EXPECT_TRUE(fs::is_directory(Host("a/DISK01")));
  InsertNextDisk('A');
  EXPECT_EQ(DiskInDrive('A'), 2);
  EXPECT_TRUE(fs::is_directory(Host("a/DISK02")));
  EjectDisk('A');
  EXPECT_EQ(DiskInDrive('A'), 0);
  InsertNextDisk('A');
  EXPECT_EQ(DiskInDrive('A'), 3);
  InsertDisk('a', 12);
  EXPECT_TRUE(fs::is_directory(Host("a/DISK12")));
  MakeFile("a/DISK12/ON12.TXT", 1);
  EXPECT_EQ(FileExists("A:\\ON12.TXT"), -1);
  InsertDisk('A', 1);
  EXPECT_EQ(FileExists("A:\\ON12.TXT"), 0);
}

TEST_F(FloppyTest, NoFloppyDriveAtAll) {
  Mount({{'C', "c", false, false, 1440}});
  EXPECT_EQ(FirstFloppy(), 0);
  EXPECT_EQ(DiskInDrive('C'), 0);
  EXPECT_FALSE(IsFloppy('C'));
  EXPECT_EQ(MountedDrives(), std::vector<char>({'C'}));
}

TEST_F(FloppyTest, AnEmptyDiskShowsItsFormat) {
  struct Case {
    int sizeKB;
    int clusters;
    int sectorsPerCluster;
  } cases[] = {{360, 354, 2}, {720, 713, 2}, {1200, 2371, 1}, {1440, 2847, 1}, {2880, 2863, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeKB);
    Mount({{'A', "a", false, true, c.sizeKB}});
    Measure();
    EXPECT_EQ(free, c.clusters);
    EXPECT_EQ(total, c.clusters);
    EXPECT_EQ(bytes, 512);
    EXPECT_EQ(sectors, c.sectorsPerCluster);
  }
}

}  // namespace
}  // namespace corvane
