/*
 * Checks buttons and check boxes by drawing them on the fake host's screen and reading back
 * pixels, text cells and results. Mouse tests queue held samples and set a released state behind
 * them, so a call that waits for the release gets one when the queue runs dry. How many samples
 * remain shows whether a call waited or read just once. Each test makes its own FakeHost first,
 * which resets the global screen and toolkit state the checks look at.
 */
#include "ui/buttons.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {
namespace {

using testing::CellColours;
using testing::FakeHost;
using testing::RowText;

TEST(DrawButton, RectangleBevelOutlineAndLabel) {
  FakeHost host;
  DrawButton(32, 8, 17, "Back up", 1);
  ButtonRect r = ButtonRectangle(32, 8, 17);
  // The text area is x 248..383 and y 112..127, from (32 - 1) * 8 and (8 - 1) * 16. The button
  // reaches 5 pixels beyond it to the left and above, 6 to the right and 3 below.
  EXPECT_EQ(r.x1, 243);
  EXPECT_EQ(r.y1, 107);
  EXPECT_EQ(r.x2, 389);
  EXPECT_EQ(r.y2, 130);
  // The outline covers the outermost bevel pixels.
  for (int x = r.x1; x <= r.x2; ++x) {
    ASSERT_EQ(M.screen.At(x, r.y1), 8) << x;
    ASSERT_EQ(M.screen.At(x, r.y2), 8) << x;
  }
  for (int y = r.y1; y <= r.y2; ++y) {
    ASSERT_EQ(M.screen.At(r.x1, y), 8) << y;
    ASSERT_EQ(M.screen.At(r.x2, y), 8) << y;
  }
  // Inside the outline the bevel is two pixels thick, white at the top and left and colour 8 at
  // the bottom and right. Three pixels in, the face has colour 0.
  EXPECT_EQ(M.screen.At(r.x1 + 1, r.y1 + 1), 15);
  EXPECT_EQ(M.screen.At(r.x1 + 2, r.y2 - 2), 15);
  EXPECT_EQ(M.screen.At(r.x2 - 1, r.y1 + 1), 15);  // the colours meet on the diagonal
  EXPECT_EQ(M.screen.At(r.x2 - 1, r.y2 - 1), 8);
  EXPECT_EQ(M.screen.At(r.x2 - 2, r.y1 + 3), 8);
  EXPECT_EQ(M.screen.At(r.x1 + 3, r.y1 + 3), 0);
  EXPECT_EQ(M.screen.At(r.x1 - 1, r.y1), 0);  // nothing outside
  // Centred: column 32 + (17 - 7) \ 2 = 37; the hotkey letter white, the rest black.
  EXPECT_EQ(RowText(8).substr(36, 7), "Back up");
  EXPECT_EQ(CellColours(8, 37), std::vector<int>{15});
  // Column 41 is left out because it holds the blank of the label, which has no ink and would give
  // an empty list.
  for (int column : {38, 39, 40, 42, 43})
    EXPECT_EQ(CellColours(8, column), std::vector<int>{7}) << column;
  EXPECT_EQ(M.screen.colour, 7);
}

TEST(DrawButton, HotkeyPositionAndLongLabels) {
  FakeHost host;
  DrawButton(32, 17, 17, "Remove Filter", 8);  // starts at column 34; the F is column 41
  EXPECT_EQ(RowText(17).substr(33, 13), "Remove Filter");
  EXPECT_EQ(CellColours(17, 41), std::vector<int>{15});
  EXPECT_EQ(CellColours(17, 34), std::vector<int>{7});
  // A label wider than its area starts left of the column and is drawn in full.
  DrawButton(30, 12, 4, "Cancel", 0);
  EXPECT_EQ(RowText(12).substr(28, 6), "Cancel");
  EXPECT_EQ(CellColours(12, 29), std::vector<int>{7});  // position 0 marks no letter
  DrawButton(30, 14, 8, "Ok", 9);
  EXPECT_EQ(CellColours(14, 33), std::vector<int>{7});
}

TEST(DrawButton, OffTheScreenStopsNamingTheButton) {
  FakeHost host;
  DrawButton(62, 27, 17, "Fits", 1);  // 62 + 17 = 79 and 27 + 3 = 30 still fit
  // Each case is one step too far in one direction: 63 + 17 = 80 and 28 + 3 = 31.
  for (auto [column, row] : {std::pair{63, 8}, std::pair{32, 28}}) {
    try {
      DrawButton(column, row, 17, "Wide", 1);
      ADD_FAILURE() << column << "," << row;
    } catch (const HostEnd& end) {
      EXPECT_NE(end.status, 0);
      EXPECT_NE(end.message.find("\"Wide\""), std::string::npos) << end.message;
    }
  }
}

// Two buttons side by side; button 1 spans x 67..141, button 2 x 227..301, y 59..82.
const ButtonTable kTwo = {{10, 5, 8, 0}, {30, 5, 8, 0}};

// One mouse gesture and the clicks it should produce; an empty list of clicks means that the
// gesture must be ignored.
struct Drag {
  const char* name;
  std::vector<MouseSample> samples;  // the mouse, one sample per read; then released
  std::vector<int> clicks;           // the non-zero results of the polls
};

class PollButtonsDrag : public ::testing::TestWithParam<Drag> {};

TEST_P(PollButtonsDrag, ReportsOnlyAReleaseOnTheButtonFirstPressed) {
  FakeHost host;
  const Drag& d = GetParam();
  for (const MouseSample& s : d.samples) host.QueueMouse(s);
  // The button is let go where the last sample was, so that position decides whether the gesture
  // counts as a click.
  host.SetMouse(d.samples.back().x, d.samples.back().y, false);
  std::vector<int> clicks;
  do {
    if (int n = PollButtons(kTwo)) clicks.push_back(n);
  } while (host.QueuedMouse() > 0);
  // The loop may stop when the last held sample has been read. This poll then sees the release,
  // which yields a pending click or clears the press state checked below.
  if (int n = PollButtons(kTwo)) clicks.push_back(n);
  EXPECT_EQ(clicks, d.clicks);
  EXPECT_EQ(M.tk.capturedRow, 0);
  EXPECT_EQ(M.tk.outsidePress, 0);
}

constexpr bool kHeld = true;
// At y 70, x 100 is on button 1, 250 on button 2 and 180 between them. A press has to start inside
// the border, so x 67 starts nothing, but after that the border counts as part of the button. x 66
// is the first pixel outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollButtonsDrag,
    ::testing::Values(
        Drag{"ClickOnOne", {{100, 70, kHeld}, {100, 70, kHeld}}, {1}},
        Drag{"RightButtonCounts", {{250, 70, false, kHeld}}, {2}},
        Drag{"PressOutsideDraggedOntoAButton", {{20, 20, kHeld}, {100, 70, kHeld}}, {}},
        Drag{"OneDraggedToTwo", {{100, 70, kHeld}, {250, 70, kHeld}, {250, 70, kHeld}}, {}},
        Drag{"OneToTwoAndBack",
             {{100, 70, kHeld}, {250, 70, kHeld}, {180, 70, kHeld}, {100, 70, kHeld}},
             {1}},
        Drag{"PressOnTheBorderStartsNothing", {{67, 70, kHeld}, {100, 70, kHeld}}, {}},
        Drag{"OncePressedTheBorderIsInside", {{100, 70, kHeld}, {67, 82, kHeld}}, {1}},
        Drag{"ReleasedJustOutside", {{100, 70, kHeld}, {66, 70, kHeld}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows 3 and 4 are the same button and the lower number wins. Rows 1, with width 0, and 2, with -1
// in its last field, are passed over but still counted, so the result is 3 and not 1.
TEST(PollButtons, OverlapGoesToTheLowerRowAndIgnoredRowsNeverReact) {
  FakeHost host;
  const ButtonTable table = {{10, 5, 0, 0}, {10, 5, 8, -1}, {10, 5, 8, 0}, {10, 5, 8, 0}};
  host.QueueMouse({100, 70, kHeld});
  host.SetMouse(100, 70, false);
  EXPECT_EQ(PollButtons(table), 3);
  EXPECT_EQ(PollButtons({{10, 5, 0, 0}, {10, 5, 8, -1}}), 0);
  host.QueueMouse({100, 70, kHeld});
  EXPECT_EQ(PollButtons({{10, 5, 0, 0}, {10, 5, 8, -1}}), 0);
  // A press over nothing but ignored rows is remembered as a press outside the buttons.
  EXPECT_EQ(M.tk.outsidePress, -1);
}

TEST(PollButtons, PressedLookWhileHeldAndTheButtonRestoredAfter) {
  FakeHost host;
  DrawButton(10, 5, 8, "Ok", 1);
  DrawButton(30, 5, 8, "Cancel", 1);
  auto before = testing::Pixels();
  for (int i = 0; i < 4; ++i) host.QueueMouse({100, 70, kHeld});
  host.SetMouse(100, 70, false);
  std::vector<std::uint8_t> held;
  host.onMouseRead = [&] {
    // The hook runs before a sample is taken, so one queued sample means that three held ones have
    // been read and the pressed look is on the screen.
    if (host.QueuedMouse() == 1) held = testing::Pixels();
  };
  EXPECT_EQ(PollButtons(kTwo), 1);
  ASSERT_FALSE(held.empty());
  auto at = [&](int x, int y) { return held[y * kScreenWidth + x]; };
  EXPECT_EQ(at(67, 59), 7);  // sunken top and left in black
  EXPECT_EQ(at(69, 80), 7);
  EXPECT_EQ(at(139, 70), 0);  // the shadow gone
  EXPECT_EQ(at(141, 70), 8);  // the outline's right edge stays
  // The label moved one pixel right and down.
  for (int y = 64; y < 80; ++y)
    for (int x = 87; x < 103; ++x)
      ASSERT_EQ(at(x + 1, y + 1), before[y * kScreenWidth + x]) << x << "," << y;
  // The whole screen is compared, so this also shows that the second button was left alone.
  EXPECT_EQ(testing::Pixels(), before);
  EXPECT_EQ(M.screen.pointerLevel, 0);
}

TEST(PollButtons, NoMouseNeverReacts) {
  FakeHost host(0);
  // The position is on button 1 and the button is held, so only the host's count of 0 mouse
  // buttons can explain the missing reaction.
  host.SetMouse(100, 70, kHeld);
  EXPECT_EQ(PollButtons(kTwo), 0);
}

TEST(CheckBoxes, FrameLabelAndMark) {
  FakeHost host;
  // State -1 is a checked box and 0 an empty one. The second entry, with column 0, is not drawn,
  // and its label is skipped with it.
  CheckBoxTable table = {{10, 5, 6, -1}, {0, 8, 6, -1}, {10, 8, 6, 0}};
  DrawCheckBoxes(table, {"Verify", "Hidden", "Append"});
  for (int x = 74; x <= 92; ++x) ASSERT_EQ(M.screen.At(x, 78), 15);
  for (int y = 78; y <= 96; ++y) ASSERT_EQ(M.screen.At(92, y), 15);
  EXPECT_EQ(M.screen.At(73, 78), 0);
  // The frame's sides run through columns 10 and 12; the mark is in 11, the label from 13.
  EXPECT_EQ(RowText(6).substr(10), "X?Verify");
  EXPECT_EQ(RowText(9).substr(10), " ?Append");
  // The frame's bottom edge at y 96 falls in row 7 and leaves ink up to column 12, so the trimmed
  // row is still long enough for substr(12).
  EXPECT_EQ(RowText(7).substr(12), "");
  EXPECT_EQ(CellColours(6, 13), std::vector<int>{15});
  EXPECT_EQ(M.screen.colour, 15);
}

TEST(CheckBoxes, OnePressTogglesOnceAnywhereInItsArea) {
  FakeHost host;
  CheckBoxTable table = {{10, 5, 6, -1}, {10, 8, 6, 0}};
  // The area: x 74..140, y 78..96 for the first box.
  for (auto [x, y, toggles] : {std::tuple{74, 78, true}, std::tuple{140, 96, true},
                               std::tuple{141, 90, false}, std::tuple{80, 97, false}}) {
    // Every case starts from a checked box, so 0 afterwards means one toggle, while a toggle per
    // sample would come back to -1 after 50.
    table[0].state = -1;
    for (int i = 0; i < 50; ++i) host.QueueMouse({x, y, kHeld});
    ToggleCheckBox(table, S.MouseFlag);
    // A press in the area is followed until the release, which uses up all 50 samples. A press
    // outside it returns after one read and leaves 49.
    EXPECT_EQ(host.QueuedMouse(), toggles ? 0u : 49u);
    host.SetMouse(0, 0, false);
    while (host.QueuedMouse()) ToggleCheckBox(table, S.MouseFlag);
    EXPECT_EQ(table[0].state, toggles ? 0 : -1) << x << "," << y;
    EXPECT_EQ(table[1].state, 0);
  }
  // The last case above did not toggle, so the box starts out checked and the first press clears
  // it.
  for (int expected : {0, -1}) {
    host.QueueMouse({80, 90, kHeld});
    ToggleCheckBox(table, S.MouseFlag);
    EXPECT_EQ(table[0].state, expected);
    // No frame or label was drawn in this test, so the row holds the mark alone, in column 11, or
    // nothing.
    EXPECT_EQ(RowText(6), expected ? std::string(10, ' ') + "X" : "");
  }
  EXPECT_EQ(M.screen.pointerLevel, 0);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Click numbers count from 1, so click 1 picks the first key of the list, and 0 means that no
// button was clicked. A click with a key of its own wins over the polled key.
TEST(ClickedKey, AButtonStandsForItsKeyAndNoClickKeepsTheKeyPolled) {
  const std::string esc = kEsc, enter = kEnter;
  EXPECT_EQ(ClickedKey(0, "x", {enter, esc}), "x");
  EXPECT_EQ(ClickedKey(1, "x", {enter, esc}), enter);
  EXPECT_EQ(ClickedKey(2, "", {enter, esc}), esc);
  EXPECT_EQ(ClickedKey(3, "x", {enter, esc}), "x");  // a button beyond the table
  EXPECT_EQ(ClickedKey(1, "x", {"", esc}), "x");     // a button that stands for no key
}

}  // namespace
}  // namespace corvane
