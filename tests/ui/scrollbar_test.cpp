/*
 * Checks the scroll bar, whose one function works in three modes: 0 draws the bar, 1 follows the
 * mouse and 2 moves the thumb to a given value. Between calls the bar's value lives in a numbered
 * slot, and flags remember whether the current press is a drag or a page step, so most tests draw
 * first and then make a sequence of calls. The value is passed by reference and holds the result
 * afterwards. Pixel checks confirm that the thumb ends up where the value says.
 */
#include "ui/scrollbar.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace corvane {
namespace {

using testing::FakeHost;

// The bar at column 74, row 2, height 17: trough panel (574, 29)-(602, 273), black
// interior (579, 34)-(597, 268), thumb 17 pixels wide from x = 580.
constexpr int kC = 74, kR = 2, kH = 17;

// The thumb's rows: white top-left corner to dark-grey bottom-right, black around.
void ExpectThumb(int top, int bottom) {
  EXPECT_EQ(M.screen.At(580, top), 15) << top;
  EXPECT_EQ(M.screen.At(596, bottom), 8) << bottom;
  EXPECT_EQ(M.screen.At(588, top - 1), top > 34 ? 7 : 0);
  // A thumb whose bottom is at 268 sits on the last interior row, so there is no track below it to
  // check.
  if (bottom < 268) {
    EXPECT_EQ(M.screen.At(588, bottom + 1), 7);
  }
  EXPECT_EQ(M.screen.At(579, top + 4), 7);
  EXPECT_EQ(M.screen.At(597, top + 4), 7);
}

void Draw(int value, int minimum = 0, int maximum = 100, int slot = 1) {
  ScrollBar(kC, kR, kH, minimum, maximum, 0, value, slot, S.MouseFlag);
}

// Plays one turn of the caller's loop with the pointer at x = 588, the middle of the thumb, and
// returns what the bar made of value.
int Follow(FakeHost& host, int y, bool held, int value, int maximum = 100) {
  host.SetMouse(588, y, held);
  ScrollBar(kC, kR, kH, 0, maximum, 1, value, 1, S.MouseFlag);
  return value;
}

// The thumb's top travels from 35 to 259, which is (17 - 3) * 16 = 224 pixels, so value 50 of 100
// lies at 35 + 112 = 147.
TEST(ScrollBar, ThumbGeometryAtTheEndsAndInTheMiddle) {
  for (auto [value, top, bottom] :
       {std::tuple{0, 35, 44}, std::tuple{50, 147, 156}, std::tuple{100, 259, 268}}) {
    FakeHost host;
    Draw(value);
    ExpectThumb(top, bottom);
    EXPECT_EQ(M.screen.At(574, 29), 15);
    EXPECT_EQ(M.screen.At(602, 273), 8);
    EXPECT_EQ(M.screen.At(579, 34), 7);
    EXPECT_EQ(M.screen.At(597, 268), 7);
    EXPECT_EQ(M.screen.At(576, 34), 15);
    EXPECT_EQ(M.screen.At(578, 34), 0);
    EXPECT_EQ(M.tk.scrollSlots[1], value);
    EXPECT_EQ(M.screen.pointerLevel, 0);
  }
}

// Value 1 puts the edges at 35.5 and 44.5, which round to 36 and 44; value 3 puts them at 36.5 and
// 45.5, which round to 36 and 46. The two edges are rounded separately, so the thumb's height
// varies.
TEST(ScrollBar, HalvesRoundToEven) {
  // Height 4 and a range of 32: one value is half a pixel.
  for (auto [value, top, bottom] : {std::tuple{1, 36, 44}, std::tuple{3, 36, 46}}) {
    FakeHost host;
    int v = value;
    ScrollBar(kC, kR, 4, 0, 32, 0, v, 0, S.MouseFlag);
    EXPECT_EQ(M.screen.At(580, top), 15);
    EXPECT_EQ(M.screen.At(580, top - 1), 7);
    EXPECT_EQ(M.screen.At(596, bottom), 8);
    EXPECT_EQ(M.screen.At(596, bottom + 1), 7);
  }
}

// The pointer's value is (y - 35) / 224 of the range: y = 150 gives 51.3, so 51, and y = 267 gives
// 103.6, which is held at 100. Once the drag has begun, the distance from the thumb no longer
// matters. On release the 3 passed in is replaced by the remembered 100.
TEST(ScrollBar, DragFromTheThumbTopToTheBottomGivesTheMaximum) {
  FakeHost host;
  Draw(0);
  int value = Follow(host, 35, true, 0);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(M.tk.thumbDrag);
  value = Follow(host, 150, true, value);
  EXPECT_EQ(value, 51);
  value = Follow(host, 267, true, value);
  EXPECT_EQ(value, 100);
  ExpectThumb(259, 268);
  EXPECT_FALSE(M.tk.pageStep);
  value = Follow(host, 267, false, 3);
  EXPECT_EQ(value, 100);
  EXPECT_FALSE(M.tk.thumbDrag);
}

// y = 42 is on the thumb, but it stands for 7 / 224 * 1000, about 31, far more than one from the
// current 0. The press is judged by that distance in values, so it pages.
TEST(ScrollBar, ALargeRangePagesFromTheThumbsLowerHalf) {
  FakeHost host;
  Draw(0, 0, 1000);
  EXPECT_EQ(Follow(host, 42, true, 0, 1000), 14);
  EXPECT_TRUE(M.tk.pageStep);
}

// Five calls with the button held move the value once, by 14; a call with the button up is needed
// before the next press counts.
TEST(ScrollBar, OnePageStepPerPressUntilReleased) {
  FakeHost host;
  Draw(0);
  int value = 0;
  for (int i = 0; i < 5; ++i) value = Follow(host, 115, true, value);  // 5 rows below
  EXPECT_EQ(value, 14);
  ExpectThumb(66, 75);
  value = Follow(host, 115, false, value);
  EXPECT_EQ(value, 14);
  value = Follow(host, 115, true, value);
  EXPECT_EQ(value, 28);
  value = Follow(host, 20, true, value);  // above the interior: nothing
  EXPECT_EQ(value, 28);
  value = Follow(host, 115, false, value);
  value = Follow(host, 40, true, value);  // above the thumb: back by 14
  EXPECT_EQ(value, 14);
}

TEST(ScrollBar, AThumbArrivingUnderThePointerIsDragged) {
  FakeHost host;
  Draw(0, 0, 20);
  int value = Follow(host, 203, true, 0, 20);  // target 15: pages to 14
  EXPECT_EQ(value, 14);
  value = Follow(host, 203, true, value, 20);  // now within one: dragged
  EXPECT_EQ(value, 15);
}

TEST(ScrollBar, OutsideTheInteriorBandNothingHappens) {
  FakeHost host;
  Draw(40);
  // x 578 and 598 are one pixel outside the interior, but y 34 and 268 are its own first and last
  // rows, which do not react either.
  for (auto [x, y] :
       {std::pair{578, 150}, std::pair{598, 150}, std::pair{588, 34}, std::pair{588, 268}}) {
    host.SetMouse(x, y, true);
    int value = 40;
    ScrollBar(kC, kR, kH, 0, 100, 1, value, 1, S.MouseFlag);
    EXPECT_EQ(value, 40) << x << "," << y;
  }
}

TEST(ScrollBar, ModeOneWithNoButtonGivesTheRememberedValue) {
  FakeHost host;
  Draw(37);
  EXPECT_EQ(Follow(host, 150, false, 80), 37);
}

TEST(ScrollBar, ModeTwoClampsAndDrawsNothingWhenUnchanged) {
  FakeHost host;
  Draw(50);
  int value = 150;
  ScrollBar(kC, kR, kH, 0, 100, 2, value, 1, S.MouseFlag);
  EXPECT_EQ(value, 100);
  ExpectThumb(259, 268);
  // y = 150 lay within the old thumb at 147..156. The repeated call is clamped to the value
  // already in the slot, so the screen version must not change.
  EXPECT_EQ(M.screen.At(588, 150), 7);  // the old thumb is gone
  const auto version = M.screen.version;
  value = 150;
  ScrollBar(kC, kR, kH, 0, 100, 2, value, 1, S.MouseFlag);
  EXPECT_EQ(value, 100);
  EXPECT_EQ(M.screen.version, version);
  value = -5;
  ScrollBar(kC, kR, kH, 0, 100, 2, value, 1, S.MouseFlag);
  EXPECT_EQ(value, 0);
  ExpectThumb(35, 44);
}

TEST(ScrollBar, SlotsAreSeparateAndOnlyElevenExist) {
  FakeHost host;
  Draw(10, 0, 100, 1);
  Draw(90, 0, 100, 10);
  EXPECT_EQ(M.tk.scrollSlots[1], 10);
  EXPECT_EQ(M.tk.scrollSlots[10], 90);
  int value = 0;
  EXPECT_THROW(ScrollBar(kC, kR, kH, 0, 100, 0, value, 11, S.MouseFlag), HostEnd);
  EXPECT_THROW(ScrollBar(kC, kR, kH, 0, 100, 0, value, -1, S.MouseFlag), HostEnd);
}

// The first case has a range of 0 and the second, at height 3, a travel of 0 pixels, so no
// position can be worked out by division. Mode 2 then gives the minimum even for 9 in a range of
// 0..100; value is set to 9 again first so that an earlier result cannot pass the check.
TEST(ScrollBar, OneValueRangeOrShortBarKeepsTheThumbAtTheTop) {
  for (auto [height, minimum, maximum] : {std::tuple{17, 5, 5}, std::tuple{3, 0, 100}}) {
    FakeHost host;
    int value = 5;
    ScrollBar(kC, kR, height, minimum, maximum, 0, value, 2, S.MouseFlag);
    EXPECT_EQ(M.screen.At(580, 35), 15);
    EXPECT_EQ(M.screen.At(596, 44), 8);
    host.SetMouse(588, 40, true);
    value = 9;
    ScrollBar(kC, kR, height, minimum, maximum, 1, value, 2, S.MouseFlag);
    value = 9;
    ScrollBar(kC, kR, height, minimum, maximum, 2, value, 2, S.MouseFlag);
    EXPECT_EQ(value, minimum);
  }
}

}  // namespace
}  // namespace corvane
