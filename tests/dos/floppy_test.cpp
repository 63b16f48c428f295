/*
 * Tests floppy drives whose disks are host folders: changing disks, the space and root entries a
 * disk offers, write protection, and a disk swapped under an open file. Files are often placed
 * straight into the host folders, then the drive is measured or written through the DOS calls to
 * see that they are counted.
 */
#include <filesystem>
#include <functional>

#include "dos/dos_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CriticalCode;
using testing::DosTest;
using testing::StatementCode;

class FloppyTest : public DosTest {
 protected:
  // Measure overwrites these four, so they describe the disk as of the last call and must be
  // measured again after a change.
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
  // The numbering goes on from the last disk inserted, not from the empty drive, so 3 follows 2.
  InsertNextDisk('A');
  EXPECT_EQ(DiskInDrive('A'), 3);
  InsertDisk('a', 12);
  EXPECT_TRUE(fs::is_directory(Host("a/DISK12")));
  MakeFile("a/DISK12/ON12.TXT", 1);
  EXPECT_EQ(FileExists("A:\\ON12.TXT"), -1);
  // The file stays in DISK12's folder, but the drive now shows DISK01, so the same path finds
  // nothing.
  InsertDisk('A', 1);
  EXPECT_EQ(FileExists("A:\\ON12.TXT"), 0);
}

TEST_F(FloppyTest, NoFloppyDriveAtAll) {
  // Mounting replaces the whole table, so the floppy drive that the fixture had is gone.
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
  // Clusters are what is left after the boot sector, FATs and root: for 360 KB, 720 - 1 - 4 - 7 =
  // 708 sectors, or 354 clusters of two.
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

TEST_F(FloppyTest, FilesAndFoldersTakeWholeClusters) {
  struct Case {
    int sizeKB;
    std::vector<std::size_t> rootFiles;
    int subFolderEntries;  // -1: no subfolder
    int usedClusters;
  } cases[] = {
      {1440, {0}, -1, 0},
      {1440, {1, 512, 513, 10000}, -1, 1 + 1 + 2 + 20},
      {1440, {}, 0, 1},
      {1440, {}, 14, 1 + 14},  // 16 entries with the dots: one 512-byte cluster
      {1440, {}, 15, 2 + 15},  // the 17th entry needs a second cluster
      {720, {1024, 1025}, -1, 1 + 2},
      {720, {}, 31, 2 + 31},  // 33 entries of 32 bytes in 1024-byte clusters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usedClusters);
    // Every case uses the same folder, so files left from the case before would be counted too.
    fs::remove_all(Host("a"));
    MakeFolder("a");
    Mount({{'A', "a", false, true, c.sizeKB}});
    int n = 0;
    for (std::size_t size : c.rootFiles) MakeFile("a/DISK01/F" + std::to_string(++n), size);
    if (c.subFolderEntries >= 0) MkDir("A:\\SUB");
    // Each one-byte file takes a cluster of its own, on top of those the folder needs for its
    // entries.
    for (int i = 0; i < c.subFolderEntries; ++i) MakeFile("a/DISK01/SUB/S" + std::to_string(i), 1);
    Measure();
    EXPECT_EQ(total - free, c.usedClusters);
  }
}

TEST_F(FloppyTest, TheRootHoldsItsFixedNumberOfEntries) {
  // These 223 files and the hidden one below fill all 224 root entries, though empty files use no
  // clusters.
  for (int i = 1; i < 224; ++i) MakeFile("a/DISK01/F" + std::to_string(i), 0);
  MakeFile("a/DISK01/.hidden", 0);  // hidden entries count too
  MakeFile("c/SRC.TXT", 1);
  EXPECT_EQ(CopyFile("C:\\SRC.TXT", "A:\\ONEMORE.TXT"), -1);
  EXPECT_FALSE(HostExists("a/DISK01/ONEMORE.TXT"));
  EXPECT_EQ(StatementCode([] { TextFile("A:\\ONEMORE.TXT", OpenMode::Output); }), kErrTooManyFiles);
  // an existing entry can still be written
  EXPECT_EQ(CopyFile("C:\\SRC.TXT", "A:\\F1"), 0);
  fs::remove(Host("a/DISK01/F1"));
  EXPECT_EQ(CopyFile("C:\\SRC.TXT", "A:\\ONEMORE.TXT"), 0);
}

TEST_F(FloppyTest, ATextWriteThatDoesNotFitFailsWritingNoneOfIt) {
  // One cluster of 512 bytes stays free: the first 300 bytes fit, but 600 would need a second
  // cluster.
  MakeFile("a/DISK01/BIG.DAT", (2847 - 1) * 512);
  TextFile out("A:\\LOG.TXT", OpenMode::Output);
  out.Write(std::string(300, 'a'));
  EXPECT_EQ(StatementCode([&] { out.Write(std::string(300, 'b')); }), kErrDiskFull);
  out.Close();
  EXPECT_EQ(Contents("a/DISK01/LOG.TXT"), std::string(300, 'a'));
  Measure();
  EXPECT_EQ(free, 0);
  EXPECT_EQ(StatementCode([] { MkDir("A:\\SUB"); }), kErrDiskFull);
}

TEST_F(FloppyTest, AFileReplacedOnAFullDiskMayUseItsOwnClusters) {
  // The file fills all 2847 clusters, so the copy can succeed only if the clusters of the file it
  // replaces count as available.
  MakeFile("a/DISK01/BIG.DAT", 2847 * 512);
  MakeFile("c/BIG.DAT", 2847 * 512, 'y');
  EXPECT_EQ(CopyFile("C:\\BIG.DAT", "A:\\BIG.DAT"), 0);
  EXPECT_EQ(Contents("a/DISK01/BIG.DAT"), Contents("c/BIG.DAT"));
}

TEST_F(FloppyTest, AWriteProtectedDiskReadsButEveryWriteIsACriticalError) {
  MakeFileWith("a/DISK01/IN.TXT", "line\r\n");
  MakeFile("c/SRC.TXT", 1);
  // The files were made on the host beforehand, since after this mount A refuses writes.
  Mount({{'C', "c", false, false, 1440}, {'A', "a", true, true, 1440}});
  TextFile in("A:\\IN.TXT", OpenMode::Input);
  EXPECT_EQ(in.ReadLine(), "line");
  EXPECT_EQ(CopyFile("A:\\IN.TXT", "C:\\COPY.TXT"), 0);
  for (auto& [name, write] : testing::WritesToA()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CriticalCode(write), 70);
  }
  EXPECT_EQ(Contents("a/DISK01/IN.TXT"), "line\r\n");
}

TEST_F(FloppyTest, ADiskChangedUnderAnOpenFileIsNotReady) {
  TextFile out("A:\\LOG.TXT", OpenMode::Output);
  // The open file belongs to DISK01, so writing to it with DISK02 in the drive raises critical
  // error 71.
  InsertNextDisk('A');
  EXPECT_EQ(CriticalCode([&] { out.WriteLine("x"); }), 71);
}

}  // namespace
}  // namespace corvane
