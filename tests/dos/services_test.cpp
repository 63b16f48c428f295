/*
 * Lays out host files and folders for the drives and checks what the DOS service calls report
 * about them. Two kinds of state outlive a call: the current drive with each drive's directory,
 * and the running search, which FindNext and the Found calls read after FindFirst, and which
 * FindFile continues when given an empty mask. The Exists calls answer -1 for true and 0 for
 * false, while FindFirst and FindNext give 0 for a match and another code otherwise.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>

#include "dos/dos_fixture.h"
#include "dos/names.h"
#include "support/local_time.h"

namespace corvane {
namespace {

using testing::DosTest;

class ServicesTest : public DosTest {};

void SetLocalTime(const std::string& path, int year, int month, int day) {
  // The first entry is the access time, left as it is; the second is the modification time, which
  // FileDate reports.
  timespec times[2] = {{0, UTIME_OMIT}, {testing::LocalTime(year, month, day), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(ServicesTest, DiskFreeSpaceOfAnInvalidDrive) {
  std::uint16_t free = 1, total = 1, bytes = 1, sectors = 1;
  DiskFreeSpace("Q", free, total, bytes, sectors);
  EXPECT_EQ(sectors, 0xFFFF);
  DiskFreeSpace("q:\\", free, total, bytes, sectors);
  EXPECT_EQ(sectors, 0xFFFF);
}

TEST_F(ServicesTest, DiskFreeSpaceOfAFixedDriveIsTheHostsWithoutWrapping) {
  std::uint16_t free = 0, total = 0, bytes = 0, sectors = 0;
  DiskFreeSpace("c", free, total, bytes, sectors);
  ASSERT_NE(sectors, 0xFFFF);
  EXPECT_GT(total, 0);
  EXPECT_LE(free, total);
  // Computed as double: two 16-bit values multiply as int, and 65535 * 65535 = 4294836225 would
  // overflow it.
  double cluster = double(bytes) * sectors;
  EXPECT_GE(cluster, 512);
  // whatever the disk's size, the counts are unsigned 16-bit and do not wrap
  EXPECT_GT(double(total) * cluster, 0.0);
}

TEST_F(ServicesTest, FileExistsOnlyForFilesThatOpen) {
  MakeFile("c/DOS/EDIT.COM", 3);
  MakeFile("c/.hidden", 3);
  EXPECT_EQ(FileExists("C:\\DOS\\EDIT.COM"), -1);
  EXPECT_EQ(FileExists("c:\\dos\\edit.com"), -1);
  EXPECT_EQ(FileExists("C:\\DOS"), 0);
  EXPECT_EQ(FileExists("C:\\DOS\\NONE.COM"), 0);
  EXPECT_EQ(FileExists("C:\\"), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileExists("Q:\\X"), 0);
  // A hidden file opens under its alias, so FileExists finds it although the search below does
  // not.
  EXPECT_EQ(FileExists("C:\\" + AliasOf(".hidden")), -1);
  EXPECT_EQ(FindFile("C:\\" + AliasOf(".hidden")), "");  // a hidden file is no normal file
  EXPECT_EQ(FindFile("C:\\DOS\\EDIT.COM"), "EDIT.COM");
}

TEST_F(ServicesTest, MaskZeroInAFolderOfOnlySubdirectoriesFindsNothing) {
  MakeFolder("c/TOP/ONE");
  MakeFolder("c/TOP/TWO");
  // With mask 0 folders are passed over; 16, the directory bit, lets them in, as the next test
  // shows.
  EXPECT_NE(FindFirst("C:\\TOP\\*.*", 0), 0);
  EXPECT_EQ(FindFile("C:\\TOP\\*.*"), "");
  EXPECT_EQ(FindFile("C:\\TOP\\ONE"), "");
}

TEST_F(ServicesTest, ASearchReturnsDotsFirstThenSortedEntriesWithAttributes) {
  MakeFile("c/TOP/README", 70000);
  MakeFile("c/TOP/AUTOEXEC.BAT", 5);
  MakeFile("c/TOP/.secret", 5);
  MakeFolder("c/TOP/SUB");
  ASSERT_EQ(FindFirst("C:\\TOP\\*.*", 16), 0);
  std::vector<std::pair<std::string, int>> seen;
  // FindFirst has already found the first entry, so it is read before FindNext is asked.
  do seen.emplace_back(FoundName(), FoundAttribute());
  while (FindNext() == 0);
  // The hidden .secret is not in the list, since mask 16 asks for folders but not for hidden
  // files.
  std::vector<std::pair<std::string, int>> expected = {
      {".", 0x10}, {"..", 0x10}, {"AUTOEXEC.BAT", 0x20}, {"README", 0x20}, {"SUB", 0x10}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(FindNext(), 18);

  ASSERT_EQ(FindFirst("C:\\TOP\\README", 0), 0);
  EXPECT_EQ(FoundName(), "README");
  std::uint16_t low = 0, high = 0;
  FoundSize(low, high);
  // The size comes as two 16-bit words: 70000 is 4464 + 65536 * 1.
  EXPECT_EQ(low + 65536 * high, 70000);
}

TEST_F(ServicesTest, TheRootHasNoDotEntriesAndReadOnlyFilesAreMarked) {
  MakeFile("c/RO.TXT", 1);
  ::chmod(Host("c/RO.TXT").c_str(), 0444);
  ASSERT_EQ(FindFirst("C:\\*.*", 16), 0);
  EXPECT_EQ(FoundName(), "RO.TXT");
  // 0x20, the archive bit, plus 0x01 for read-only.
  EXPECT_EQ(FoundAttribute(), 0x21);
  EXPECT_EQ(FindNext(), 18);
}

TEST_F(ServicesTest, FindFirstCodes) {
  MakeFile("c/A.TXT", 1);
  EXPECT_EQ(FindFirst("", 0), -1);
  EXPECT_EQ(FindFirst("C:\\NODIR\\*.*", 0), 3);
  EXPECT_EQ(FindFirst("Q:\\*.*", 0), 3);
  // A wildcard without a match gives 18, no more files; a plain name without one gives 2, file not
  // found.
  EXPECT_EQ(FindFirst("C:\\*.DOC", 0), 18);
  EXPECT_EQ(FindFirst("C:\\B.TXT", 0), 2);
}

TEST_F(ServicesTest, AFailedOrEmptyFindFirstLeavesTheFoundEntry) {
  MakeFile("c/A.TXT", 1);
  ASSERT_EQ(FindFirst("C:\\A.TXT", 0), 0);
  EXPECT_EQ(FindFirst("", 0), -1);
  EXPECT_EQ(FoundName(), "A.TXT");
}

TEST_F(ServicesTest, FindFileContinuesAndStaysEmptyAfterTheLastMatch) {
  MakeFile("c/A.TXT", 1);
  MakeFile("c/B.TXT", 1);
  EXPECT_EQ(FindFile("C:\\*.TXT"), "A.TXT");
  // An empty mask goes on with the search that the last mask began, and past its end it stays
  // empty instead of starting over.
  EXPECT_EQ(FindFile(""), "B.TXT");
  EXPECT_EQ(FindFile(""), "");
  EXPECT_EQ(FindFile(""), "");
}

TEST_F(ServicesTest, FileDateIsTheLocalDateWithThe1980Floor) {
  MakeFile("c/NEW.TXT", 1);
  MakeFile("c/OLD.TXT", 1);
  SetLocalTime(Host("c/NEW.TXT"), 1997, 3, 14);
  SetLocalTime(Host("c/OLD.TXT"), 1975, 6, 1);
  int month = 0, day = 0, year = 0;
  FileDate("C:\\NEW.TXT", month, day, year);
  EXPECT_EQ(std::vector<int>({month, day, year}), std::vector<int>({3, 14, 1997}));
  FileDate("C:\\OLD.TXT", month, day, year);
  EXPECT_EQ(std::vector<int>({month, day, year}), std::vector<int>({1, 1, 1980}));
  // Day and year get values of their own, so the check shows that a missing file changes only the
  // month, to -1.
  day = 9, year = 1999;
  FileDate("C:\\MISSING.TXT", month, day, year);
  EXPECT_EQ(std::vector<int>({month, day, year}), std::vector<int>({-1, 9, 1999}));
}

TEST_F(ServicesTest, DirExistsAndTheDrivePrefix) {
  MakeFolder("c/DOS");
  MakeFolder("a/DISK01/FLOPPY");
  // A: shows the host folder a/DISK01, the disk in the drive. C: alone names no directory, while
  // C:DOS is taken from the current one. A path may climb with .. as far as the root:
  // C:\DOS\..\DOS holds, but C:\DOS\..\..\DOS steps above it and fails.
  struct Case {
    const char* path;
    int exists;
  } cases[] = {
      {"C:", 0},     {"C:\\", -1},       {"C:\\DOS", -1},    {"c:\\dos", -1},
      {"C:DOS", -1}, {"C:\\NONE", 0},    {"Q:\\", 0},        {"", 0},
      {"\\DOS", -1}, {"A:\\FLOPPY", -1}, {"A:\\DOS", 0},     {"C:\\DOS\\..\\DOS", -1},
      {"C:\\..", 0}, {"C:\\..\\..", 0},  {"C:\\..\\DOS", 0}, {"C:\\DOS\\..\\..\\DOS", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirExists(c.path), c.exists);
  }
}

TEST_F(ServicesTest, DirExistsAcrossDrivesLeavesTheDriveAndItsDirectory) {
  MakeFolder("c/DOS");
  MakeFolder("c/WORK");
  Mount({{'C', "c", false, false, 1440}, {'A', "a", false, true, 1440}}, "c/WORK");
  SelectDrive("A");
  EXPECT_EQ(DirExists("C:\\DOS"), -1);
  std::string letter = "?";
  CurrentDriveLetter(letter);
  EXPECT_EQ(letter, "A");
  EXPECT_EQ(CurrentDirectoryOf('C'), "\\WORK");
}

TEST_F(ServicesTest, StartsInTheWorkingDirectoryWhenItIsOnADrive) {
  MakeFolder("c/my work/deep");
  Mount({{'C', "c", false, false, 1440}}, "c/my work/deep");
  // A name with a space is no DOS name, so the directory shows its alias.
  EXPECT_EQ(CurrentDirectoryOf('C'), "\\" + AliasOf("my work") + "\\DEEP");
  MakeFile("c/my work/deep/HERE.TXT", 1);
  EXPECT_EQ(FileExists("HERE.TXT"), -1);
  // The start folder x lies on neither drive, so the program begins on D:, the first one given, in
  // its root.
  Mount({{'D', "c/my work", false, false, 1440}, {'E', "a", false, false, 1440}}, "x");
  std::string letter = "?";
  CurrentDriveLetter(letter);
  EXPECT_EQ(letter, "D");
  EXPECT_EQ(CurrentDirectoryOf('D'), "\\");
}

TEST_F(ServicesTest, SelectDriveIgnoresAnInvalidDrive) {
  SelectDrive("a:");
  SelectDrive("Q");
  SelectDrive("");
  // Only the drive letter is replaced; the rest of the string must come back unchanged.
  std::string letter = "x:\\";
  CurrentDriveLetter(letter);
  EXPECT_EQ(letter, "A:\\");
}

TEST_F(ServicesTest, AFloppyWithNoDiskIsACriticalErrorForEveryAccess) {
  EjectDisk('A');
  std::uint16_t f, t, b, s;
  int m = 0, d = 0, y = 0;
  std::vector<std::pair<const char*, std::function<void()>>> accesses = {
      {"DirExists", [] { DirExists("A:\\"); }},
      {"FileExists", [] { FileExists("A:\\X.TXT"); }},
      {"FindFirst", [] { FindFirst("A:\\*.*", 0); }},
      {"DiskFreeSpace", [&] { DiskFreeSpace("A", f, t, b, s); }},
      {"FileDate", [&] { FileDate("A:\\X.TXT", m, d, y); }},
      {"CopyFile to", [] { CopyFile("C:\\X.TXT", "A:\\X.TXT"); }},
      {"MkDir", [] { MkDir("A:\\NEW"); }},
      {"TextFile", [] { TextFile("A:\\X.TXT", OpenMode::Output); }},
  };
  // Without a source the copy could end before it reaches the empty drive.
  MakeFile("c/X.TXT", 1);
  SelectDrive("C");
  for (auto& [name, access] : accesses) {
    SCOPED_TRACE(name);
    // 71 is BASIC's "Disk not ready".
    EXPECT_EQ(testing::CriticalCode(access), 71);
    std::string letter = "?";
    CurrentDriveLetter(letter);
    EXPECT_EQ(letter, "C");
  }
}

}  // namespace
}  // namespace corvane
