// The main window end to end, through the headless runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/headless.h"

namespace corvane {
namespace {

using testing::Lines;
using testing::ReadText;
using testing::RunHeadless;
using testing::TempFolder;

// The text dump holds one entry per screen row, counted from 0, so row r is lines[r - 1]: Back up
// on row 8 is lines[7] and Quit on row 23 is lines[22].
TEST(MainWindowHeadless, TitleBoxAndButtons) {
  TempFolder dir;
  auto run = RunHeadless(dir, "text $DIR/main.txt\nstatus $DIR/status.txt\nkey Esc\n");
  ASSERT_EQ(run.status, 0) << run.message;
  auto lines = Lines(ReadText(dir / "main.txt"));
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[1], std::string(34, ' ') + "╔═════════╗");
  EXPECT_EQ(lines[2], std::string(34, ' ') + "║ Corvane ║");
  EXPECT_EQ(lines[3], std::string(34, ' ') + "╚═════════╝");
  EXPECT_THAT(lines[7], ::testing::HasSubstr("Back up"));
  EXPECT_THAT(lines[16], ::testing::HasSubstr("Remove Filter"));
  EXPECT_THAT(lines[22], ::testing::HasSubstr("Quit"));
  EXPECT_THAT(ReadText(dir / "status.txt"), ::testing::HasSubstr("pointer=visible"));
}

// With no filters, Alt+F shows the three-line box; keys other than the Ok keys leave it
// as it is, and closing it brings back the main window exactly.
TEST(MainWindowHeadless, RemoveFilterWithNoFiltersShowsTheBox) {
  for (const std::string& close :
       {std::string("key Enter"), std::string("key O"), std::string("key o"),
        std::string("key Alt+O"), std::string("click 312 295")}) {
    SCOPED_TRACE(close);
    TempFolder dir;
    // The order of the steps carries the test. Esc and Alt+Q would quit if the main window got
    // them, and 200,295 lies in the box but beside Ok, so still.png must show the box unchanged.
    // The last Esc comes once the box is gone and ends the program.
    auto run = RunHeadless(dir,
                           "shot $DIR/main.png\n"
                           "key Alt+F\n"
                           "text $DIR/box.txt\n"
                           "shot $DIR/box.png\n"
                           "key Esc\nkey N\nkey Alt+Q\nkey Down\nclick 200 295\n"
                           "shot $DIR/still.png\n" +
                               close +
                               "\n"
                               "shot $DIR/after.png\n"
                               "key Esc\n");
    ASSERT_EQ(run.status, 0) << run.message;
    auto lines = Lines(ReadText(dir / "box.txt"));
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[13].substr(30), "There are currently");
    EXPECT_EQ(lines[14].substr(21), "0 subdirectories in the filter list.");
    EXPECT_EQ(lines[15].substr(29), "No filters to remove.");
    EXPECT_THAT(lines[18], ::testing::HasSubstr("Ok"));
    const std::string box = ReadText(dir / "box.png");
    EXPECT_FALSE(box.empty());
    EXPECT_EQ(ReadText(dir / "still.png"), box);
    // Without this difference, the equality below would also hold if the box had not been drawn.
    EXPECT_NE(ReadText(dir / "main.png"), box);
    EXPECT_EQ(ReadText(dir / "after.png"), ReadText(dir / "main.png"));
  }
}

}  // namespace
}  // namespace corvane
