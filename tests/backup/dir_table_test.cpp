/*
 * Runs BuildDirTable over small directory trees and checks the table it leaves in S, its
 * StageResult and the text on the screen. Parameters sets up the run, and a test may then change
 * single fields of S before the call. Continue comes with a filled table, BackToSetUp with a
 * message box, and EndBackup with Esc. Keys for the fake host are queued before the call, since
 * they are read while it runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup.h"
#include "backup/backup_fixture.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::BackupFixture;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::RowText;
using testing::ScreenText;

// The table counts from 1, so the loop includes S.DirCount itself.
std::vector<std::string> Entries() {
  std::vector<std::string> entries;
  for (int i = 1; i <= S.DirCount; ++i) entries.push_back(S.DirTable(i));
  return entries;
}

struct WalkTest : ::testing::Test, BackupFixture {
  WalkTest() {
    for (const char* d : {"DOS/UTIL", "WINDOWS/SYSTEM", "TEMP/SUB", "TEMPFILE/TEMP", "CRVNTEMP/X",
                          "BACKUP/OLD", "DOS/UTIL/DEEP"})
      Dir(d);
    File("AUTOEXEC.BAT");
  }
};

TEST_F(WalkTest, BreadthFirstInDosOrderWithTheEntryForms) {
  Parameters("C:\\");
  // With the lock-out off, TEMP and TEMPFILE\TEMP are listed, yet CRVNTEMP and the directory below
  // it still stay out.
  S.LockOutTemp = 0;
  ASSERT_EQ(BuildDirTable(), StageResult::Continue);
  // The start is a lone backslash, its children carry a leading backslash and deeper entries do
  // not. Each level is finished before the next begins.
  EXPECT_THAT(Entries(),
              ElementsAreArray({"\\", "\\BACKUP", "\\DOS", "\\TEMP", "\\TEMPFILE", "\\WINDOWS",
                                "BACKUP\\OLD", "DOS\\UTIL", "TEMP\\SUB", "TEMPFILE\\TEMP",
                                "WINDOWS\\SYSTEM", "DOS\\UTIL\\DEEP"}));
  EXPECT_EQ(RowText(1), std::string(30, ' ') + "Press Esc to stop.");
  EXPECT_EQ(RowText(3), std::string(27, ' ') + "Building directory tree.");
}

TEST_F(WalkTest, TempLockOutSkipsTempAndBelowButNeverTheStart) {
  Parameters("C:\\");
  ASSERT_EQ(BuildDirTable(), StageResult::Continue);
  // TEMP is matched as a whole name and not just below the root: TEMPFILE stays, TEMPFILE\TEMP
  // goes.
  EXPECT_THAT(Entries(),
              ElementsAreArray({"\\", "\\BACKUP", "\\DOS", "\\TEMPFILE", "\\WINDOWS", "BACKUP\\OLD",
                                "DOS\\UTIL", "WINDOWS\\SYSTEM", "DOS\\UTIL\\DEEP"}));
  Parameters("C:\\TEMP");
  ASSERT_EQ(BuildDirTable(), StageResult::Continue);
  EXPECT_THAT(Entries(), ElementsAreArray({"TEMP", "TEMP\\SUB"}));
}

TEST_F(WalkTest, DestinationAndFiltersRemoveOnlyTheirOwnDirectory) {
  Parameters("C:\\", "C:\\BACKUP\\");
  S.FilterList(1) = "C:\\WINDOWS";
  S.FilterList(2) = "C:\\DOS\\UTIL";
  S.FilterList(4) = "C:\\TEMPFILE";  // after the first empty entry: not a filter
  ASSERT_EQ(BuildDirTable(), StageResult::Continue);
  // Of the nine entries left by the lock-out, the destination and two filters take three.
  // BACKUP\OLD, WINDOWS\SYSTEM and DOS\UTIL\DEEP outlive their parents, so a removed directory is
  // still searched for others.
  EXPECT_THAT(Entries(), ElementsAreArray({"\\", "\\DOS", "\\TEMPFILE", "BACKUP\\OLD",
                                           "WINDOWS\\SYSTEM", "DOS\\UTIL\\DEEP"}));
  EXPECT_EQ(S.DirTable(S.DirCount + 1), "");
}

TEST_F(WalkTest, WithoutSearchAllOnlyTheStartEvenWhenFiltered) {
  Parameters("C:\\BACKUP", "C:\\BACKUP\\");
  S.SearchAll = 0;
  S.FilterList(1) = "C:\\BACKUP";
  ASSERT_EQ(BuildDirTable(), StageResult::Continue);
  // The start is both the destination and a filter here, yet neither is applied when there is no
  // walk.
  EXPECT_THAT(Entries(), ElementsAreArray({"BACKUP"}));
  EXPECT_EQ(RowText(3), "");
}

TEST_F(WalkTest, NothingLeftAfterTheFiltersGoesBackToSetUp) {
  Parameters("C:\\BACKUP\\OLD", "C:\\BACKUP\\OLD");
  std::string box;
  host.Then([&] { box = ScreenText(); });
  host.Key(kEnter);
  EXPECT_EQ(BuildDirTable(), StageResult::BackToSetUp);
  EXPECT_THAT(box, HasSubstr("No directories were found that were"));
}

TEST_F(WalkTest, EscStopsTheWalk) {
  Parameters("C:\\");
  host.BusyKey("x");  // dropped
  host.BusyKey(kEsc);
  EXPECT_EQ(BuildDirTable(), StageResult::EndBackup);
  // The first poll reads and ignores x, the second reads Esc and ends the walk.
  EXPECT_EQ(host.busyPolls, 2);
}

TEST(DirLimit, TwoThousandDirectoriesPassAndOneMoreIsRefused) {
  // A bare fixture is used because the directories made by WalkTest would add to the count.
  BackupFixture f;
  for (int i = 1; i < kDirLimit; ++i) f.Dir("D" + std::to_string(i));
  f.Parameters("C:\\");
  EXPECT_EQ(BuildDirTable(), StageResult::Continue);
  EXPECT_EQ(S.DirCount, kDirLimit);  // the starting directory and 1999 below it

  f.Dir("D0");
  std::string box;
  f.host.Then([&] { box = ScreenText(); });
  f.host.Key(kEnter);
  EXPECT_EQ(BuildDirTable(), StageResult::BackToSetUp);
  EXPECT_THAT(box, HasSubstr("More than 2000 directories were found."));
  EXPECT_THAT(box, HasSubstr("This exceeds the limit that this program can handle."));
  EXPECT_THAT(box, HasSubstr("Please limit your search by selecting a starting directory."));
}

}  // namespace
}  // namespace corvane
