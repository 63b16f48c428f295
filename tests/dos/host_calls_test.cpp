#include "dos/host_calls.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "dos/dos_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CriticalCode;
using testing::DosTest;

class HostCallsTest : public DosTest {
 protected:
  ~HostCallsTest() override { sys::FailCall(0, 0); }
};

TEST_F(HostCallsTest, EveryServiceCountsItsHostCalls) {
  MakeFile("c/A.TXT", 10);
  std::uint64_t before = sys::Calls();
  EXPECT_EQ(CopyFile("C:\\A.TXT", "C:\\B.TXT"), 0);
  EXPECT_GT(sys::Calls(), before);
}

// The failure each host error stands for reaches the program as DOS would report it.
TEST_F(HostCallsTest, AFailedCallIsReportedAsItsDosFailure) {
  struct Case {
    int error;
    int critical;  // the critical error raised, 0 when the copy reports -1 instead
  } cases[] = {
      {EIO, kErrDeviceIo},
      {EROFS, kErrPermissionDenied},
      {ENOMEDIUM, kErrDiskNotReady},
      {ENOSPC, 0},
      {EMFILE, 0},
  };
  MakeFile("c/A.TXT", 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Count the calls of a copy onto an existing target; a failed run may take fewer.
    ASSERT_EQ(CopyFile("C:\\A.TXT", "C:\\B.TXT"), 0);
    std::uint64_t start = sys::Calls();
    ASSERT_EQ(CopyFile("C:\\A.TXT", "C:\\B.TXT"), 0);
    std::uint64_t calls = sys::Calls() - start;
    bool criticalSeen = false, failureSeen = false;
    for (std::uint64_t n = 1; n <= calls; ++n) {
      sys::FailCall(n, c.error);
      int result = 0;
      int critical = CriticalCode([&] { result = CopyFile("C:\\A.TXT", "C:\\B.TXT"); });
      sys::FailCall(0, 0);
      if (critical != 0) {
        EXPECT_EQ(critical, c.critical);
        criticalSeen = true;
      } else if (result != 0) {
        failureSeen = true;
      }
    }
    EXPECT_EQ(criticalSeen, c.critical != 0);
    if (c.critical == 0) {
      EXPECT_TRUE(failureSeen);
    }
    EXPECT_EQ(Contents("c/A.TXT"), std::string(100, 'x'));
  }
}

TEST_F(HostCallsTest, AStickyFaultFailsEveryLaterCall) {
  MakeFile("c/A.TXT", 10);
  sys::FailCall(1, ENOMEDIUM, true);
  EXPECT_EQ(CriticalCode([] { FileExists("C:\\A.TXT"); }), kErrDiskNotReady);
  EXPECT_EQ(CriticalCode([] { FileExists("C:\\A.TXT"); }), kErrDiskNotReady);
  sys::FailCall(0, 0);
  EXPECT_EQ(FileExists("C:\\A.TXT"), -1);
}

// A failure (a critical error among them) at any call while a drive's folders are first
// opened leaves the drive as usable as before: the next try finds the file.
TEST_F(HostCallsTest, AFailureWhileADriveIsFirstReachedLeavesItUsable) {
  MakeFile("c/SUB/A.TXT", 10);
  for (int error : {EIO, ENOMEDIUM, EMFILE, EROFS}) {
    SCOPED_TRACE(error);
    for (std::uint64_t n = 1; n <= 6; ++n) {
      Mount({{'C', "c", false, false, 1440}});  // nothing opened yet
      sys::FailCall(n, error);
      try {
        DirExists("C:\\SUB");
      } catch (const DosFailure&) {
      }
      sys::FailCall(0, 0);
      EXPECT_EQ(FileExists("C:\\SUB\\A.TXT"), -1) << "call " << n;
      EXPECT_EQ(DirExists("C:\\SUB"), -1) << "call " << n;
    }
  }
}

// The seam is only a seam if nothing passes around it.
TEST(HostCallsSeam, NoOtherFileOfTheDosLayerCallsTheHostDirectly) {
  std::regex direct(
      R"((^|[^\w:])::(open|openat|close|read|write|pread|pwrite|fstat|fstatat|lstat|stat|)"
      R"(statvfs|fstatvfs|futimens|utimensat|ftruncate|fsync|fdatasync|fchmod|flock|unlinkat|)"
      R"(unlink|mkdirat|mkdir|rename|renameat|renameat2|linkat|realpath|fdopendir|opendir|)"
      R"(readdir|closedir|syscall|copy_file_range|sendfile|getdents64|ioctl|inotify_init1|)"
      R"(inotify_add_watch|inotify_rm_watch|lseek|access|faccessat)\s*\()");
  for (const auto& entry : fs::directory_iterator(fs::path(CORVANE_SOURCE_DIR) / "src" / "dos")) {
    std::string name = entry.path().filename();
    if (name == "host_calls.cpp" || name == "printer.cpp") continue;
    std::ifstream in(entry.path());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (std::regex_search(line, direct)) ADD_FAILURE() << name << ":" << number << ": " << line;
    }
  }
}

}  // namespace
}  // namespace corvane
