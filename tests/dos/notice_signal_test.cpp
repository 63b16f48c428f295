// The host's change notices are read only when the host has announced one, and a
// change made on the host between two DOS calls is still seen by the second: made by
// another process, in a forked child, or after any call of setting the notices up failed.
#include "dos/notice_signal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "dos/dos_fixture.h"
#include "dos/host_calls.h"
#include "dos/listing.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

class NoticeSignalTest : public DosTest {
 protected:
  NoticeSignalTest() { M.dos.settleNs = 0; }

  // Runs `work` in a child process to its end; its exit status.
  static int InChild(const std::function<int()>& work) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // Keeps the listing of C:\DIR, holding OLD.TXT and SUB.
  void KeepDir() {
    MakeFile("c/DIR/OLD.TXT", 1);
    MakeFolder("c/DIR/SUB");
    ASSERT_EQ(FindFirst("C:\\DIR\\*.*", kAttrDirectory), 0);
  }

  static bool Finds(const std::string& path, int mask = 0) { return FindFirst(path, mask) == 0; }
};

TEST_F(NoticeSignalTest, AChangeByAnotherProcessIsSeenByTheNextCall) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> change;  // run in the other process
    std::string path;
    bool found;
  };
  const Case cases[] = {
      {"a new file", [](const fs::path& d) { ::close(::creat((d / "NEW.TXT").c_str(), 0644)); },
       "C:\\DIR\\NEW.TXT", true},
      {"a removed file", [](const fs::path& d) { ::unlink((d / "OLD.TXT").c_str()); },
       "C:\\DIR\\OLD.TXT", false},
      {"a renamed file",
       [](const fs::path& d) { ::rename((d / "OLD.TXT").c_str(), (d / "MOVED.TXT").c_str()); },
       "C:\\DIR\\MOVED.TXT", true},
      {"a removed folder", [](const fs::path& d) { ::rmdir((d / "SUB").c_str()); }, "C:\\DIR\\SUB",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("c/DIR"));
    KeepDir();
    ASSERT_TRUE(NoticesAnnounced()) << "this host announces no notices";
    ASSERT_EQ(InChild([&] {
                c.change(Host("c/DIR"));
                return 0;
              }),
              0);
    EXPECT_EQ(Finds(c.path, kAttrDirectory), c.found);
  }
}

// Once read, the notices are not read again until the host announces another: a date
// query in a kept folder asks the host for the file's status alone, and once more for
// the notices after a change anywhere in the watched folders.
TEST_F(NoticeSignalTest, TheNoticesAreReadOnlyAfterTheHostAnnouncedOne) {
  MakeFile("c/OTHER/X.TXT", 1);
  ASSERT_TRUE(Finds("C:\\OTHER\\*.*"));
  KeepDir();
  ASSERT_TRUE(NoticesAnnounced());
  int month = 0, day = 0, year = 0;
  auto callsOfADate = [&] {
    const std::uint64_t before = sys::Calls();
    FileDate("C:\\DIR\\OLD.TXT", month, day, year);
    return sys::Calls() - before;
  };
  callsOfADate();  // the program's credentials, read once
  const std::uint64_t quiet = callsOfADate();
  EXPECT_EQ(callsOfADate(), quiet);
  MkDir("C:\\DIR\\NEW");  // a change of its own, whose notice it expects
  EXPECT_EQ(callsOfADate(), quiet + 1);
  EXPECT_EQ(callsOfADate(), quiet);
  // Another program's change: its notice is read, and the calls are quiet again.
  MakeFile("c/OTHER/NEW.TXT", 1);
  EXPECT_GT(callsOfADate(), quiet);
  for (int i = 0; i < 3 && callsOfADate() != quiet;) ++i;
  EXPECT_EQ(callsOfADate(), quiet);
  EXPECT_TRUE(Finds("C:\\OTHER\\NEW.TXT"));
}

// A forked child shares the notices' descriptor, but their announcements go to its
// parent: the child reads the notices at every call.
TEST_F(NoticeSignalTest, AForkedChildSeesAChangeItselfMade) {
  KeepDir();
  ASSERT_TRUE(Finds("C:\\DIR\\OLD.TXT"));  // every notice so far is read
  EXPECT_EQ(InChild([&] {
              if (NoticesAnnounced()) return 1;
              MakeFile("c/DIR/NEW.TXT", 1);
              return Finds("C:\\DIR\\NEW.TXT") ? 0 : 2;
            }),
            0);
}

// Whichever host call of setting the notices up fails, the listings kept after it are
// still brought up to date by the notices or checked at every call.
TEST_F(NoticeSignalTest, AChangeIsSeenWhicheverCallOfSettingTheNoticesUpFailed) {
  KeepDir();
  ForgetAllListings();
  const std::uint64_t before = sys::Calls();
  ASSERT_TRUE(Finds("C:\\DIR\\*.*"));
  const std::uint64_t calls = sys::Calls() - before;
  for (std::uint64_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    ForgetAllListings();
    fs::remove(Host("c/DIR/NEW.TXT"));
    sys::FailCall(n, EIO);
    try {
      FindFirst("C:\\DIR\\*.*", 0);
    } catch (const DosFailure&) {  // a device error
    }
    sys::FailCall(0, 0);
    ASSERT_TRUE(Finds("C:\\DIR\\OLD.TXT"));
    ASSERT_FALSE(Finds("C:\\DIR\\NEW.TXT"));
    MakeFile("c/DIR/NEW.TXT", 1);
    EXPECT_TRUE(Finds("C:\\DIR\\NEW.TXT"));
  }
}

}  // namespace
}  // namespace corvane
