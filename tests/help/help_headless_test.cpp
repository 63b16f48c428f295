// Help from the main window, in whole-program runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless.h"

namespace corvane::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The window line on text row `row`: its 59 cells from column 10, trailing blanks
// removed.
std::string WindowLine(const std::vector<std::string>& screen, int row) {
  std::string line = screen.size() >= std::size_t(row) ? screen[row - 1] : "";
  line = line.size() > 9 ? line.substr(9, 59) : "";
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

TEST(HelpHeadless, F1ShowsScrollsPrintsAndClosesWithoutRedraw) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "C");
  {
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
  ASSERT_EQ(run.status, 0) << run.message;

  std::vector<std::string> top = Lines(ReadText(dir / "top.txt"));
  std::vector<std::string> end = Lines(ReadText(dir / "end.txt"));
  for (int row = 4; row <= 19; ++row) {
    EXPECT_EQ(WindowLine(top, row), "Line " + std::to_string(row - 3));
    EXPECT_EQ(WindowLine(end, row), "Line " + std::to_string(row + 81));
  }
  EXPECT_EQ(ReadText(dir / "printed.txt"), ReadText(dir / "end.txt"));

  std::string expected;
  for (int i = 1; i <= 100; ++i) {
    std::string line = "Line " + std::to_string(i);
    line.resize(59, ' ');
    expected += line + "\r\n";
  }
  expected += std::string(59, '\0') + "\r\n\f\r\n";
  EXPECT_EQ(ReadText(dir / "printer.out"), expected);
  EXPECT_EQ(ReadText(dir / "after.png"), ReadText(dir / "before.png"));
}

}  // namespace
}  // namespace corvane::testing
