/*
 * Checks the drawing layer beneath the boxes and fields: panels, text output, saved blocks and the
 * mouse pointer. The tests call one primitive at a time on a FakeHost and look at single pixels,
 * the text position or the pointer level. Text positions are given as row, then column, both from
 * 1, while pixels count from 0.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::FakeHost;

TEST(DrawPanel, BevelColoursMeetOnTheDiagonal) {
  FakeHost host;
  DrawPanel(100, 10, 540, 455);
  EXPECT_EQ(M.screen.At(540, 10), 15);
  EXPECT_EQ(M.screen.At(100, 455), 15);
  EXPECT_EQ(M.screen.At(540, 11), 8);
  EXPECT_EQ(M.screen.At(101, 455), 8);
  EXPECT_EQ(M.screen.At(103, 13), 0);
}

TEST(CenterText, EmptyTextOnlyMovesToTheNextRow) {
  FakeHost host;
  SetTextPosition(5, 17);
  auto before = testing::Pixels();
  CenterText("");
  EXPECT_EQ(testing::Pixels(), before);
  EXPECT_EQ(M.screen.textRow, 6);
  EXPECT_EQ(M.screen.textColumn, 1);
}

// Halving drops the remainder: 40 - 20 / 2 and 40 - 21 / 2 are both 30. Row 3 covers y 32..47, and
// x = 29 * 8 + 3 is a pixel column inside the cell at column 30.
TEST(CenterText, StartColumnIsFortyMinusHalfTheLength) {
  FakeHost host;
  for (int length : {20, 21}) {
    SetTextPosition(3, 1);
    CenterText(std::string(length, 'x'));
    EXPECT_EQ(M.screen.textRow, 4);
    // the first cell written is column 30 in both cases
    bool inked = false;
    for (int y = 32; y < 48; ++y) inked |= M.screen.At(29 * 8 + 3, y) != 0;
    EXPECT_TRUE(inked) << length;
    // Without this the ink of the first text would satisfy the check for the second.
    ClearScreen();
  }
}

TEST(WriteText, GlyphPixelsInTheColourAndTheRestOfTheCellCleared) {
  FakeHost host;
  // Filling the cell with 9 beforehand makes each pixel that WriteText fails to clear count as
  // other.
  FilledBox(0, 0, 7, 15, 9);
  SetTextPosition(1, 1);
  SetColour(15);
  WriteText("A");
  int ink = 0, other = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      auto c = M.screen.At(x, y);
      if (c == 15)
        ++ink;
      else if (c != 0)
        ++other;
    }
  EXPECT_GT(ink, 10);
  EXPECT_EQ(other, 0);
}

TEST(SaveBlock, RestoreBringsBackEveryPixel) {
  FakeHost host;
  DrawPanel(10, 10, 200, 100);
  auto before = testing::Pixels();
  PixelBlock b = SaveBlock(50, 20, 150, 90);
  FilledBox(0, 0, 639, 479, 4);
  // Only the top-left corner is passed, so the size has to come from the block. Both corners given
  // to SaveBlock are included, hence the <= in the loops below.
  RestoreBlock(b, 50, 20);
  for (int y = 20; y <= 90; ++y)
    for (int x = 50; x <= 150; ++x) ASSERT_EQ(M.screen.At(x, y), before[y * 640 + x]);
}

TEST(Pointer, NestedHideNeedsAsManyShows) {
  FakeHost host;
  int count = 0;
  MouseReset(count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(M.screen.pointerLevel, -1);
  MouseShow();
  EXPECT_EQ(M.screen.pointerLevel, 0);
  // The level is capped at 0, so a surplus show cannot be saved up to cancel a later hide. From 0,
  // two hides need two shows before the pointer is back.
  MouseShow();
  EXPECT_EQ(M.screen.pointerLevel, 0);
  MouseHide();
  MouseHide();
  MouseShow();
  EXPECT_LT(M.screen.pointerLevel, 0);
  MouseShow();
  EXPECT_EQ(M.screen.pointerLevel, 0);
}

TEST(Mouse, BothButtonsReadAsMinusTwoAndNoMouseReadsNothing) {
  {
    FakeHost host;
    host.SetMouse(10, 20, true, true);
    int x, y, b;
    ReadMouse(x, y, b);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(x, 10);
  }
  {
    FakeHost host(0);
    host.SetMouse(10, 20, true, false);
    // Starting from 5 proves that zeros are really written when there is no mouse.
    int x = 5, y = 5, b = 5;
    ReadMouse(x, y, b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(b, 0);
    MouseShow();
    EXPECT_EQ(M.screen.pointerLevel, -1);
  }
}

}  // namespace
}  // namespace corvane
