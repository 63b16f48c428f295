#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "dos/drives.h"
#include "dos/host_calls.h"
#include "restore/restore.h"
#include "restore/restore_fixture.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::LocalTime;
using testing::RestoreTest;

class RestoreOneFileTest : public RestoreTest {
 protected:
  // The screen while the message box that `step` shows is up (Enter closes it).
  std::string MessageOf(const std::function<void()>& step) {
    std::string message;
    host.Then([&] { message = testing::ScreenText(); });
    host.Key(kEnter);
    step();
    return message;
  }
};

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

// The host call that first names JOHN.TXT, counted from the start of the watching.
std::uint64_t watchStart = 0, johnCall = 0;
void NoteJohn(int, const char* path, int) {
  if (johnCall == 0 && std::strcmp(path, "JOHN.TXT") == 0) johnCall = sys::Calls() - watchStart;
}

// A newer target whose status cannot be read for its date (the call refused once) may
// still be newer: the user is asked, and No keeps it.
TEST_F(RestoreOneFileTest, ATargetWhoseDateCannotBeReadIsAskedAbout) {
  WriteStored("F0000001.CVN", "backup", kStoredTime);
  UseList({{"C:\\LETTERS\\JOHN.TXT", "F0000001.CVN"}});
  const std::time_t newer = LocalTime(1997, 2, 1);
  // Once before, so that each restore below makes the calls of the one before it.
  WriteOnC("LETTERS/JOHN.TXT", "existing", newer);
  host.Key("n");
  RestoreOneFile(1);
  for (int error : {EACCES, EMFILE, ENOMEM, EINTR}) {
    SCOPED_TRACE(std::strerror(error));
    // Its search reads the folder; the first call that names the file reads its date.
    WriteOnC("LETTERS/JOHN.TXT", "existing", newer);
    host.Key("n");
    johnCall = 0;
    watchStart = sys::Calls();
    sys::WatchPaths(NoteJohn);
    RestoreOneFile(1);
    sys::WatchPaths(nullptr);
    ASSERT_GT(johnCall, 0u);
    WriteOnC("LETTERS/JOHN.TXT", "existing", newer);
    std::string question;
    host.Then([&] { question = testing::ScreenText(); });
    host.Key("n");
    sys::FailCall(johnCall, error);
    RestoreOneFile(1);
    const bool struck = sys::FaultStruck();
    sys::FailCall(0, 0);
    EXPECT_TRUE(struck);
    ASSERT_NE(question.find("Existing JOHN.TXT is newer"), std::string::npos) << question;
    EXPECT_EQ(Contents("c/LETTERS/JOHN.TXT"), "existing");
    EXPECT_EQ(TimeOf("c/LETTERS/JOHN.TXT"), newer);
  }
}

// A record whose stored copy is missing is told, asks nothing, and makes no directory.
TEST_F(RestoreOneFileTest, AMissingStoredCopyIsToldAndChangesNothing) {
  WriteOnC("X.TXT", "existing", kStoredTime);
  for (const char* target : {"C:\\X.TXT", "C:\\NEW\\DEEP\\X.TXT"}) {
    SCOPED_TRACE(target);
    UseList({{target, "GONE.TXT"}});
    const std::string message = MessageOf([] { RestoreOneFile(1); });
    EXPECT_NE(message.find("Its copy is not on the backup disk."), std::string::npos) << message;
    EXPECT_EQ(Contents("c/X.TXT"), "existing");
    EXPECT_EQ(Names("c"), std::vector<std::string>{"X.TXT"});
  }
}

// B: holds 354 clusters of 1 KB: an existing 200 KB file leaves no room for a 400 KB
// copy even in its place. The user is told, and the existing file stays as it was.
TEST_F(RestoreOneFileTest, ACopyThatFitsNowhereIsToldAndLeavesTheExistingFile) {
  const std::string existing(200 * 1024, 'e');
  MakeFileWith("b/DISK01/BIG.DAT", existing);
  SetTime("b/DISK01/BIG.DAT", LocalTime(1990, 1, 1));
  WriteStored("BIG.DAT", std::string(400 * 1024, 's'), kStoredTime);
  UseList({{"B:\\BIG.DAT", "BIG.DAT"}});
  const std::string message = MessageOf([] { RestoreOneFile(1); });
  EXPECT_NE(message.find("not enough room"), std::string::npos) << message;
  EXPECT_TRUE(Contents("b/DISK01/BIG.DAT") == existing);
  EXPECT_EQ(Names("b/DISK01"), std::vector<std::string>{"BIG.DAT"});
}

// A 250 KB copy fits on B: only in the place of the existing 200 KB file: the user is
// asked; No keeps the old file, Yes copies in place.
TEST_F(RestoreOneFileTest, RoomOnlyInPlaceAsksBeforeReplacingInPlace) {
  const std::string existing(200 * 1024, 'e');
  const std::string stored(250 * 1024, 's');
  WriteStored("BIG.DAT", stored, kStoredTime);
  UseList({{"B:\\BIG.DAT", "BIG.DAT"}});
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    MakeFileWith("b/DISK01/BIG.DAT", existing);
    SetTime("b/DISK01/BIG.DAT", LocalTime(1990, 1, 1));
    std::string question;
    host.Then([&] { question = testing::ScreenText(); });
    host.Key(answer);
    RestoreOneFile(1);
    EXPECT_NE(question.find("Not enough room to keep the old copy while restoring."),
              std::string::npos)
        << question;
    EXPECT_NE(question.find("B:\\BIG.DAT"), std::string::npos) << question;
    EXPECT_NE(question.find("Replace it in place?"), std::string::npos) << question;
    const bool replaced = *answer == 'y';
    EXPECT_TRUE(Contents("b/DISK01/BIG.DAT") == (replaced ? stored : existing));
    EXPECT_EQ(TimeOf("b/DISK01/BIG.DAT"), replaced ? kStoredTime : LocalTime(1990, 1, 1));
    EXPECT_EQ(Names("b/DISK01"), std::vector<std::string>{"BIG.DAT"});
  }
}

// A full root: a new file has no entry and is told; an existing one is replaced through
// a scratch file with no name, or, where scratch files need a name, asked about.
TEST_F(RestoreOneFileTest, AFullRootTellsOfANewFileAndAsksWhereTheScratchFileNeedsAnEntry) {
  for (int i = 0; i < 111; ++i) MakeFile("b/DISK01/F" + std::to_string(i) + ".DAT", 1);
  MakeFileWith("b/DISK01/OLD.DAT", "old");
  SetTime("b/DISK01/OLD.DAT", LocalTime(1990, 1, 1));
  WriteStored("OLD.DAT", "stored", kStoredTime);
  UseList({{"B:\\NEW.DAT", "OLD.DAT"}, {"B:\\OLD.DAT", "OLD.DAT"}});
  const std::string message = MessageOf([] { RestoreOneFile(1); });
  EXPECT_NE(message.find("not enough room"), std::string::npos) << message;
  EXPECT_FALSE(HostExists("b/DISK01/NEW.DAT"));
  RestoreOneFile(2);
  EXPECT_EQ(Contents("b/DISK01/OLD.DAT"), "stored");

  MakeFileWith("b/DISK01/OLD.DAT", "old");
  SetTime("b/DISK01/OLD.DAT", LocalTime(1990, 1, 1));
  FindDrive('B')->namelessScratch = false;
  std::string question;
  host.Then([&] { question = testing::ScreenText(); });
  host.Key("n");
  RestoreOneFile(2);
  EXPECT_NE(question.find("Replace it in place?"), std::string::npos) << question;
  EXPECT_EQ(Contents("b/DISK01/OLD.DAT"), "old");
  EXPECT_EQ(Names("b/DISK01").size(), 112u);
}

TEST_F(RestoreOneFileTest, TheReplacedFileKeepsItsPermissionBits) {
  WriteOnC("BIN/run.sh", "old", LocalTime(1990, 1, 1));
  std::filesystem::permissions(Host("c/BIN/run.sh"), std::filesystem::perms(0750));
  WriteStored("RUN.SH", "#!/bin/sh\n", kStoredTime);
  UseList({{"C:\\BIN\\RUN.SH", "RUN.SH"}});
  RestoreOneFile(1);
  EXPECT_EQ(Contents("c/BIN/run.sh"), "#!/bin/sh\n");
  EXPECT_EQ(std::filesystem::status(Host("c/BIN/run.sh")).permissions(),
            std::filesystem::perms(0750));
  EXPECT_EQ(Names("c/BIN"), std::vector<std::string>{"run.sh"});
}

// The disk-not-ready box names the drive that failed, the target's, not the backup's.
TEST_F(RestoreOneFileTest, WriteProtectedTargetIsLeftAsItWas) {
  WriteOnC("X.TXT", "existing", LocalTime(1990, 1, 1));
  Mount({{'E', "c", true, false, 1440}, {'A', "a", false, true, 1440}});
  WriteStored("X.TXT", "backup", kStoredTime);
  UseList({{"E:\\X.TXT", "X.TXT"}});
  std::string box;
  host.Then([&] { box = testing::ScreenText(); });
  host.Key(kEsc);  // the disk-not-ready box
  EXPECT_THROW(RestoreOneFile(1), AbandonOperation);
  EXPECT_NE(box.find("Disk not ready in E."), std::string::npos) << box;
  EXPECT_EQ(S.TargetDrive, "A");  // the restore's own steps name the backup's drive
  EXPECT_EQ(Contents("c/X.TXT"), "existing");
  EXPECT_EQ(Names("c"), std::vector<std::string>{"X.TXT"});
}

TEST_F(RestoreOneFileTest, ReadOnlyTargetIsLeftAsItWasAndTold) {
  WriteOnC("X.TXT", "existing", LocalTime(1990, 1, 1));
  std::filesystem::permissions(Host("c/X.TXT"), std::filesystem::perms::owner_read);
  WriteStored("X.TXT", "backup", kStoredTime);
  UseList({{"C:\\X.TXT", "X.TXT"}});
  const std::string message = MessageOf([] { RestoreOneFile(1); });
  EXPECT_NE(message.find("It could not be written."), std::string::npos) << message;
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
