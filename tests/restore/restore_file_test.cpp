#include <gtest/gtest.h>

#include "restore/restore.h"
#include "restore/restore_fixture.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::LocalTime;
using testing::RestoreTest;

class RestoreOneFileTest : public RestoreTest {};

const std::time_t kStoredTime = LocalTime(1997, 1, 15, 10, 30);

TEST_F(RestoreOneFileTest, CopiesBackWithBytesAndTimeCreatingMissingDirectories) {
  WriteStored("F0000001.CVN", "stored bytes", kStoredTime);
  UseList({{"C:\\A\\B\\F.TXT", "F0000001.CVN"}});
  RestoreOneFile(1);
  EXPECT_EQ(Contents("c/A/B/F.TXT"), "stored bytes");
  EXPECT_EQ(TimeOf("c/A/B/F.TXT"), kStoredTime);
  EXPECT_EQ(Names("c/A"), std::vector<std::string>{"B"});
  EXPECT_EQ(Names("c/A/B"), std::vector<std::string>{"F.TXT"});
  EXPECT_EQ(ArmedHandler(), Handler::None);
  EXPECT_EQ(host.beepCount, 0);
}

TEST_F(RestoreOneFileTest, TrailingBlanksOfThePathAreDropped) {
  WriteStored("JOHN.TXT", "john", kStoredTime);
  UseList({{"C:\\LETTERS\\JOHN.TXT  ", "JOHN.TXT"}});
  RestoreOneFile(1);
  EXPECT_EQ(Contents("c/LETTERS/JOHN.TXT"), "john");
}

// Only the day counts: a target dated a later day is asked about, one of the same day
// (at another hour) or earlier is replaced without a question.
TEST_F(RestoreOneFileTest, NewerTargetIsAskedAboutByDayOnly) {
  struct Case {
    std::time_t target;
    const char* answer;  // nullptr: no question expected
    bool replaced;
  };
  for (const Case& c : std::vector<Case>{{LocalTime(1997, 1, 16, 9), "n", false},
                                         {LocalTime(1997, 1, 16, 9), "y", true},
                                         {LocalTime(1997, 1, 15, 23, 59), nullptr, true},
                                         {LocalTime(1997, 1, 15, 0, 1), nullptr, true},
                                         {LocalTime(1996, 12, 31), nullptr, true}}) {
    WriteStored("JOHN.TXT", "backup", kStoredTime);
    WriteOnC("LETTERS/JOHN.TXT", "existing", c.target);
    UseList({{"C:\\LETTERS\\JOHN.TXT", "JOHN.TXT"}});
    std::string question;
    if (c.answer) {
      host.Then([&] { question = testing::ScreenText(); });
      host.Key(c.answer);
    }
    RestoreOneFile(1);
    if (c.answer) {
      EXPECT_NE(question.find("Existing JOHN.TXT is newer"), std::string::npos) << question;
    }
    EXPECT_EQ(Contents("c/LETTERS/JOHN.TXT"), c.replaced ? "backup" : "existing");
    EXPECT_EQ(TimeOf("c/LETTERS/JOHN.TXT"), c.replaced ? kStoredTime : c.target);
    EXPECT_EQ(Names("c/LETTERS"), std::vector<std::string>{"JOHN.TXT"});
  }
}

TEST_F(RestoreOneFileTest, MissingStoredCopyIsAskedAboutAndChangesNothing) {
  WriteOnC("X.TXT", "existing", kStoredTime);
  UseList({{"C:\\X.TXT", "GONE.TXT"}});
  host.Key("y");
  RestoreOneFile(1);
  EXPECT_EQ(Contents("c/X.TXT"), "existing");
  EXPECT_EQ(Names("c"), std::vector<std::string>{"X.TXT"});
}

// B: holds 354 clusters of 1 KB: an existing 200 KB file leaves no room for a 400 KB
// copy, which must not cost the existing file.
TEST_F(RestoreOneFileTest, CopyThatDoesNotFitLeavesTheExistingFileAsItWas) {
  const std::string existing(200 * 1024, 'e');
  MakeFileWith("b/DISK01/BIG.DAT", existing);
  SetTime("b/DISK01/BIG.DAT", LocalTime(1990, 1, 1));
  WriteStored("BIG.DAT", std::string(400 * 1024, 's'), kStoredTime);
  UseList({{"B:\\BIG.DAT", "BIG.DAT"}});
  RestoreOneFile(1);
  EXPECT_EQ(Contents("b/DISK01/BIG.DAT"), existing);
  EXPECT_EQ(Names("b/DISK01"), std::vector<std::string>{"BIG.DAT"});
}

TEST_F(RestoreOneFileTest, WriteProtectedTargetIsLeftAsItWas) {
  WriteOnC("X.TXT", "existing", LocalTime(1990, 1, 1));
  Mount({{'C', "c", true, false, 1440}, {'A', "a", false, true, 1440}});
  WriteStored("X.TXT", "backup", kStoredTime);
  UseList({{"C:\\X.TXT", "X.TXT"}});
  host.Key(kEsc);  // the disk-not-ready box
  EXPECT_THROW(RestoreOneFile(1), AbandonOperation);
  EXPECT_EQ(Contents("c/X.TXT"), "existing");
  EXPECT_EQ(Names("c"), std::vector<std::string>{"X.TXT"});
}

TEST_F(RestoreOneFileTest, ReadOnlyTargetIsLeftAsItWas) {
  WriteOnC("X.TXT", "existing", LocalTime(1990, 1, 1));
  std::filesystem::permissions(Host("c/X.TXT"), std::filesystem::perms::owner_read);
  WriteStored("X.TXT", "backup", kStoredTime);
  UseList({{"C:\\X.TXT", "X.TXT"}});
  RestoreOneFile(1);
  EXPECT_EQ(Contents("c/X.TXT"), "existing");
  EXPECT_EQ(Names("c"), std::vector<std::string>{"X.TXT"});
}

// Entries that cannot be restored safely are skipped with a message; nothing is written.
TEST_F(RestoreOneFileTest, UnsafeEntriesAreSkippedWithAMessage) {
  MakeFileWith("c/OCCUPIED", "a file where a directory should be");
  WriteStored("OK.TXT", "ok", kStoredTime);
  struct Case {
    CatalogueRecord record;
    std::string shown;  // expected in the message
  };
  for (const Case& c : std::vector<Case>{{{"Q:\\X.TXT", "OK.TXT"}, "Drive Q: does not exist."},
                                         {{"C:\\X.TXT", "..\\..\\OK.TXT"}, "stored name"},
                                         {{"C:\\X.TXT", "A:OK.TXT"}, "stored name"},
                                         {{"C:\\X.TXT", ""}, "stored name"},
                                         {{"C:\\DIR\\", "OK.TXT"}, "file name"},
                                         {{"C:\\OCCUPIED\\X.TXT", "OK.TXT"}, "C:\\OCCUPIED"}}) {
    UseList({c.record});
    std::string message;
    host.Then([&] { message = testing::ScreenText(); });
    host.Key(kEnter);
    RestoreOneFile(1);
    EXPECT_NE(message.find(c.shown), std::string::npos) << message;
    EXPECT_EQ(Names("c"), std::vector<std::string>{"OCCUPIED"}) << c.record.OriginalPath;
  }
}

}  // namespace
}  // namespace corvane
