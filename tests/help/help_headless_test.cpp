// Help from the main window, in whole-program runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/headless.h"

namespace corvane::testing {
namespace {

// The window line on text row `row`: its 59 cells from column 10, trailing blanks
// removed.
std::string WindowLine(const std::vector<std::string>& screen, int row) {
  // Rows count from 1. A row that the dump lacks gives an empty string, so a short dump fails a
  // comparison instead of reading past the end.
  std::string line = screen.size() >= std::size_t(row) ? screen[row - 1] : "";
  // Column 10 is index 9. The length test comes first because substr throws when its start lies
  // beyond the end of the string.
  line = line.size() > 9 ? line.substr(9, 59) : "";
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

TEST(HelpHeadless, F1ShowsScrollsPrintsAndClosesWithoutRedraw) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "C");
  {
    // The inner scope closes the stream, so the whole document is on disk before the program runs.
    std::ofstream doc(dir / "C" / "CRVN.DOC", std::ios::binary);
    for (int i = 1; i <= 100; ++i) doc << "Line " << i << "\r\n";
  }
  HeadlessRun run = RunHeadless(dir,
                                "shot $DIR/before.png\n"
                                "key F1\n"
                                "text $DIR/top.txt\n"
                                "key End\n"
                                "text $DIR/end.txt\n"
                                "key p\n"
                                "text $DIR/printed.txt\n"
                                "key Esc\n"
                                "shot $DIR/after.png\n",
                                {"--printer", "$DIR/printer.out"});
  // Stops here on failure, as the files read below are written by the run.
  ASSERT_EQ(run.status, 0) << run.message;

  std::vector<std::string> top = Lines(ReadText(dir / "top.txt"));
  std::vector<std::string> end = Lines(ReadText(dir / "end.txt"));
  for (int row = 4; row <= 19; ++row) {
    EXPECT_EQ(WindowLine(top, row), "Line " + std::to_string(row - 3));
    EXPECT_EQ(WindowLine(end, row), "Line " + std::to_string(row + 81));
  }
  // Printing must neither scroll the window nor leave anything on it.
  EXPECT_EQ(ReadText(dir / "printed.txt"), ReadText(dir / "end.txt"));

  std::string expected;
  for (int i = 1; i <= 100; ++i) {
    std::string line = "Line " + std::to_string(i);
    line.resize(59, ' ');
    expected += line + "\r\n";
  }
  expected += std::string(59, '\0') + "\r\n\f\r\n";
  EXPECT_EQ(ReadText(dir / "printer.out"), expected);
  // The images are compared byte for byte, so closing the viewer has to restore every pixel it
  // covered.
  EXPECT_EQ(ReadText(dir / "after.png"), ReadText(dir / "before.png"));
}

// A document of numbered lines in C:, line `longLine` (if any) 60 characters long.
void WriteDocument(const TempFolder& dir, int lines, int longLine = 0) {
  std::filesystem::create_directories(dir / "C");
  std::ofstream doc(dir / "C" / "CRVN.DOC", std::ios::binary);
  // Lines count from 1, so the default longLine of 0 matches none. The long line ends in a Y at
  // its 60th character, which must not appear in the window.
  for (int i = 1; i <= lines; ++i)
    doc << (i == longLine ? std::string(59, 'x') + "Y" : "Line " + std::to_string(i)) << "\r\n";
}

TEST(HelpHeadless, PagesStepFifteenLinesAndTheTopStaysPut) {
  TempFolder dir;
  WriteDocument(dir, 100, 20);
  HeadlessRun run = RunHeadless(dir,
                                "key F1\n"
                                "key Up\n"
                                "text $DIR/top.txt\n"
                                "key PgDn\n"
                                "text $DIR/page1.txt\n"
                                "key PgDn\n"
                                "text $DIR/page2.txt\n"
                                "key Esc\n");
  ASSERT_EQ(run.status, 0) << run.message;
  std::vector<std::string> top = Lines(ReadText(dir / "top.txt"));
  std::vector<std::string> page1 = Lines(ReadText(dir / "page1.txt"));
  std::vector<std::string> page2 = Lines(ReadText(dir / "page2.txt"));
  // Up was pressed at the top already and must change nothing; otherwise the pages below would
  // start at other lines.
  EXPECT_EQ(WindowLine(top, 4), "Line 1");
  EXPECT_EQ(WindowLine(page1, 4), "Line 16");
  EXPECT_EQ(WindowLine(page1, 8), std::string(59, 'x'));  // line 20, cut to 59
  EXPECT_EQ(WindowLine(page2, 4), "Line 31");
  // The second page starts at 16 + 15 = 31, and its last row shows 31 + 15 = 46.
  EXPECT_EQ(WindowLine(page2, 19), "Line 46");
}

TEST(HelpHeadless, FifteenLineDocumentDoesNotMove) {
  TempFolder dir;
  WriteDocument(dir, 15);
  HeadlessRun run = RunHeadless(dir,
                                "key F1\n"
                                "shot $DIR/open.png\n"
                                "key End\nkey PgDn\nkey Down\n"
                                "shot $DIR/moved.png\n"
                                "text $DIR/moved.txt\n"
                                "key Esc\n");
  ASSERT_EQ(run.status, 0) << run.message;
  // One image after all three keys is enough only because none of them may move the text: End,
  // PgDn and Down have no key between them that goes back up.
  EXPECT_EQ(ReadText(dir / "moved.png"), ReadText(dir / "open.png"));
  std::vector<std::string> shown = Lines(ReadText(dir / "moved.txt"));
  for (int row = 4; row <= 18; ++row)
    EXPECT_EQ(WindowLine(shown, row), "Line " + std::to_string(row - 3));
  // The 15 lines end on row 18, so the last row of the window is left blank.
  EXPECT_EQ(WindowLine(shown, 19), "");
}

// Help opens by F1, Alt+H or a click on its button (pixels (243, 299)-(389, 322)) and
// closes by Esc, Enter, O, o, Alt+O or a click on Ok ((187, 331)-(253, 354)), leaving
// the main window as it was.
TEST(HelpHeadless, EveryWayOfOpeningAndClosingLeavesTheMainWindowAsItWas) {
  const char* const opens[] = {"key F1", "key Alt+H", "click 316 310"};
  const char* const closes[] = {"key Esc", "key Enter", "key O",
                                "key o",   "key Alt+O", "click 220 342"};
  // Six runs use each way of closing once and each way of opening twice: i = 4, for example, pairs
  // Alt+H (4 % 3 = 1) with Alt+O.
  for (int i = 0; i < 6; ++i) {
    const std::string open = opens[i % 3], close = closes[i];
    SCOPED_TRACE(open + " / " + close);
    TempFolder dir;
    WriteDocument(dir, 100);
    HeadlessRun run =
        RunHeadless(dir, "shot $DIR/before.png\n" + open + "\nkey PgDn\ntext $DIR/open.txt\n" +
                             close + "\nshot $DIR/after.png\nstatus $DIR/status.txt\n");
    ASSERT_EQ(run.status, 0) << run.message;
    // Shows that help did open and took the PgDn. Without this, a run in which nothing opened
    // would also leave the two images equal.
    EXPECT_EQ(WindowLine(Lines(ReadText(dir / "open.txt")), 4), "Line 16");
    EXPECT_EQ(ReadText(dir / "after.png"), ReadText(dir / "before.png"));
    // The images alone are not relied on for the mouse pointer; the status written after closing
    // must report it as visible.
    EXPECT_THAT(ReadText(dir / "status.txt"), ::testing::HasSubstr("pointer=visible"));
  }
}

// A printer that cannot be written: the question, and No leaves the viewer open where
// it was, with nothing printed.
TEST(HelpHeadless, PrinterNotReadyAndNoStopsPrinting) {
  TempFolder dir;
  WriteDocument(dir, 100);
  HeadlessRun run = RunHeadless(dir,
                                "key F1\n"
                                "key PgDn\n"
                                "key P\n"
                                "text $DIR/asked.txt\n"
                                "key N\n"
                                "text $DIR/after.txt\n"
                                "key Esc\n",
                                {"--printer", "$DIR/missing/printer.out"});
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_THAT(ReadText(dir / "asked.txt"), ::testing::HasSubstr("Printer not ready. Retry?"));
  std::vector<std::string> after = Lines(ReadText(dir / "after.txt"));
  // Still the page reached by PgDn before the question, so answering No neither closes the viewer
  // nor returns it to the top.
  EXPECT_EQ(WindowLine(after, 4), "Line 16");
  EXPECT_THAT(ReadText(dir / "after.txt"), ::testing::Not(::testing::HasSubstr("Retry?")));
  // The failed attempt must not create the printer's folder either.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(HelpHeadless, WithoutADocumentHereTheInstalledCopyIsShown) {
  TempFolder dir;
  // No C folder is made here and no document is put in one, so the text shown can only come from
  // this copy.
  std::filesystem::create_directories(dir / "share" / "corvane");
  std::ofstream(dir / "share" / "corvane" / "CRVN.DOC", std::ios::binary) << "Installed\r\n";
  HeadlessRun run = RunHeadless(dir, "key F1\ntext $DIR/help.txt\nkey Esc\n");
  ASSERT_EQ(run.status, 0) << run.message;
  EXPECT_EQ(WindowLine(Lines(ReadText(dir / "help.txt")), 4), "Installed");
}

}  // namespace
}  // namespace corvane::testing
