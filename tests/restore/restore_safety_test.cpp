// What a restore leaves when it is killed at any moment, and how many host folders a
// very deep path keeps open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "dos/drives.h"
#include "dos/host_calls.h"
#include "restore/restore.h"
#include "restore/restore_fixture.h"
#include "state.h"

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
