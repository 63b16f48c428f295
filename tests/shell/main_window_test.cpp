/*
 * Draws the main window on a fake host, feeds it scripted keys and clicks, and reads the result
 * back from the screen in M and the program state in S. Input has to be queued before MainLoop is
 * called, because the loop uses it up and returns only when the program quits. Checks that must
 * see the screen in between are therefore queued as callbacks among the keys. Each script ends
 * with an input that quits, and the tests then expect the text screen. The hotkey table is tested
 * by itself, with no host.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shell/shell.h"
#include "support/fake_host.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {
namespace {

using testing::CellColours;
using testing::FakeHost;
using testing::RowText;

const std::string kPad(34, ' ');  // the title box starts in column 40 - 11 \ 2 = 35

TEST(MainWindow, TitleBoxOnRowsTwoToFourAndSixButtons) {
  FakeHost host;
  DrawMainWindow();
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(2), kPad + "\xC9" + std::string(9, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(3), kPad + "\xBA Corvane \xBA");
  EXPECT_EQ(RowText(4), kPad + "\xC8" + std::string(9, '\xCD') + "\xBC");
  // Column 37 is the C of the title: the frame is in column 35 and a blank in 36.
  EXPECT_EQ(CellColours(3, 37), std::vector<int>{15});
  EXPECT_EQ(CellColours(2, 35), std::vector<int>{15});

  struct Expect {
    int row;
    const char* label;
    int firstColumn;
    int hotColumn;
  };
  for (Expect e : {Expect{8, "Back up", 37, 37}, Expect{11, "Restore", 37, 37},
                   Expect{14, "Add Filter", 35, 35}, Expect{17, "Remove Filter", 34, 41},
                   Expect{20, "Help", 38, 38}, Expect{23, "Quit", 38, 38}}) {
    std::string label = e.label;
    EXPECT_EQ(RowText(e.row).substr(e.firstColumn - 1, label.size()), label);
    EXPECT_EQ(CellColours(e.row, e.hotColumn), std::vector<int>{15}) << label;
    EXPECT_EQ(CellColours(e.row, e.firstColumn + 1), std::vector<int>{7}) << label;
    ButtonRect r = ButtonRectangle(32, e.row, 17);
    EXPECT_EQ(M.screen.At(r.x1, r.y1), 8);
    EXPECT_EQ(M.screen.At(r.x2, r.y2), 8);
    EXPECT_EQ(M.screen.At(r.x1 + 1, r.y1 + 1), 15);
    EXPECT_EQ(M.screen.At(r.x2 - 1, r.y2 - 1), 8);
  }
  ASSERT_EQ(S.MainButtons.size(), 6u);
  // The list is in screen order from 0, while menu choices count from 1: Remove Filter is index 3
  // here and choice 4 in MainMenuChoice.
  EXPECT_EQ(S.MainButtons[3].row, 17);
  EXPECT_EQ(S.MainButtons[3].width, 17);
  EXPECT_EQ(M.screen.pointerLevel, 0);
  // Background grey, labels black.
  EXPECT_EQ(M.screen.palette[0], (Rgb{40, 40, 40}));
  // Entry 7 is changed for this window, so the 7 that CellColours gives for a label means black
  // here.
  EXPECT_EQ(M.screen.palette[7], (Rgb{0, 0, 0}));
}

TEST(MainMenuChoice, HotkeysWinOverAClickAndOtherKeysLeaveIt) {
  struct Case {
    std::string key;
    // Number of the button clicked, from 1 at the top; 0 when no button was hit. A key that is no
    // hotkey hands this number on as the choice, so "x" with 3 gives 3, while F1 with 6 gives 5.
    int clicked;
    int choice;
  };
  for (const Case& c : std::vector<Case>{{AltKey('B'), 0, 1},
                                         {AltKey('R'), 0, 2},
                                         {AltKey('A'), 0, 3},
                                         {AltKey('F'), 0, 4},
                                         {AltKey('H'), 0, 5},
                                         {kF1, 0, 5},
                                         {AltKey('Q'), 0, 6},
                                         {kEsc, 0, 6},
                                         {AltKey('Q'), 2, 6},
                                         {kF1, 6, 5},
                                         {"q", 0, 0},
                                         {"b", 0, 0},
                                         {kEnter, 0, 0},
                                         {FunctionKey(2), 0, 0},
                                         {AltKey('X'), 0, 0},
                                         {"x", 3, 3},
                                         {"", 6, 6},
                                         {"", 0, 0}})
    EXPECT_EQ(MainMenuChoice(c.key, c.clicked), c.choice)
        << int(c.key.empty() ? -1 : c.key.back()) << " " << c.clicked;
}

struct QuitBy {
  const char* name;
  // Takes the host as an argument because the host is made inside the test, after the parameter.
  std::function<void(FakeHost&)> input;
};

class MainLoopQuit : public ::testing::TestWithParam<QuitBy> {};

TEST_P(MainLoopQuit, EndsOnTheTextScreen) {
  FakeHost host;
  DrawMainWindow();
  GetParam().input(host);
  MainLoop();
  EXPECT_FALSE(M.screen.graphics);
  EXPECT_EQ(M.screen.palette, DefaultPalette());
  EXPECT_LT(M.screen.pointerLevel, 0);
  QuitProgram();  // a second call changes nothing
  EXPECT_EQ(M.screen.pointerLevel, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MainLoopQuit,
    ::testing::Values(QuitBy{"Esc", [](FakeHost& h) { h.Key(kEsc); }},
                      QuitBy{"AltQ", [](FakeHost& h) { h.Key(AltKey('Q')); }},
                      QuitBy{"ClickOnQuit", [](FakeHost& h) { h.Click(300, 358); }},
                      // The hotkey of the same pass wins over a click on Restore.
                      QuitBy{"HotkeyOverClick",
                             [](FakeHost& h) {
                               // The click is queued as a callback so that it happens just ahead
                               // of Esc. Made directly, it would come before the loop had started.
                               h.Then([&h] { h.Click(300, 166); });
                               h.Key(kEsc);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainLoop, OtherKeysAndClicksBesideTheButtonsDoNothing) {
  FakeHost host;
  DrawMainWindow();
  const auto before = testing::Pixels();
  // Compared along with the pixels, which alone could not tell an untouched window from one
  // changed and then put back.
  const auto version = M.screen.version;
  for (const std::string& key : {std::string("q"), std::string("Q"), kEnter, kTab, FunctionKey(2),
                                 AltKey('X'), kDown, std::string(" ")})
    host.Key(key);
  // x 243 is the left edge of the button, (32 - 1) * 8 - 5, so the outline itself does not count
  // as a hit.
  host.Then([&host] { host.Click(243, 120); });  // on Back up's border
  host.Then([&host] { host.Click(100, 100); });
  // Two more polls let the loop deal with the clicks before the screen is compared.
  host.Key("");
  host.Key("");
  host.Then([&] {
    EXPECT_EQ(M.screen.version, version);
    EXPECT_EQ(testing::Pixels(), before);
  });
  host.Key(kEsc);
  MainLoop();
  EXPECT_FALSE(M.screen.graphics);
}

struct CloseBy {
  const char* name;
  std::function<void(FakeHost&)> input;
};

class RemoveFilterWithNoFilters : public ::testing::TestWithParam<CloseBy> {};

// The box "There are currently" (k = 4, L = 36): x 156..484, y 188..332, its lines on
// rows 14 to 16 and Ok on row 19 (x 291..333, y 283..306).
TEST_P(RemoveFilterWithNoFilters, ShowsTheThreeLineBoxThenTheSameMainWindow) {
  FakeHost host;
  DrawMainWindow();
  const auto mainWindow = testing::Pixels();
  // Declared outside the callbacks, which fill and compare it later, while MainLoop runs.
  std::vector<std::uint8_t> box;
  host.Key(AltKey('F'));
  host.Then([&] {
    box = testing::Pixels();
    EXPECT_EQ(M.screen.At(156, 188), 15);
    EXPECT_EQ(M.screen.At(484, 332), 8);
    // One pixel outside the box the main window must still show. Pixels are stored row by row,
    // hence y * width + x.
    EXPECT_EQ(M.screen.At(155, 188), mainWindow[188 * kScreenWidth + 155]);
    EXPECT_EQ(M.screen.At(485, 332), mainWindow[332 * kScreenWidth + 485]);
    // The length cuts the row off after the text, as RowText also returns cells of the panel's
    // edge.
    EXPECT_EQ(RowText(14).substr(30, 19), "There are currently");
    EXPECT_EQ(RowText(15).substr(21, 36), "0 subdirectories in the filter list.");
    EXPECT_EQ(RowText(16).substr(29, 21), "No filters to remove.");
    EXPECT_EQ(CellColours(15, 22), std::vector<int>{7});
    EXPECT_EQ(RowText(19).substr(38, 2), "Ok");
  });
  // Esc and Alt+Q would quit the main window and Alt+F would open the box anew; while the box is
  // up it must swallow them.
  for (const std::string& key : {kEsc, AltKey('Q'), std::string("N"), kDown, AltKey('F')})
    host.Key(key);
  host.Then([&] { EXPECT_EQ(testing::Pixels(), box); });
  GetParam().input(host);
  host.Key("");
  host.Then([&] { EXPECT_EQ(testing::Pixels(), mainWindow); });
  host.Key(kEsc);
  MainLoop();
  EXPECT_FALSE(M.screen.graphics);
  // Proves that the first callback ran. Had the loop ended earlier, its checks would have been
  // skipped without a failure.
  ASSERT_FALSE(box.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, RemoveFilterWithNoFilters,
                         ::testing::Values(CloseBy{"Enter", [](FakeHost& h) { h.Key(kEnter); }},
                                           CloseBy{"O", [](FakeHost& h) { h.Key("O"); }},
                                           CloseBy{"o", [](FakeHost& h) { h.Key("o"); }},
                                           CloseBy{"AltO", [](FakeHost& h) { h.Key(AltKey('O')); }},
                                           CloseBy{"ClickOnOk",
                                                   [](FakeHost& h) {
                                                     // The box polls the keys once more after the
                                                     // click.
                                                     h.Then([&h] { h.Click(312, 295); });
                                                     h.Key("");
                                                     h.Key("");
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
