// Paths that go back and forth between folders: a folder a path left a moment ago is
// not opened again while its name still leads to it, a folder the host put in its place
// (or an alias moved onto its name) is seen, and only a bounded number of folders stay
// open however many a run goes through.
#include "dos/resolve.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "dos/dos_fixture.h"
#include "dos/drives.h"
#include "dos/host_calls.h"
#include "dos/listing.h"
#include "dos/names.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

int foldersOpened = 0;
void CountFolderOpens(int, const char*, int openedFd) {
  struct stat st {};
  if (openedFd >= 0 && ::fstat(openedFd, &st) == 0 && S_ISDIR(st.st_mode)) ++foldersOpened;
}

long OpenDescriptors() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

using ResolveTest = DosTest;

TEST_F(ResolveTest, PathsThatAlternateBetweenTwoFoldersOpenNeitherAgain) {
  MakeFileWith("c/ONE/DEEP/X.TXT", "x");
  MakeFileWith("c/TWO/DEEP/Y.TXT", "y");
  ASSERT_EQ(FindFirst("C:\\ONE\\DEEP\\X.TXT", 0), 0);
  ASSERT_EQ(FindFirst("C:\\TWO\\DEEP\\Y.TXT", 0), 0);
  foldersOpened = 0;
  sys::WatchPaths(CountFolderOpens);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(FindFirst("C:\\ONE\\DEEP\\X.TXT", 0), 0);
    EXPECT_EQ(FindFirst("C:\\TWO\\DEEP\\Y.TXT", 0), 0);
  }
  sys::WatchPaths(nullptr);
  EXPECT_EQ(foldersOpened, 0);
}

TEST_F(ResolveTest, AFolderTheHostPutInThePlaceOfOneAPathLeftIsSeen) {
  struct Case {
    const char* replaced;  // below c
    const char* dosFolder;
    const char* movedX;  // where X.TXT is after the folder was moved
  };
  const Case cases[] = {{"ONE", "C:\\ONE", "C:\\TWO\\MOVED\\DEEP\\X.TXT"},
                        {"ONE/DEEP", "C:\\ONE\\DEEP", "C:\\TWO\\MOVED\\X.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    fs::remove_all(Host("c/ONE"));
    fs::remove_all(Host("c/TWO"));
    MakeFileWith("c/ONE/DEEP/X.TXT", "x");
    MakeFileWith("c/TWO/Y.TXT", "y");
    ASSERT_EQ(FindFirst("C:\\ONE\\DEEP\\X.TXT", 0), 0);
    ASSERT_EQ(FindFirst("C:\\TWO\\Y.TXT", 0), 0);
    // Another program moves the folder away and makes a new one of that name.
    fs::rename(Host("c/") / c.replaced, Host("c/TWO/MOVED"));
    MakeFileWith(std::string("c/") + c.replaced + "/Z.TXT", "z");
    EXPECT_EQ(FindFirst("C:\\ONE\\DEEP\\X.TXT", 0), 2 + (c.replaced == std::string("ONE")));
    EXPECT_EQ(FindFirst(std::string(c.dosFolder) + "\\Z.TXT", 0), 0);
    EXPECT_EQ(FindFirst(c.movedX, 0), 0);
  }
}

// The file a search found last answers for its path only while the path still leads to
// its folder: not once another program moved a folder on the way and put another there,
// whether the host sends notices of the change or the folders' change times tell, nor
// once the folder of a floppy's disks was moved and another disk folder put in its place.
TEST_F(ResolveTest, TheFileFoundLastAnswersOnlyWhileItsPathLeadsToIt) {
  struct Case {
    const char* way;
    bool notices;
    const char* moved;  // below the scratch folder, and where it goes
    const char* movedTo;
    const char* made;  // the folder put in its place
    const char* path;  // of the file, as DOS names it
  };
  const Case cases[] = {
      {"notices", true, "c/ONE", "c/MOVED", "c/ONE/DEEP", "C:\\ONE\\DEEP\\X.TXT"},
      {"change times", false, "c/TWO", "c/GONE", "c/TWO/DEEP", "C:\\TWO\\DEEP\\X.TXT"},
      {"floppy", true, "a", "gone", "a/DISK01", "A:\\X.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ForgetAllListings();
    M.dos.noticesFailed = !c.notices;
    M.dos.settleNs = 0;
    MakeFileWith(std::string(c.made) + "/X.TXT", "x");
    if (c.path[0] == 'A') InsertDisk('A', 1);
    ASSERT_EQ(FindFirst(c.path, 0), 0);
    fs::rename(Host(c.moved), Host(c.movedTo));
    MakeFolder(c.made);
    EXPECT_EQ(FileExists(c.path), 0);
  }
}

// A kernel before 5.6 has no openat2: a file found by its way from the drive's root is
// then opened through its folder, and later files are located the long way.
TEST_F(ResolveTest, AFileFoundByItsWayOpensOnAHostWithoutOpenat2) {
  MakeFileWith("c/ONE/X.TXT", "one");
  MakeFileWith("c/ONE/Y.TXT", "why");
  MakeFileWith("c/TWO/Z.TXT", "two");
  ASSERT_EQ(FindFirst("C:\\ONE\\*.*", 0), 0);
  ASSERT_EQ(FindFirst("C:\\TWO\\*.*", 0), 0);  // the drive's open folders leave ONE
  Located where;
  ASSERT_EQ(LocateForReading("C:\\ONE\\X.TXT", where), DosStatus::Ok);
  ASSERT_EQ(where.folder, nullptr);  // by its way from the root
  sys::FailCall(1, ENOSYS);          // openat2, as such a kernel answers it
  Fd in;
  struct stat st {};
  EXPECT_EQ(OpenLocatedFile(where, in, &st), DosStatus::Ok);
  EXPECT_TRUE(sys::FaultStruck());
  sys::FailCall(0, 0);
  char bytes[8] = {};
  ASSERT_TRUE(in.Ok());
  EXPECT_EQ(::read(in.Get(), bytes, sizeof bytes), 3);
  EXPECT_EQ(std::string(bytes), "one");
  EXPECT_EQ(st.st_size, 3);

  ASSERT_EQ(FindFirst("C:\\TWO\\*.*", 0), 0);
  ASSERT_EQ(LocateForReading("C:\\ONE\\Y.TXT", where), DosStatus::Ok);
  EXPECT_NE(where.folder, nullptr);  // not by the way again
  Fd other;
  EXPECT_EQ(OpenLocatedFile(where, other), DosStatus::Ok);
}

// Two long names whose aliases' hash values are next to each other, the earlier name
// first, and a real name that takes the first one's alias: the first folder is shown one
// along, under the second's own alias, until the program removes that name. Then each
// alias moves back, and the second folder takes the name the first one leaves.
class AliasMoveTest : public DosTest {
 protected:
  const std::string first = "folder 16266", second = "folder 28448";
  const std::string taken = "FO~PF206", next = "FO~PF207";
  AliasMoveTest() { MakeFileWith("c/" + taken, "the real name comes first"); }
  void SetUp() override {
    ASSERT_EQ(AliasOf(first), taken);
    ASSERT_EQ(AliasOf(second), next);
  }
};

// The path through that name leads to the folder it shows now, not to the one it was
// found under before, whether a file is read through it or a search found a file
// through it last.
TEST_F(AliasMoveTest, APathThroughTheMovedNameLeadsToTheFolderItShowsNow) {
  MakeFileWith("c/" + first + "/G.TXT", "g");
  MakeFileWith("c/" + second + "/H.TXT", "h");
  ASSERT_EQ(FindFirst("C:\\" + next + "\\G.TXT", 0), 0);
  Kill("C:\\" + taken);
  // Read at once, before anything looks into the folders again.
  EXPECT_EQ(CopyFile("C:\\" + next + "\\H.TXT", "C:\\OUT.TXT"), 0);
  EXPECT_EQ(Contents("c/OUT.TXT"), "h");
  // Not answered for the file the search found last, which is in the other folder now.
  EXPECT_EQ(FileExists("C:\\" + next + "\\G.TXT"), 0);
  int month = 0, day = 0, year = 0;
  FileDate("C:\\" + next + "\\G.TXT", month, day, year);
  EXPECT_EQ(month, -1);
  EXPECT_EQ(FindFirst("C:\\" + taken + "\\G.TXT", 0), 0);
  EXPECT_NE(FindFirst("C:\\" + next + "\\G.TXT", 0), 0);
}

// The file a search found keeps its own size when a file of the same name that its path
// leads to now is dated.
TEST_F(AliasMoveTest, TheFileASearchFoundKeepsItsOwnSize) {
  MakeFileWith("c/" + first + "/SAME.TXT", "g");
  MakeFileWith("c/" + second + "/SAME.TXT", "hhhhh");
  ASSERT_EQ(FindFirst("C:\\" + next + "\\SAME.TXT", 0), 0);
  Kill("C:\\" + taken);
  int month = 0, day = 0, year = 0;
  FileDate("C:\\" + next + "\\SAME.TXT", month, day, year);
  std::uint16_t low = 0, high = 0;
  FoundSize(low, high);
  EXPECT_EQ(low, 1);
}

// The folders a walk leaves stay open only up to a bound (256), however many it goes
// through, and a quarter of a lower descriptor limit where one is set.
TEST_F(ResolveTest, AWalkThroughManyFoldersKeepsABoundedNumberOpen) {
  for (int i = 0; i < 200; ++i) MakeFileWith("c/D" + std::to_string(i) + "/SUB/F.TXT", "f");
  auto walk = [] {
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < 200; ++i)
        ASSERT_EQ(FindFirst("C:\\D" + std::to_string(i) + "\\SUB\\F.TXT", 0), 0);
  };
  const long before = OpenDescriptors();
  walk();
  EXPECT_LT(OpenDescriptors() - before, 256 + 40);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lower = saved;
  lower.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
  ForgetChain(*FindDrive('C'));  // as a disk change or a new run would
  walk();
  const long held = OpenDescriptors() - before;
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_LT(held, 128 + 40);
}

}  // namespace
}  // namespace corvane
