// A found file's status and a file's date are the host's at the moment they are asked
// for, even while the folder's listing is kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "dos/dos_fixture.h"
#include "dos/host_calls.h"
#include "dos/names.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class FreshStatusTest : public DosTest {
 protected:
  FreshStatusTest() { M.dos.settleNs = 0; }
  static std::uint32_t Size() {
    std::uint16_t low = 0, high = 0;
    FoundSize(low, high);
    return low + 65536u * high;
  }
  static int Year(const std::string& path) {
    int month = 0, day = 0, year = 0;
    FileDate(path, month, day, year);
    return month == -1 ? -1 : year;
  }
};

constexpr time_t k1990 = 631195200;  // 1990-01-01 12:00 UTC
constexpr time_t k2000 = 946728000;  // 2000-01-01 12:00 UTC

TEST_F(FreshStatusTest, AFoundFilesStatusIsReadWhenFirstAskedFor) {
  MakeFile("c/DIR/A.TXT", 1);
  MakeFile("c/DIR/B.TXT", 1);
  Age("c/DIR");
  ASSERT_EQ(FindFirst("C:\\DIR\\*.*", 0), 0);
  // rewritten in place and made read-only after the search found it
  MakeFile("c/DIR/A.TXT", 70000);
  ::chmod(Host("c/DIR/A.TXT").c_str(), 0444);
  EXPECT_EQ(FoundName(), "A.TXT");
  EXPECT_EQ(FoundAttribute(), kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(Size(), 70000u);
  // gone from the host before its status was asked for: an empty file
  fs::remove(Host("c/DIR/B.TXT"));
  ASSERT_EQ(FindNext(), 0);
  EXPECT_EQ(FoundName(), "B.TXT");
  EXPECT_EQ(Size(), 0u);
  EXPECT_EQ(FoundAttribute(), kAttrArchive);
}

TEST_F(FreshStatusTest, TheFoundStatusStaysWithItsEntryAfterAFailedSearch) {
  MakeFile("c/DIR/A.TXT", 300);
  ASSERT_EQ(FindFirst("C:\\DIR\\A.TXT", 0), 0);
  EXPECT_EQ(FindFirst("C:\\NONE\\*.*", 0), 3);
  EXPECT_EQ(FoundName(), "A.TXT");
  EXPECT_EQ(Size(), 300u);
}

// A date query of the entry found last gives that entry its status; a query of any
// other file leaves the entry to read its own.
TEST_F(FreshStatusTest, OnlyADateQueryOfTheFoundFileGivesItsStatus) {
  MakeFile("c/DIR/A.TXT", 100);
  MakeFile("c/DIR/B.TXT", 200);
  MakeFile("c/DIR/long name.txt", 300);
  MakeFile("c/OTHER/A.TXT", 400);
  MakeFile("a/DISK01/DIR/A.TXT", 500);
  Age("c/DIR");
  struct Case {
    std::string query;
    std::uint32_t size;  // the found A.TXT's size, grown to 150 after the query
  };
  const Case cases[] = {
      {"C:\\DIR\\A.TXT", 100},       {"C:\\DIR\\..\\DIR\\A.TXT", 100},
      {"C:\\DIR\\B.TXT", 150},       {"C:\\OTHER\\A.TXT", 150},
      {"A:\\DIR\\A.TXT", 150},       {"C:\\DIR\\" + AliasOf("long name.txt"), 150},
      {"C:\\DIR\\MISSING.TXT", 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    MakeFile("c/DIR/A.TXT", 100);
    ASSERT_EQ(FindFirst("C:\\DIR\\*.*", 0), 0);
    ASSERT_EQ(FoundName(), "A.TXT");
    Year(c.query);
    MakeFile("c/DIR/A.TXT", 150);
    EXPECT_EQ(Size(), c.size);
  }
}

// A date query of the entry found last, spelled as the search spelled its folder, is
// answered for the disk in the drive now: another disk's file of that path is not it.
TEST_F(FreshStatusTest, TheFoundFilesDateIsOfTheDiskInTheDriveNow) {
  MakeFile("a/DISK01/DIR/A.TXT", 1);
  Stamp("a/DISK01/DIR/A.TXT", k1990);
  MakeFile("a/DISK02/DIR/A.TXT", 1);
  Stamp("a/DISK02/DIR/A.TXT", k2000);
  ASSERT_EQ(FindFirst("A:\\DIR\\*.*", 0), 0);
  EXPECT_EQ(Year("A:\\DIR\\A.TXT"), 1990);
  InsertDisk('A', 2);
  EXPECT_EQ(Year("A:\\DIR\\A.TXT"), 2000);
  EXPECT_EQ(Year("a:\\dir\\a.txt"), 2000);
}

TEST_F(FreshStatusTest, FoundIsDirectoryIsTheAttributesDirectoryBit) {
  MakeFolder("c/DIR/SUB");
  MakeFile("c/DIR/FILE.TXT", 1);
  MakeFile("c/DIR/.hidden", 1);
  MakeFolder("c/DIR/.hiddir");
  int seen = 0;
  for (int code = FindFirst("C:\\DIR\\*.*", kAttrDirectory | kAttrHidden); code == 0;
       code = FindNext(), ++seen) {
    SCOPED_TRACE(FoundName());
    EXPECT_EQ(FoundIsDirectory(), (FoundAttribute() & kAttrDirectory) != 0);
  }
  EXPECT_EQ(seen, 6);  // ".", "..", two folders, two files
}

// A date query resolves the path afresh each time: what changed on the host between two
// queries is seen, whichever way the path's names lead to their host entries.
TEST_F(FreshStatusTest, FileDateSeesHostChangesBetweenTwoCalls) {
  MakeFile("c/DIR/PLAIN.TXT", 1);
  MakeFile("c/DIR/lower.txt", 1);
  MakeFile("c/DIR/long file name.txt", 1);
  MakeFile("c/DIR/LATE.TXT", 1);
  fs::remove(Host("c/DIR/LATE.TXT"));
  for (const char* file : {"PLAIN.TXT", "lower.txt", "long file name.txt"}) {
    Stamp(std::string("c/DIR/") + file, k1990);
  }
  Age("c/DIR");
  Age("c");
  const std::string paths[] = {"C:\\DIR\\PLAIN.TXT", "C:\\DIR\\LOWER.TXT",
                               "C:\\DIR\\" + AliasOf("long file name.txt")};
  for (const std::string& path : paths) EXPECT_EQ(Year(path), 1990) << path;
  EXPECT_EQ(Year("C:\\DIR\\LATE.TXT"), -1);
  for (const char* file : {"PLAIN.TXT", "lower.txt", "long file name.txt"}) {
    Stamp(std::string("c/DIR/") + file, k2000);
  }
  MakeFile("c/DIR/LATE.TXT", 1);
  Stamp("c/DIR/LATE.TXT", k2000);
  Age("c/DIR");
  for (const std::string& path : paths) EXPECT_EQ(Year(path), 2000) << path;
  EXPECT_EQ(Year("C:\\DIR\\LATE.TXT"), 2000);
  // the folder renamed on the host: the old path names nothing, the new one the files
  fs::rename(Host("c/DIR"), Host("c/MOVED"));
  Age("c");
  EXPECT_EQ(Year("C:\\DIR\\PLAIN.TXT"), -1);
  EXPECT_EQ(FileExists("C:\\DIR\\PLAIN.TXT"), 0);
  EXPECT_EQ(Year("C:\\MOVED\\PLAIN.TXT"), 2000);
  EXPECT_EQ(FileExists("C:\\MOVED\\PLAIN.TXT"), -1);
}

// An invisible entry under a name's exact spelling leaves the name to the visible entry
// the folder listing gives it.
TEST_F(FreshStatusTest, AnInvisibleEntryUnderTheExactNameIsPassedOver) {
  MakeFileWith("outside/F.TXT", "secret");
  Stamp("outside/F.TXT", k2000);
  MakeFile("c/f.txt", 1);
  Stamp("c/f.txt", k1990);
  fs::create_symlink(Host("outside/F.TXT"), Host("c/F.TXT"));
  ::mkfifo(Host("c/G.TXT").c_str(), 0666);
  MakeFile("c/g.txt", 1);
  Stamp("c/g.txt", k1990);
  ::mkfifo(Host("c/PIPE").c_str(), 0666);
  MakeFolder("c/D.TXT");
  EXPECT_EQ(Year("C:\\F.TXT"), 1990);
  EXPECT_EQ(Year("C:\\G.TXT"), 1990);
  EXPECT_EQ(FileExists("C:\\PIPE"), 0);
  EXPECT_EQ(FileExists("C:\\D.TXT"), 0);
  EXPECT_EQ(Year("C:\\D.TXT"), -1);
}

// A date query of the entry a search found last, made after the program itself changed
// that folder, answers for what the name names now, as a query of any other name does.
TEST_F(FreshStatusTest, TheFoundFilesDateFollowsTheProgramsOwnChanges) {
  struct Case {
    const char* what;
    std::function<void()> change;
    int year;  // of C:\DIR\FOUND.TXT afterwards
  };
  const Case cases[] = {
      {"none", [] {}, 1990},
      {"removed", [] { Kill("C:\\DIR\\FOUND.TXT"); }, -1},
      {"removed and copied anew",
       [] {
         Kill("C:\\DIR\\FOUND.TXT");
         ASSERT_EQ(CopyFile("C:\\NEW.TXT", "C:\\DIR\\FOUND.TXT"), 0);
       },
       2000},
      {"removed and made a folder",
       [] {
         Kill("C:\\DIR\\FOUND.TXT");
         MkDir("C:\\DIR\\FOUND.TXT");
       },
       -1},
      {"another file renamed to it",
       [] {
         Kill("C:\\DIR\\FOUND.TXT");
         Name("C:\\DIR\\OTHER.TXT", "C:\\DIR\\FOUND.TXT");
       },
       2000},
  };
  MakeFile("c/NEW.TXT", 1);
  Stamp("c/NEW.TXT", k2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("c/DIR"));
    MakeFile("c/DIR/found.txt", 1);  // shown as FOUND.TXT, under another host name
    Stamp("c/DIR/found.txt", k1990);
    MakeFile("c/DIR/OTHER.TXT", 1);
    Stamp("c/DIR/OTHER.TXT", k2000);
    ASSERT_EQ(FindFirst("C:\\DIR\\FOUND.TXT", 0), 0);
    EXPECT_EQ(Year("C:\\DIR\\FOUND.TXT"), 1990);
    ASSERT_EQ(FindFirst("C:\\DIR\\FOUND.TXT", 0), 0);
    c.change();
    EXPECT_EQ(Year("C:\\DIR\\FOUND.TXT"), c.year);
    EXPECT_EQ(FileExists("C:\\DIR\\FOUND.TXT"), c.year == -1 ? 0 : -1);
  }
}

// The found entry takes the status its own date query read, under an alias too: its
// size and attribute then ask the host nothing more.
TEST_F(FreshStatusTest, AFoundEntrysDateQueryGivesItsStatusUnderAnAlias) {
  MakeFile("c/DIR/long name.txt", 300);
  Stamp("c/DIR/long name.txt", k1990);
  Age("c/DIR");
  const std::string path = "C:\\DIR\\" + AliasOf("long name.txt");
  ASSERT_EQ(FindFirst(path, 0), 0);
  EXPECT_EQ(Year(path), 1990);
  const std::uint64_t before = sys::Calls();
  EXPECT_EQ(Size(), 300u);
  EXPECT_EQ(FoundAttribute(), kAttrArchive);
  EXPECT_EQ(sys::Calls(), before);
}

TEST_F(FreshStatusTest, AFileThatDoesNotOpenForReadingHasNoDate) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens every file";
  MakeFile("c/LOCKED.TXT", 1);
  ::chmod(Host("c/LOCKED.TXT").c_str(), 0);
  EXPECT_EQ(FileExists("C:\\LOCKED.TXT"), 0);
  EXPECT_EQ(Year("C:\\LOCKED.TXT"), -1);
}

}  // namespace
}  // namespace corvane
