/*
 * Plays whole sessions of RunBackup: a test queues its keys, RunBackup takes them from the fake
 * host, and the test then looks at S, the disk and the captured screens. Waiting keys answer the
 * dialog and the message boxes, while busy keys are read during the work. The order of queueing is
 * therefore the order of the session. Each script ends with Esc or Alt+Q so that RunBackup
 * returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup.h"
#include "backup/backup_fixture.h"
#include "operations.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::BackupFixture;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScreenText;

// Keys that replace the default text of a field (1..4) and make field 1 current again.
void EnterField(testing::FakeHost& host, int field, const std::string& text) {
  // The lengths of the preset texts in field order, such as 3 for *.* and 10 for 01-15-1997. One
  // backspace per character empties the field, so a longer preset needs a new length here.
  static const int kDefaultLength[] = {3, 3, 10, 3};
  for (int i = 1; i < field; ++i) host.Key(kTab);
  for (int i = 0; i < kDefaultLength[field - 1]; ++i) host.Key(kBackspace);
  host.Type(text);
  // Tab wraps from field 4 to field 1: after field 3, two tabs go to 4 and then 1. Field 1 needs
  // none.
  for (int i = field; i <= 4 && field > 1; ++i) host.Key(kTab);
}

// The screen at the next waiting poll, which then gets `key`.
void Look(testing::FakeHost& host, std::string& screen, const std::string& key = kEnter) {
  host.Then([&screen] { screen = ScreenText(); });
  host.Key(key);
}

struct RunBackupTest : ::testing::Test, BackupFixture {
  RunBackupTest() { Dir("DOS"); }
  void Enter(int field, const std::string& text) { EnterField(host, field, text); }
  void Look(std::string& screen, const std::string& key = kEnter) {
    // The member hides the free function of the same name, so the call has to be qualified.
    corvane::Look(host, screen, key);
  }
  std::filesystem::path Disk() const { return dir / "A" / "DISK01"; }
};

TEST_F(RunBackupTest, DefaultsGiveTheParameters) {
  host.Key(kEnter);
  host.BusyKey(kEsc);  // stop in the walk
  RunBackup();
  // The busy Esc ends the run in the walk, after the entries have been converted, so S still holds
  // the parameters.
  EXPECT_EQ(S.SourceDrive, "C:");
  EXPECT_EQ(S.StartDir, "\\");
  EXPECT_EQ(S.FileMask, "*.*");
  EXPECT_EQ(S.SaveSerial, DaySerial(1, 15, 1997));
  EXPECT_EQ(S.Destination, "A:\\");
  EXPECT_EQ(S.DestDrive, "A");
  EXPECT_EQ(S.TargetDrive, "A");
  EXPECT_EQ(S.TargetDir, "A:");
  for (int option : {S.VerifyEach, S.SearchAll, S.LockOutTemp, S.LockOutBak}) EXPECT_EQ(option, -1);
  EXPECT_TRUE(std::filesystem::is_empty(Disk()));  // no junk left
  EXPECT_EQ(ArmedHandler(), Handler::None);
}

TEST_F(RunBackupTest, TheWriteTestLeavesAFileOfTheUsersNamedJunkAsItIs) {
  std::ofstream(Disk() / "JUNK", std::ios::binary) << "the user's own";
  host.Key(kEnter);
  host.BusyKey(kEsc);  // stop in the walk
  RunBackup();
  EXPECT_EQ(testing::ReadText(Disk() / "JUNK"), "the user's own");
  // A single entry shows that the write test left no file of another name behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Disk()), {}), 1);
}

TEST_F(RunBackupTest, EntriesAreTrimmedAndConverted) {
  Enter(1, " C:\\DOS\\ ");
  Enter(3, "1/15/97");
  Enter(4, "a:");
  host.Key(kF5);
  host.Key(kF5);
  host.Key(kF8);
  host.Key(kEnter);
  host.BusyKey(kEsc);
  RunBackup();
  EXPECT_EQ(S.SourceDrive, "C:");
  // The blanks around the start are cut but its closing backslash is kept, while the destination
  // a: gains a capital and a backslash.
  EXPECT_EQ(S.StartDir, "\\DOS\\");
  EXPECT_EQ(S.SaveSerial, 729404);
  EXPECT_EQ(S.Destination, "A:\\");
  EXPECT_EQ(S.TargetDir, "A:");
  // Two presses of F5 bring SearchAll back to -1, which is on; one press of F8 turns LockOutBak
  // off.
  EXPECT_EQ(S.SearchAll, -1);
  EXPECT_EQ(S.LockOutBak, 0);
}

TEST_F(RunBackupTest, StartWithoutADriveSearchesTheCurrentDrive) {
  Enter(1, "\\DOS");
  host.Key(kEnter);
  host.BusyKey(kEsc);
  RunBackup();
  EXPECT_EQ(S.SourceDrive, "");
  EXPECT_EQ(S.StartDir, "\\DOS");
}

struct Rejected {
  int field;
  std::string text;
  std::vector<std::string> message;
};

TEST(RunBackupRejects, EntriesWithTheirMessageAndKeepsThem) {
  const std::string date1 = "Save date is not in correct format.";
  const std::string date2 = "Use MM-DD-YY format, such as 1-15-97.";
  // Blanks around a start directory are cut before it is looked up, but a blank before the
  // destination makes it fail. The year 40000 does not fit in 16 bits.
  const Rejected cases[] = {
      {1, "C:", {"Directory C: does not exit."}},
      {1, " C:\\NOPE\\ ", {"Directory C:\\NOPE\\ does not exit."}},
      {3, "1-15", {date1, date2}},
      {3, "JAN-15-97", {date1, date2}},
      {3, "", {date1, date2}},
      {3, "1-1-40000", {date1, date2}},
      {4,
       "BACKUP",
       {"You must specify a destination in format Drive:Path", "Such as A:\\ or C:\\TEMP"}},
      {4, " A:\\", {"You must specify a destination in format Drive:Path"}},
  };
  for (const Rejected& c : cases) {
    // Each case gets a fixture of its own, so that keys left over from one cannot answer the next.
    BackupFixture f;
    std::string box, again;
    EnterField(f.host, c.field, c.text);
    f.host.Key(kEnter);
    Look(f.host, box);
    Look(f.host, again, kEsc);
    RunBackup();
    EXPECT_THAT(box, HasSubstr("Error!")) << c.text;
    for (const std::string& line : c.message) EXPECT_THAT(box, HasSubstr(line)) << c.text;
    EXPECT_THAT(again, HasSubstr("Preparing to back up files")) << c.text;
    // The entry is expected back as it was typed, save for trailing blanks.
    EXPECT_THAT(again, HasSubstr(c.text.substr(0, c.text.find_last_not_of(' ') + 1))) << c.text;
  }
}

TEST_F(RunBackupTest, MissingDestinationIsCreatedAfterTheQuestion) {
  Enter(4, "A:\\BACKUP");
  std::string no, yes;
  host.Key(kEnter);
  Look(no, "n");  // declined: the dialog again
  // The declined entry is still in its field, so Enter alone brings the question up again.
  host.Key(kEnter);
  Look(yes, "y");
  host.BusyKey(kEsc);
  RunBackup();
  EXPECT_THAT(no, HasSubstr("Destination directory does not exist. Create it"));
  EXPECT_THAT(yes, HasSubstr("Destination directory does not exist. Create it"));
  ASSERT_TRUE(std::filesystem::is_directory(Disk() / "BACKUP"));
  EXPECT_TRUE(std::filesystem::is_empty(Disk() / "BACKUP"));
  EXPECT_EQ(S.Destination, "A:\\BACKUP\\");
  EXPECT_EQ(S.TargetDir, "A:\\BACKUP");
}

TEST_F(RunBackupTest, InvalidDirectoryNameGoesBackToTheDialogWithTheEntries) {
  Enter(1, "C:\\DOS");
  Enter(4, "A:\\A.B.C");
  std::string box, again;
  host.Key(kEnter);
  // The answer y agrees to create the directory; creating it then fails, as a DOS name has at most
  // one dot.
  host.Key("y");
  Look(box);
  Look(again, kEsc);
  RunBackup();
  EXPECT_THAT(box, HasSubstr("Unable to create subdirectory"));
  EXPECT_THAT(box, HasSubstr("A:\\A.B.C"));
  EXPECT_THAT(box, HasSubstr("Name is probably an invalid or illegal name."));
  EXPECT_THAT(again, HasSubstr("C:\\DOS"));
  EXPECT_THAT(again, HasSubstr("A:\\A.B.C"));
  EXPECT_EQ(ArmedHandler(), Handler::None);
}

TEST_F(RunBackupTest, NoDiskInTheDestinationDriveCanBeCancelled) {
  EjectDisk('A');
  std::string box;
  host.Key(kEnter);
  Look(box, kEsc);
  RunBackup();
  EXPECT_THAT(box, HasSubstr("Disk not ready in A."));
  EXPECT_EQ(ArmedHandler(), Handler::None);
}

TEST_F(RunBackupTest, QuitTouchesNoDisk) {
  EjectDisk('A');  // any access to A: would now be a critical error
  for (const std::string& key : {kEsc, AltKey('Q')}) {
    host.Key(key);
    RunBackup();
  }
  // No beep and a Destination that is still empty show that both keys leave before the entries are
  // used.
  EXPECT_EQ(host.beepCount, 0);
  EXPECT_EQ(S.Destination, "");
}

TEST_F(RunBackupTest, BackToSetUpRestoresTheDefaults) {
  Dir("BACKUP");
  Enter(1, "C:\\BACKUP");
  // With the start as its own destination the walk drops its only directory and returns
  // BackToSetUp. Unlike a rejected entry, which stays in the dialog, this brings the presets back.
  Enter(4, "C:\\BACKUP");
  std::string box, again;
  host.Key(kEnter);
  Look(box);
  Look(again, kEsc);
  RunBackup();
  EXPECT_THAT(box, HasSubstr("No directories were found that were"));
  EXPECT_THAT(again, HasSubstr("Preparing to back up files"));
  EXPECT_THAT(again, Not(HasSubstr("BACKUP")));
  EXPECT_THAT(again, HasSubstr("01-15-1997"));
}

}  // namespace
}  // namespace corvane
