/*
 * Scripts keys and mouse samples into a fake host, runs the question box on them, and checks the
 * answer returned and the picture drawn. Callbacks queued with Then run while the box is up, so
 * they copy text rows and pixels into locals that are checked after the call returns. The answers
 * are -1 for yes, 0 for no, 1 for cancel and 2 for all.
 */
#include <gtest/gtest.h>

#include "backup/backup.h"
#include "state.h"
#include "support/fake_host.h"
#include "ui/input.h"
#include "ui/msgbox.h"

namespace corvane {
namespace {

using testing::FakeHost;
using testing::Pixels;
using testing::RowText;

TEST(YesNoCancelAllBox, KeysGiveTheFourAnswersAndEnterNone) {
  struct Case {
    std::string key;
    int answer;
  };
  for (const Case& c : std::vector<Case>{{"Y", -1},
                                         {"y", -1},
                                         {AltKey('Y'), -1},
                                         {"n", 0},
                                         {AltKey('N'), 0},
                                         {"c", 1},
                                         {kEsc, 1},
                                         {AltKey('C'), 1},
                                         {"A", 2},
                                         {"a", 2},
                                         {AltKey('A'), 2}}) {
    FakeHost host;
    // Enter and x come first and must be passed over. Three polls in all show that the box read
    // both and ended on the third key.
    host.Key(kEnter);
    host.Key("x");
    host.Key(c.key);
    EXPECT_EQ(YesNoCancelAllBox("Copy C:\\X.TXT", S.MouseFlag), c.answer);
    EXPECT_EQ(host.waitingPolls, 3);
  }
}

TEST(YesNoCancelAllBox, TheBoxIsAtLeast350PixelsWideWithFourButtonsOnRow12) {
  struct Case {
    int length, x1, x2;
  };
  // The edges are centred on x = 320. At 8 pixels a letter, 20 letters need 160, so the minimum of
  // 350 holds (495 - 145); 50 letters need 400 and get a box 450 wide (545 - 95).
  for (const Case& c : std::vector<Case>{{20, 145, 495}, {50, 95, 545}}) {
    FakeHost host;
    std::string prompt(static_cast<std::size_t>(c.length), 'P');
    std::string row10, row12;
    std::uint8_t left = 0, right = 0, outside = 0;
    host.Then([&] {
      row10 = RowText(10);
      row12 = RowText(12);
      left = M.screen.At(c.x1, 124);
      right = M.screen.At(c.x2, 150);
      outside = M.screen.At(c.x1 - 1, 150);
    });
    host.Key("y");
    std::vector<std::uint8_t> before = Pixels();
    YesNoCancelAllBox(prompt, S.MouseFlag);
    EXPECT_EQ(Pixels(), before);  // put back as it was
    // RowText counts from 0: a prompt of 20 starts at index 39 - 10 = 29, one of 50 at 39 - 25 =
    // 14.
    EXPECT_EQ(row10.find(prompt), static_cast<std::size_t>(39 - c.length / 2));
    // Each label inside its 8 cells from columns 21, 31, 41 and 51.
    EXPECT_NE(row12.substr(20, 8).find("Yes"), std::string::npos) << row12;
    EXPECT_NE(row12.substr(30, 8).find("No"), std::string::npos) << row12;
    EXPECT_NE(row12.substr(40, 8).find("Cancel"), std::string::npos) << row12;
    EXPECT_NE(row12.substr(50, 8).find("All"), std::string::npos) << row12;
    EXPECT_EQ(left, 15);  // the panel's light edge
    EXPECT_EQ(right, 8);  // and its dark one
    EXPECT_EQ(outside, before[150 * kScreenWidth + c.x1 - 1]);
  }
}

TEST(YesNoCancelAllBox, AClickOnAllAnswersAll) {
  FakeHost host;
  // Cells are 8 by 16 pixels and counted from 1, so this is (412, 184), inside the All button.
  int x = (51 - 1) * 8 + 12, y = (12 - 1) * 16 + 8;
  host.Then([&] {
    // The button is down for two samples and then up, a whole click.
    host.QueueMouse({x, y, true});
    host.QueueMouse({x, y, true});
    host.QueueMouse({x, y, false});
  });
  EXPECT_EQ(YesNoCancelAllBox("Copy C:\\X.TXT", S.MouseFlag), 2);
}

TEST(YesNoCancelAllBox, WithoutAMouseClicksAreNotNoticed) {
  FakeHost host(0);
  // The button is held over All from the start, so an answer of 2 would mean the mouse was used
  // despite the zero flag.
  host.SetMouse((51 - 1) * 8 + 12, (12 - 1) * 16 + 8, true);
  host.Key("n");
  EXPECT_EQ(YesNoCancelAllBox("Copy C:\\X.TXT", 0), 0);
  EXPECT_EQ(host.mouseReads, 0);
}

TEST(YesNoCancelAllBox, ALongPathStaysOnTheScreen) {
  FakeHost host;
  // The prompt has 115 characters, 920 pixels at 8 each, too wide for one row.
  std::string prompt = "Copy C:\\" + std::string(60, 'D') + "\\" + std::string(40, 'E') + "\\X.TXT";
  const QuestionLayout layout = LayOutQuestion(prompt, 350);  // the toolkit's rule
  ASSERT_GE(layout.x1, 0);
  ASSERT_LE(layout.x2, kScreenWidth - 1);
  std::string shown;
  std::uint8_t leftEdge = 0, rightEdge = 0;
  host.Then([&] {
    // The rows are joined so the checks below need not know which row holds the path's start or
    // its end.
    for (int row = 10; row <= 12; ++row) shown += RowText(row);
    leftEdge = M.screen.At(layout.x1, 130);
    rightEdge = M.screen.At(layout.x2, 130);
  });
  host.Key("y");
  EXPECT_EQ(YesNoCancelAllBox(prompt, S.MouseFlag), -1);
  EXPECT_NE(shown.find("Copy C:\\DDD"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\\X.TXT"), std::string::npos) << shown;
  EXPECT_EQ(leftEdge, 15);
  EXPECT_EQ(rightEdge, 8);
}

}  // namespace
}  // namespace corvane
