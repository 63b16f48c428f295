/*
 * Writes text into the pixel screen and reads it back by recognising the glyph in each 8 by 16
 * cell. The result is 30 strings, one per row, in UTF-8 and without trailing blanks. SetUp gives
 * every test a new graphics screen, since drawing and reading share the global M.
 */
#include "host/text_capture.h"

#include <gtest/gtest.h>

#include "state.h"
#include "ui/screen.h"

namespace corvane {
namespace {

class TextCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    M = Machine{};
    EnterGraphicsMode();
  }
  void Write(int row, int column, int colour, const std::string& text) {
    SetTextPosition(row, column);
    SetColour(colour);
    WriteText(text);
  }
};

TEST_F(TextCapture, ReadsTextInAnyColourAndDropsTrailingBlanks) {
  Write(1, 1, 15, "Hello  ");
  // "Hello" ends in column 5 and "world" starts in column 9, so three blanks stay between them;
  // only those at the end of a row go.
  Write(1, 9, 7, "world");
  Write(30, 76, 14, "edge!");
  std::vector<std::string> lines = ScreenText(M.screen);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "Hello   world");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[29], std::string(75, ' ') + "edge!");
}

TEST_F(TextCapture, CodePage437BecomesUtf8) {
  Write(2, 1, 15, "\xC9\xCD\xBB \x82t\x82 \x01");
  EXPECT_EQ(ScreenText(M.screen)[1], "╔═╗ été ☺");
}

TEST_F(TextCapture, CellsThatHoldNoGlyphReadAsBlanks) {
  Write(3, 1, 15, "ABCD");
  // Row 3 starts at y = 32. The extra pixel gives A's cell a second foreground colour, so it no
  // longer counts as a glyph.
  M.screen.pixels[2 * 16 * kScreenWidth + 0] = 3;         // a stray pixel of another colour
  Line(8, 32 + 5, 15, 32 + 5, 15);                        // a line through B's cell
  FilledBox(24, 32, 31, 47, 9);                           // D's cell filled: a full block
  EXPECT_EQ(ScreenText(M.screen)[2], "  C\xE2\x96\x88");  // "  C█"
  EXPECT_EQ(CellCharacter(M.screen, 3, 3), 'C');
}

TEST_F(TextCapture, WritesThirtyLines) {
  Write(5, 3, 15, "Corvane");
  std::string path = ::testing::TempDir() + "/text_capture_test.txt";
  WriteScreenText(path, M.screen);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  std::remove(path.c_str());
  // Row 5 has 4 empty lines above it and 25 below, 30 in all.
  EXPECT_EQ(text, std::string(4, '\n') + "  Corvane\n" + std::string(25, '\n'));
  EXPECT_THROW(WriteScreenText("/no/such/folder/t.txt", M.screen), std::runtime_error);
}

}  // namespace
}  // namespace corvane
