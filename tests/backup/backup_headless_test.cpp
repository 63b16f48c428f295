// Whole-program runs of the backup's set-up, scan and search.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/headless.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;

// C: holds one file, far older than the clock's today, so the search ends in the
// "No files" box.
struct BackupRun : ::testing::Test {
  TempFolder dir;
  BackupRun() {
    std::filesystem::create_directories(dir / "C" / "DOS");
    std::ofstream(dir / "C" / "DOS" / "OLD.TXT") << "old";
    std::filesystem::last_write_time(
        dir / "C" / "DOS" / "OLD.TXT",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  }
  // Opens the backup dialog and plays the keys, which must save screen.txt themselves because its
  // text is the result. The clock is set before Alt+B, as the dialog takes its default date from
  // it.
  std::string Run(const std::string& keys) {
    testing::HeadlessRun run = RunHeadless(dir, "clock 2030-01-15 12:00:00\nkey Alt+B\n" + keys);
    // A fatal assertion cannot be used in a function that returns a value, so a failed run is
    // noted and the file is read anyway.
    EXPECT_EQ(run.status, 0) << run.message;
    return ReadText(dir / "screen.txt");
  }
};

TEST_F(BackupRun, EnterOnTheDefaultsSearchesAndTotals) {
  // The first Enter accepts the dialog and the second closes the "No files" box, so the two texts
  // show the screen before and after that box.
  std::string screen = Run("key Enter\ntext $DIR/screen.txt\nkey Enter\ntext $DIR/after.txt\n");
  EXPECT_THAT(screen, HasSubstr("Press Esc to stop."));
  EXPECT_THAT(screen, HasSubstr("Building directory tree."));
  EXPECT_THAT(screen, HasSubstr("Searching for files (Maximum 2792868)."));
  EXPECT_THAT(screen,
              HasSubstr("\n                    0 files found totaling          0 bytes.\n"));
  EXPECT_THAT(screen, HasSubstr("No files were found that"));
  EXPECT_THAT(screen, HasSubstr("met the search parameters."));
  EXPECT_THAT(ReadText(dir / "after.txt"), HasSubstr("Back up"));  // the main window again
  EXPECT_TRUE(std::filesystem::is_empty(dir / "A" / "DISK01"));    // no junk left
}

TEST_F(BackupRun, DriveAloneIsNoDirectory) {
  // Backspace shortens the default "C:\" to "C:", which is not accepted as a starting directory.
  std::string screen = Run("key Backspace\nkey Enter\ntext $DIR/screen.txt\nkey Enter\nkey Esc\n");
  EXPECT_THAT(screen, HasSubstr("Directory C: does not exit."));
}

TEST_F(BackupRun, MissingDestinationIsCreatedWithoutJunk) {
  // Three Tabs lead from field 1 to the destination, and three Backspaces clear its "A:\". The y
  // agrees to create the directory, and the last Enter closes the box that ends the search.
  std::string screen = Run(
      "key Tab\nkey Tab\nkey Tab\nkey Backspace\nkey Backspace\nkey Backspace\ntype a:\\backup\n"
      "key Enter\ntext $DIR/screen.txt\nkey y\nkey Enter\n");
  EXPECT_THAT(screen, HasSubstr("Destination directory does not exist. Create it"));
  // This must be an ASSERT, because is_empty throws if the directory is missing. The path typed in
  // lower case is expected as BACKUP.
  ASSERT_TRUE(std::filesystem::is_directory(dir / "A" / "DISK01" / "BACKUP"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "A" / "DISK01" / "BACKUP"));
}

TEST_F(BackupRun, SmallMemoryBudgetLimitsTheList) {
  // Forty files exceed the limit of 37 that the small budget gives. They are written now and the
  // run leaves the clock alone, so they match the default date.
  for (int i = 0; i < 40; ++i)
    std::ofstream(dir / "C" / ("F" + std::to_string(i) + ".TXT")) << "new";
  testing::HeadlessRun run =
      RunHeadless(dir, "key Alt+B\nkey Enter\ntext $DIR/screen.txt\nkey n\n", {"--memory", "79"});
  EXPECT_EQ(run.status, 0) << run.message;
  std::string screen = ReadText(dir / "screen.txt");
  EXPECT_THAT(screen, HasSubstr("Searching for files (Maximum 36)."));
  EXPECT_THAT(screen, HasSubstr("File limit of 37 reached. Save these files?"));
}

TEST_F(BackupRun, EscReturnsToTheMainWindow) {
  std::string screen = Run("key Esc\ntext $DIR/screen.txt\n");
  // The comparison respects case, so the "back up" in the dialog's title cannot satisfy this
  // check.
  EXPECT_THAT(screen, HasSubstr("Back up"));
  EXPECT_THAT(screen, ::testing::Not(HasSubstr("Preparing to back up files")));
}

}  // namespace
}  // namespace corvane
