/*
 * Tests the drive table, from the defaults through the mounting of a good or faulty table to the
 * resolving of DOS paths on the mounted drives. Each test builds host folders first, because
 * mounting and path lookups work on those folders.
 */
#include <filesystem>
#include <stdexcept>

#include "dos/dos_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class DrivesTest : public DosTest {};

TEST_F(DrivesTest, TheDefaultsAreTheWorkingDirectoryAndAFloppyInTheDataFolder) {
  MakeFolder("work");
  auto drives = DefaultDrives(Host("work").string(), Host("data").string());
  ASSERT_EQ(drives.size(), 2u);
  // The drive's folder exists before mounting, while the check for DISK01 comes only after
  // MountDrives.
  EXPECT_TRUE(fs::is_directory(Host("data/corvane/A")));
  MountDrives(drives, Host("work").string());
  EXPECT_EQ(MountedDrives(), std::vector<char>({'A', 'C'}));
  EXPECT_TRUE(IsFloppy('A'));
  EXPECT_FALSE(IsFloppy('C'));
  EXPECT_EQ(DiskInDrive('A'), 1);
  EXPECT_TRUE(fs::is_directory(Host("data/corvane/A/DISK01")));
  std::string letter = "?";
  CurrentDriveLetter(letter);
  EXPECT_EQ(letter, "C");
  std::uint16_t free, total, bytes, sectors;
  DiskFreeSpace("A", free, total, bytes, sectors);
  // A 1440 KB disk has 2880 sectors; less 1 boot, 18 FAT and 14 root sectors, 2847 one-sector
  // clusters remain.
  EXPECT_EQ(total, 2847);
}

TEST_F(DrivesTest, ABadDriveTableIsRefusedWithItsFault) {
  // The fault is matched as part of the message. C and c count as one letter, so the third table
  // is a duplicate.
  struct Case {
    std::vector<DriveSpec> drives;
    const char* fault;
  } cases[] = {
      {{{'C', "missing", false, false, 1440}}, "no such folder"},
      {{{'A', "a", false, true, 1000}}, "unknown floppy size"},
      {{{'C', "c", false, false, 1440}, {'c', "a", false, false, 1440}}, "given twice"},
      {{{'1', "c", false, false, 1440}}, "not a drive letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    try {
      Mount(c.drives);
      ADD_FAILURE() << "mounted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

TEST_F(DrivesTest, RelativePathsFollowEachDrivesCurrentDirectory) {
  MakeFile("c/WORK/SUB/HERE.TXT", 1);
  MakeFile("c/TOP.TXT", 1);
  Mount({{'C', "c", false, false, 1440}, {'A', "a", false, true, 1440}}, "c/WORK");
  SelectDrive("A");
  // With A selected, C: without a backslash still starts from C's own directory, WORK.
  EXPECT_EQ(FileExists("C:SUB\\HERE.TXT"), -1);
  EXPECT_EQ(FileExists("C:..\\TOP.TXT"), -1);
  EXPECT_EQ(FileExists("C:\\TOP.TXT"), -1);
  EXPECT_EQ(FileExists("SUB\\HERE.TXT"), 0);
  SelectDrive("C");
  EXPECT_EQ(FileExists("SUB\\.\\HERE.TXT"), -1);
  EXPECT_EQ(FileExists("..\\TOP.TXT"), -1);
  EXPECT_EQ(FileExists("..\\..\\..\\TOP.TXT"), 0);  // nothing is above the root
}

}  // namespace
}  // namespace corvane
