// What a restore leaves when it is killed at any moment, onto a host folder or onto an
// image floppy, and how many host folders a very deep path keeps open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "dos/drives.h"
#include "dos/host_calls.h"
#include "restore/restore.h"
#include "restore/restore_fixture.h"
#include "state.h"
#include "support/fat_tools.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::LocalTime;
using testing::RestoreTest;

const std::time_t kStoredTime = LocalTime(1997, 1, 15);

class RestoreSafetyTest : public RestoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  RestoreSafetyTest() {
    MakeFolder("journal");
    FindDrive('C')->namelessScratch = GetParam();
  }
  ~RestoreSafetyTest() override { UseScratchJournal(""); }

  // Restores entry 1 in a child process that the n-th host call ends, as a kill would;
  // false when the restore was done before that call.
  bool KilledAt(std::uint64_t n) {
    pid_t child = ::fork();
    if (child == 0) {
      UseScratchJournal(Host("journal").string());
      sys::ExitAtCall(n);
      RestoreOneFile(1);
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

INSTANTIATE_TEST_SUITE_P(Scratch, RestoreSafetyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Nameless" : "Named"; });

// However early or late the restore is killed, the folder holds the old file whole or
// the new one complete, and after the next start nothing else.
TEST_P(RestoreSafetyTest, AKilledRestoreLeavesTheOldFileOrTheNewOneAndNoScratchFile) {
  const std::string old(5000, 'o'), fresh(7000, 'n');
  WriteStored("X.TXT", fresh, kStoredTime);
  UseList({{"C:\\R\\X.TXT", "X.TXT"}});
  WriteOnC("R/X.TXT", old, LocalTime(1990, 1, 1));
  std::uint64_t start = sys::Calls();
  RestoreOneFile(1);
  const std::uint64_t calls = sys::Calls() - start;
  ASSERT_TRUE(Contents("c/R/X.TXT") == fresh);
  int kills = 0;
  for (std::uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    WriteOnC("R/X.TXT", old, LocalTime(1990, 1, 1));
    kills += KilledAt(n) ? 1 : 0;
    UseScratchJournal(Host("journal").string());  // the next start
    const std::string now = Contents("c/R/X.TXT");
    EXPECT_TRUE(now == old || now == fresh);
    EXPECT_EQ(Names("c/R"), std::vector<std::string>{"X.TXT"});
  }
  EXPECT_GT(kills, 0);
}

// A restore onto B:, one FAT12 image file, killed at any host call: the image holds the
// old file whole or the new one complete (or, for a file that was not there, nothing or
// the new one), mtools reads it, and fsck.fat finds at worst clusters that no file owns.
class ImageRestoreSafetyTest : public RestoreTest {
 protected:
  void SetUp() override {
    if (!testing::HaveFatTools()) GTEST_SKIP() << "mtools and dosfstools are not installed";
  }
  // The image as `base` holds it, put in the drive.
  void FreshImage(const std::string& base) {
    EjectDisk('B');
    MakeFileWith("b.img", base);
    InsertDisk('B', 1);
  }
};

TEST_F(ImageRestoreSafetyTest, AKilledRestoreLeavesTheOldFileOrTheNewOneAndACleanImage) {
  const std::string old(5000, 'o'), fresh(7000, 'n');
  WriteStored("X.TXT", fresh, kStoredTime);
  struct Case {
    const char* what;
    const char* target;
    std::string before;  // "" when the target is not there
  } cases[] = {
      {"an older file replaced", "B:\\R\\X.TXT", old},
      {"a file made in a folder made", "B:\\R\\NEW\\X.TXT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("t"));
    MakeFileWith("t/R/X.TXT", old);
    SetTime("t/R/X.TXT", LocalTime(1990, 1, 1));
    ASSERT_TRUE(testing::MformatTree(Host("b.img").string(), 360, Host("t").string()));
    const std::string base = Contents("b.img");
    Mount({{'C', "c", false, false, 1440},
           {'A', "a", false, true, 1440},
           {'B', "b.img", false, true, 360, DiskKind::File}});
    UseList({{c.target, "X.TXT"}});
    std::string path = std::string("::/") + (c.target + 3);
    std::replace(path.begin(), path.end(), '\\', '/');
    FreshImage(base);
    const std::uint64_t start = sys::Calls();
    RestoreOneFile(1);
    const std::uint64_t calls = sys::Calls() - start;
    EjectDisk('B');
    ASSERT_EQ(testing::McopyOut(Host("b.img").string(), path), fresh);
    int kills = 0;
    for (std::uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(n);
      FreshImage(base);
      pid_t child = ::fork();
      if (child == 0) {
        sys::ExitAtCall(n);
        RestoreOneFile(1);
        ::_exit(1);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      kills += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
      EjectDisk('B');
      const std::string image = Host("b.img").string();
      const std::vector<std::string> findings = testing::FsckFindings(image);
      EXPECT_TRUE(testing::OnlyLostClusters(findings)) << ::testing::PrintToString(findings);
      if (c.before.empty()) {
        EXPECT_EQ(testing::McopyOut(image, "::/R/X.TXT"), old);
      }
      const std::string now = testing::McopyOut(image, path);
      const bool whole = now == fresh || (c.before.empty() ? now.empty() : now == c.before);
      EXPECT_TRUE(whole) << now.size() << " bytes";
    }
    EXPECT_GT(kills, 0);
  }
}

// A path hundreds of folders deep is restored, and so is the file after it, with only
// a few host folders open whatever the depth.
class DeepRestoreTest : public RestoreTest {};

TEST_F(DeepRestoreTest, AVeryDeepPathKeepsFewFoldersOpen) {
  constexpr int kDepth = 300;
  std::string deep = "C:";
  for (int i = 0; i < kDepth; ++i) deep += "\\D";
  WriteStored("DEEP.TXT", "deep", kStoredTime);
  WriteStored("NEXT.TXT", "next", kStoredTime);
  UseList({{deep + "\\DEEP.TXT", "DEEP.TXT"}, {"C:\\NEXT.TXT", "NEXT.TXT"}});
  auto open = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = open();
  RestoreOneFile(1);
  EXPECT_LT(open() - before, 40);
  RestoreOneFile(2);
  EXPECT_EQ(Contents("c/NEXT.TXT"), "next");
  std::string host = "c";
  for (int i = 0; i < kDepth; ++i) host += "/D";
  EXPECT_EQ(Contents(host + "/DEEP.TXT"), "deep");
}

}  // namespace
}  // namespace corvane
