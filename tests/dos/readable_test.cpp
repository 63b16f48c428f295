// A file's status tells whether it opens for reading only where it decides it exactly;
// everywhere else the host is asked, and the answers stay those of the host.
#include "dos/readable.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_fixture.h"
#include "dos/host_calls.h"
#include "dos/notices.h"
#include "state.h"

namespace corvane {
namespace {

using testing::DosTest;

TEST(Readability, TheStatusDecidesOnlyWhereItIsExact) {
  constexpr uid_t kMe = 1000, kOther = 1001;
  const Credentials user{kMe, false, true};
  const Credentials root{0, true, true};
  const Credentials rootInANamespace{0, true, false};  // shown owners may be unmapped ids
  const Credentials userInANamespace{kMe, false, false};
  const Credentials capableUser{kMe, true, true};  // reads past the modes
  constexpr auto kYes = Readability::Readable, kNo = Readability::Unreadable,
                 kAsk = Readability::AskTheHost;
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    Credentials me;
    bool local;
    Readability expected;
  } cases[] = {
      {"own file, owner may read", S_IFREG | 0400, kMe, user, true, kYes},
      {"own file, only the others may read", S_IFREG | 0044, kMe, user, true, kNo},
      {"own file, nobody may read", S_IFREG | 0000, kMe, user, true, kNo},
      {"another's file readable by all", S_IFREG | 0444, kOther, user, true, kAsk},
      {"another's file, an access list may decide", S_IFREG | 0600, kOther, user, true, kAsk},
      {"own file on a network file system", S_IFREG | 0600, kMe, user, false, kAsk},
      {"own file in a user namespace", S_IFREG | 0600, kMe, userInANamespace, true, kAsk},
      {"root, a file nobody may read", S_IFREG | 0000, kOther, root, true, kYes},
      {"root, its own unreadable file", S_IFREG | 0000, 0, root, true, kYes},
      {"root on a network file system", S_IFREG | 0644, kOther, root, false, kAsk},
      {"root in a user namespace", S_IFREG | 0644, kOther, rootInANamespace, true, kAsk},
      {"a user who reads past the modes", S_IFREG | 0000, kMe, capableUser, true, kYes},
      {"a folder", S_IFDIR | 0755, kMe, user, true, kAsk},
      {"a pipe", S_IFIFO | 0644, kMe, root, true, kAsk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat st {};
    st.st_mode = c.mode;
    st.st_uid = c.owner;
    EXPECT_EQ(ReadabilityOf(st, c.me, c.local), c.expected);
  }
}

class ReadableTest : public DosTest {
 protected:
  ReadableTest() { M.dos.settleNs = 0; }
};

// In a folder the search holds, a date query of one's own file asks the host for the
// file's status alone (beside a reading of the host's change notices, where no signal
// tells that none came); the answer is that of the host, read bit or not.
TEST_F(ReadableTest, AnOwnFilesDateIsOneHostCallInAKeptFolder) {
  MakeFile("c/DIR/MINE.TXT", 1);
  MakeFile("c/DIR/LOCKED.TXT", 1);
  ::chmod(Host("c/DIR/LOCKED.TXT").c_str(), 0);
  Age("c/DIR");
  ASSERT_EQ(FindFirst("C:\\DIR\\*.*", 0), 0);
  struct stat st {};
  ASSERT_EQ(::stat(Host("c/DIR").c_str(), &st), 0);
  const bool decided = OwnCredentials().mapsEveryId && KnownLocalDevice(st.st_dev);
  for (const char* name : {"MINE.TXT", "LOCKED.TXT"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("C:\\DIR\\") + name;
    const bool hostSays = ::access(Host(std::string("c/DIR/") + name).c_str(), R_OK) == 0;
    int month = 0, day = 0, year = 0;
    const std::uint64_t before = sys::Calls();
    FileDate(path, month, day, year);
    if (decided) {
      EXPECT_EQ(sys::Calls() - before, M.dos.notices.Ok() && !M.dos.noticesSignalled ? 2u : 1u);
    }
    EXPECT_EQ(month != -1, hostSays);
    EXPECT_EQ(FileExists(path) != 0, hostSays);
  }
}

}  // namespace
}  // namespace corvane
