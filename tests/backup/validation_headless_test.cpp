// The backup dialog's checks in whole-program runs: what each entry gives, and that
// leaving the dialog touches no disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;

// Keys that replace the text of field 1 (the current one), 3 or 4 of the dialog.
std::string Replace(int field, const std::string& text) {
  std::string keys;
  for (int i = 1; i < field; ++i) keys += "key Tab\n";
  for (int i = 0; i < 12; ++i) keys += "key Backspace\n";
  if (!text.empty()) keys += "type " + text + "\n";
  for (int i = field; i < 5; ++i) keys += "key Tab\n";  // back to field 1
  return keys;
}

struct Case {
  const char* what;
  std::string keys;  // after Alt+B, ending with the key that closes the dialog
  std::vector<std::string> shown;
};

// C:\DOS is empty, so an accepted dialog goes on to the search and its "No files" box.
TEST(BackupValidationHeadless, EachEntryGivesItsMessageOrIsAccepted) {
  const std::string date1 = "Save date is not in correct format.";
  const std::string date2 = "Use MM-DD-YY format, such as 1-15-97.";
  const std::string searched = "No files were found that";
  const std::string dos = Replace(1, "C:\\DOS");
  const Case cases[] = {
      {"trimmed start", Replace(1, " C:\\DOS\\ ") + "key Enter\n", {searched}},
      {"slashes", dos + Replace(3, "1/15/97") + "key Enter\n", {searched}},
      {"one separator", dos + Replace(3, "1-15") + "key Enter\n", {date1, date2}},
      {"month name", dos + Replace(3, "JAN-15-97") + "key Enter\n", {date1, date2}},
      {"empty date", dos + Replace(3, "") + "key Enter\n", {date1, date2}},
      {"five-digit year", dos + Replace(3, "1-1-40000") + "key Enter\n", {date1, date2}},
      {"no colon",
       dos + Replace(4, "BACKUP") + "key Enter\n",
       {"You must specify a destination in format Drive:Path", "Such as A:\\ or C:\\TEMP"}},
      {"invalid name",
       dos + Replace(4, "A:\\A.B.C") + "key Enter\nkey y\n",
       {"Unable to create subdirectory", "A:\\A.B.C",
        "Name is probably an invalid or illegal name."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    std::filesystem::create_directories(dir / "C" / "DOS");
    auto run = RunHeadless(dir, "clock 2030-01-15 12:00:00\nkey Alt+B\n" + c.keys +
                                    "text $DIR/box.txt\nkey Enter\ntext $DIR/after.txt\n");
    ASSERT_EQ(run.status, 0) << run.message;
    const std::string box = ReadText(dir / "box.txt");
    for (const std::string& line : c.shown) EXPECT_THAT(box, HasSubstr(line));
    const std::string after = ReadText(dir / "after.txt");
    if (c.shown.front() == searched) {
      EXPECT_THAT(after, HasSubstr("Remove Filter"));  // the main window again
    } else {
      // The dialog again, with the entries as they were typed.
      EXPECT_THAT(after, HasSubstr("Preparing to back up files"));
      EXPECT_THAT(after, HasSubstr("C:\\DOS"));
    }
  }
}

TEST(BackupValidationHeadless, F5TwiceLeavesTheOptionOn) {
  TempFolder dir;
  auto run = RunHeadless(dir,
                         "key Alt+B\nkey F5\ntext $DIR/off.txt\nkey F5\ntext $DIR/on.txt\n"
                         "key Esc\n");
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_THAT(ReadText(dir / "off.txt"), Not(HasSubstr("X Search all subdirectories (F5)")));
  EXPECT_THAT(ReadText(dir / "on.txt"), HasSubstr("X Search all subdirectories (F5)"));
}

// With no disk in A:, any access to it would bring up the disk-not-ready box and beep.
// Quit is at column 52, row 25, width 8: pixels (403, 379)-(477, 402).
TEST(BackupValidationHeadless, LeavingTheDialogTouchesNoDisk) {
  for (const char* leave : {"key Esc", "key Alt+Q", "click 440 390"}) {
    SCOPED_TRACE(leave);
    TempFolder dir;
    auto run = RunHeadless(dir, std::string("disk A eject\nkey Alt+B\n") + leave +
                                    "\ntext $DIR/after.txt\nstatus $DIR/status.txt\n");
    ASSERT_EQ(run.status, 0) << run.message;
    EXPECT_THAT(ReadText(dir / "after.txt"), HasSubstr("Remove Filter"));
    EXPECT_THAT(ReadText(dir / "after.txt"), Not(HasSubstr("Preparing to back up files")));
    EXPECT_THAT(ReadText(dir / "status.txt"), HasSubstr("beeps=0"));
  }
}

}  // namespace
}  // namespace corvane
