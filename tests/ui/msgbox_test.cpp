/*
 * Checks the message boxes, which block until they are answered, and the text wrapping they rely
 * on. Because a box returns only after an answer, a test queues its input and its checks on the
 * FakeHost first and then opens the box; functions queued with Then run in their turn while the
 * box is still on the screen. After the call the tests compare the answer and, over a patterned
 * backdrop, whether the picture underneath came back pixel for pixel. Parameterised tests run the
 * same scenario for many keys and clicks, and the last ones feed in texts too long for one row or
 * one screen.
 */
#include "ui/msgbox.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::CellColours;
using testing::FakeHost;
using testing::RowText;

// A busy picture under the boxes, so that restoring it is a real check.
void Backdrop() {
  // The steps of 7 and 5 pixels do not line up with the 8 by 16 character cells, so a block put
  // back slightly out of place would show as a difference.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      M.screen.pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>((x / 7 + y / 5) % 16);
}

// The corners of a raised panel: white top-left and at the diagonal, dark grey
// bottom-right.
void ExpectPanel(int x1, int y1, int x2, int y2) {
  EXPECT_EQ(M.screen.At(x1, y1), 15);
  EXPECT_EQ(M.screen.At(x2, y1), 15);
  EXPECT_EQ(M.screen.At(x1, y2), 15);
  EXPECT_EQ(M.screen.At(x2, y2), 8);
  // The dark edges begin one pixel past the white corners, and three pixels inside the top-left
  // corner the bevel has given way to the interior, colour 0.
  EXPECT_EQ(M.screen.At(x2, y1 + 1), 8);
  EXPECT_EQ(M.screen.At(x1 + 1, y2), 8);
  EXPECT_EQ(M.screen.At(x1 + 3, y1 + 3), 0);
}

TEST(OkBox, EmptyMessageIsAnEmptyBoxWithTheOkButtonOnRow17) {
  FakeHost host;
  Backdrop();
  const auto before = testing::Pixels();
  // This must be queued ahead of Enter: the queue is worked off in order, and once Enter is read
  // the box closes and there is nothing left to look at.
  host.Then([&] {
    ExpectPanel(300, 212, 340, 308);
    // One pixel beyond either side of the panel the backdrop must be untouched.
    EXPECT_EQ(M.screen.At(299, 230), before[230 * kScreenWidth + 299]);
    EXPECT_EQ(M.screen.At(341, 230), before[230 * kScreenWidth + 341]);
    // The button (x 291..333, y 251..274) reaches out of the box on the left.
    EXPECT_EQ(M.screen.At(291, 260), 8);
    EXPECT_EQ(M.screen.At(333, 260), 8);
    EXPECT_EQ(RowText(17).substr(38, 2), "Ok");
    // Only the first letter is drawn in 15, the rest in 7; O is also the letter that presses the
    // button.
    EXPECT_EQ(CellColours(17, 39), std::vector<int>{15});
    EXPECT_EQ(CellColours(17, 40), std::vector<int>{7});
  });
  host.Key(kEnter);
  OkBox({""}, S.MouseFlag);
  // The button starts 9 pixels left of the panel, so this holds only if the saved area covers the
  // button as well as the panel.
  EXPECT_EQ(testing::Pixels(), before);
  EXPECT_EQ(M.screen.colour, 7);
  EXPECT_EQ(M.screen.pointerLevel, 0);
}

// An empty string ends the message. k counts the rows up to and including it, and L is the length
// of the longest line shown. The panel is centred on (320, 260) and reaches 20 + 4L pixels
// sideways and 40 + 8k up and down: L = 5 gives 40, so x 280..360, and k = 2 gives 56, so y
// 204..316.
TEST(OkBox, LinesAfterTheFirstEmptyOneAreNotShown) {
  FakeHost host;
  host.Then([] {
    ExpectPanel(280, 204, 360, 316);  // k = 2, L = 5
    EXPECT_EQ(RowText(15).substr(37, 5), "Hello");
    EXPECT_EQ(RowText(16).find_first_not_of(" ?"), std::string::npos);
    for (int row = 1; row <= 30; ++row)
      EXPECT_EQ(RowText(row).find("Ignored"), std::string::npos) << row;
    EXPECT_EQ(RowText(18).substr(38, 2), "Ok");
    EXPECT_EQ(CellColours(15, 38), std::vector<int>{7});
  });
  host.Key(kEnter);
  OkBox({"Hello", "", "Ignored line", ""}, S.MouseFlag);
}

// L = 9 gives 20 + 36 = 56 pixels to each side, and k = 3 gives 40 + 24 = 64 up and down. Each
// line is centred by itself: "First one" starts at column 40 - 9 / 2 = 36, which is index 35.
TEST(OkBox, ThreeRowMessageLayout) {
  FakeHost host;
  host.Then([] {
    ExpectPanel(264, 196, 376, 324);  // k = 3, L = 9
    EXPECT_EQ(RowText(15).substr(35, 9), "First one");
    EXPECT_EQ(RowText(16).substr(38, 3), "Two");
    EXPECT_EQ(RowText(18).substr(38, 2), "Ok");
  });
  host.Key(kEnter);
  OkBox({"First one", "Two", ""}, S.MouseFlag);
}

// For the message {"Hello", ""}: Ok on row 18 at column 38 (x 291..333, y 267..290);
// as a two-button box, Ok at x 227..301 and Cancel at x 323..397.
struct Input {
  const char* name;
  std::function<void(FakeHost&)> give;
  int result;  // OkCancelBox: 0 Ok, -1 Cancel
};

Input KeyInput(const char* name, const std::string& key, int result) {
  // The key is captured by value because the function is stored in the parameter and runs long
  // after this call has returned.
  return {name, [key](FakeHost& h) { h.Key(key); }, result};
}
Input ClickInput(const char* name, int x, int y, int result) {
  // Then holds the click back until the box has worked through everything queued before it. The
  // host is captured by reference, which is fine while the box is opened in the scope of the same
  // FakeHost.
  return {name, [x, y](FakeHost& h) { h.Then([&h, x, y] { h.Click(x, y); }); }, result};
}

// Keys that close neither message box.
const std::vector<std::string> kIgnored = {"N", "n", "C", "c", kDown, kF1, " ", AltKey('X')};

class OkBoxCloses : public ::testing::TestWithParam<Input> {};

// Esc and Alt+C, which cancel in OkCancelBox, join the ignored keys here because this box has
// nothing to cancel. The closing input comes last, after a check that the screen still equals the
// picture taken when the box opened.
TEST_P(OkBoxCloses, OnlyByAnOkKeyOrAClickOnOk) {
  FakeHost host;
  Backdrop();
  const auto before = testing::Pixels();
  std::vector<std::uint8_t> open;
  host.Then([&] { open = testing::Pixels(); });
  for (const std::string& key : kIgnored) host.Key(key);
  host.Key(kEsc);
  host.Key(AltKey('C'));
  host.Then([&host] { host.Click(200, 280); });  // beside the button
  // An empty key is a turn without a keystroke; these turns let the box read the click before the
  // picture is compared.
  for (int i = 0; i < 3; ++i) host.Key("");
  host.Then([&] { EXPECT_EQ(testing::Pixels(), open); });
  GetParam().give(host);
  OkBox({"Hello", ""}, S.MouseFlag);
  EXPECT_EQ(testing::Pixels(), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, OkBoxCloses,
                         ::testing::Values(KeyInput("Enter", kEnter, 0), KeyInput("O", "O", 0),
                                           KeyInput("o", "o", 0), KeyInput("AltO", AltKey('O'), 0),
                                           ClickInput("ClickOk", 312, 280, 0)),
                         [](const auto& info) { return std::string(info.param.name); });

class OkCancelBoxAnswers : public ::testing::TestWithParam<Input> {};

TEST_P(OkCancelBoxAnswers, OkOrCancelAndNothingElse) {
  FakeHost host;
  Backdrop();
  const auto before = testing::Pixels();
  host.Then([] {
    EXPECT_EQ(RowText(18).substr(32, 2), "Ok");
    EXPECT_EQ(RowText(18).substr(42, 6), "Cancel");
    EXPECT_EQ(CellColours(18, 43), std::vector<int>{15});
  });
  for (const std::string& key : kIgnored) host.Key(key);
  GetParam().give(host);
  // 99 is neither of the two answers, so a box that left result alone would fail the check.
  int result = 99;
  OkCancelBox({"Hello", ""}, S.MouseFlag, result);
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(testing::Pixels(), before);  // the buttons stick out of the box: all restored
}

INSTANTIATE_TEST_SUITE_P(Inputs, OkCancelBoxAnswers,
                         ::testing::Values(KeyInput("Enter", kEnter, 0), KeyInput("O", "O", 0),
                                           KeyInput("o", "o", 0), KeyInput("AltO", AltKey('O'), 0),
                                           ClickInput("ClickOk", 260, 280, 0),
                                           KeyInput("Esc", kEsc, -1),
                                           KeyInput("AltC", AltKey('C'), -1),
                                           ClickInput("ClickCancel", 360, 280, -1)),
                         [](const auto& info) { return std::string(info.param.name); });

// The answers are -1 for Yes, 0 for No and 1 for Cancel. The two boxes share one table because the
// same key or spot can mean different things in each: C cancels one and is ignored by the other.
struct Question {
  const char* name;
  std::string key;  // "" for a click at (x, y)
  int x, y;
  int yesNo;        // YesNoBox's answer, 99 when it does not answer
  int yesNoCancel;  // YesNoCancelBox's answer, 99 when it does not answer
};

class QuestionBoxes : public ::testing::TestWithParam<Question> {};

// The prompt "Replace it?" (11 characters): YesNoBox is 138 pixels wide (x 251..389)
// with Yes at column 36 (x 275..325) and No at column 40 (x 307..357), overlapping;
// YesNoCancelBox is 300 wide with Yes, No, Cancel at columns 26, 37, 48 (x 195..
// 269, 283..357, 371..445), all on row 12 (y 171..194).
TEST_P(QuestionBoxes, AnswerKeysAndClicks) {
  const Question& q = GetParam();
  // Each round builds its own host and backdrop, so the first box leaves no input or pixels for
  // the second.
  for (bool withCancel : {false, true}) {
    const int expected = withCancel ? q.yesNoCancel : q.yesNo;
    FakeHost host;
    Backdrop();
    const auto before = testing::Pixels();
    MouseHide();  // the caller's own hide: the box shows the pointer anyway
    host.Then([] { EXPECT_EQ(M.screen.pointerLevel, 0); });
    if (q.key.empty())
      host.Then([&host, &q] { host.Click(q.x, q.y); });
    else
      host.Key(q.key);
    host.Key("");
    host.Key("");
    // Input that should be ignored needs a second key to end the box: n answers 0 and Esc answers
    // 1. Had the first input been taken as Yes, the result would be -1 and the check below would
    // fail.
    if (expected == 99) host.Key(withCancel ? kEsc : "n");
    int answer = withCancel ? YesNoCancelBox("Replace it?", S.MouseFlag)
                            : YesNoBox("Replace it?", S.MouseFlag);
    EXPECT_EQ(answer, expected == 99 ? (withCancel ? 1 : 0) : expected) << withCancel;
    EXPECT_EQ(testing::Pixels(), before);
    EXPECT_EQ(M.screen.pointerLevel, 0);
  }
}

// The clicks are chosen by where the buttons lie in each box. x = 290 is Yes in 275..325 but No in
// 283..357; 272 falls just left of Yes in one box and in the gap between 269 and 283 in the other;
// 312 lies in both Yes and No of YesNoBox, where Yes wins.
INSTANTIATE_TEST_SUITE_P(
    Inputs, QuestionBoxes,
    ::testing::Values(
        Question{"Y", "Y", 0, 0, -1, -1}, Question{"y", "y", 0, 0, -1, -1},
        Question{"AltY", AltKey('Y'), 0, 0, -1, -1}, Question{"N", "N", 0, 0, 0, 0},
        Question{"n", "n", 0, 0, 0, 0}, Question{"AltN", AltKey('N'), 0, 0, 0, 0},
        Question{"C", "C", 0, 0, 99, 1}, Question{"c", "c", 0, 0, 99, 1},
        Question{"AltC", AltKey('C'), 0, 0, 99, 1}, Question{"Esc", kEsc, 0, 0, 99, 1},
        Question{"EnterIsNoDefault", kEnter, 0, 0, 99, 99},
        Question{"ClickAt220", "", 220, 182, 99, -1}, Question{"ClickAt290", "", 290, 182, -1, 0},
        Question{"ClickOverlapIsYes", "", 312, 182, -1, 0},
        Question{"ClickAt345", "", 345, 182, 0, 0}, Question{"ClickAt272", "", 272, 182, 99, 99},
        Question{"ClickAt400", "", 400, 182, 99, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel is 8 pixels per character plus 50 wide: 20 * 8 + 50 = 210, centred on x = 320. The
// prompt's trailing blank counts towards the length.
TEST(YesNoBox, LayoutAndNoClicksWithoutTheMouseFlag) {
  FakeHost host;
  host.Then([&host] {
    ExpectPanel(215, 124, 425, 224);  // 20 characters: 210 pixels wide
    EXPECT_EQ(RowText(10).substr(29, 19), "Delete all of them?");
    EXPECT_EQ(CellColours(10, 30), std::vector<int>{15});
    // The word starts one cell after the button's own column: column 31 for the button, column 32
    // for the Y, which is index 31.
    EXPECT_EQ(RowText(12).substr(31, 3), "Yes");  // column 41 - 10
    EXPECT_EQ(RowText(12).substr(45, 2), "No");   // column 10 + 35
    host.Click(260, 182);
  });
  host.Key("");
  host.Key("");
  host.Key("y");
  EXPECT_EQ(YesNoBox("Delete all of them? ", 0), -1);
  // The click lay on Yes, which gives the same -1 as the y key, so the answer alone could not tell
  // the two apart; the two unread mouse readings do.
  EXPECT_EQ(host.QueuedMouse(), 2u);  // the mouse was never read
}

// Ten characters would need only 130 pixels, so the minimum of 300 applies and gives 170..470.
// Forty need 40 * 8 + 50 = 370, which gives 135..505.
TEST(YesNoCancelBox, WidthFollowsThePromptAboveTheMinimum) {
  for (auto [length, x1, x2] : {std::tuple{10, 170, 470}, std::tuple{40, 135, 505}}) {
    FakeHost host;
    Backdrop();
    const auto before = testing::Pixels();
    // The init captures copy the values because structured bindings cannot be captured directly
    // before C++20.
    host.Then([&, x1 = x1, x2 = x2, length = length] {
      ExpectPanel(x1, 124, x2, 224);
      EXPECT_EQ(M.screen.At(x1 - 1, 150), before[150 * kScreenWidth + x1 - 1]);
      EXPECT_EQ(M.screen.At(x2 + 1, 150), before[150 * kScreenWidth + x2 + 1]);
      EXPECT_EQ(RowText(10).substr(39 - length / 2, length), std::string(length, 'p'));
    });
    host.Key("c");
    EXPECT_EQ(YesNoCancelBox(std::string(length, 'p'), S.MouseFlag), 1);
    EXPECT_EQ(testing::Pixels(), before);
  }
}

// The last possible break within the room wins: in "Copy C:\A\B" with room for 9 that is after the
// first backslash, not at the blank. A backslash stays at the end of its row while a blank is
// dropped, and a blank just past the room still counts, as "one two" with room for 7 shows. An
// empty text gives one empty row, not none.
TEST(FitText, BreaksAfterABackslashOrAtABlankOrCuts) {
  struct Case {
    std::string text;
    int room;
    std::vector<std::string> rows;
  };
  for (const Case& c :
       std::vector<Case>{{"short", 10, {"short"}},
                         {"", 10, {""}},
                         {"exactly10!", 10, {"exactly10!"}},
                         {"one two three", 8, {"one two", "three"}},
                         {"one two three", 7, {"one two", "three"}},
                         {"C:\\DATA\\REPORTS\\X.TXT", 10, {"C:\\DATA\\", "REPORTS\\", "X.TXT"}},
                         {"abcdefghijklmnop", 6, {"abcdef", "ghijkl", "mnop"}},
                         {"Copy C:\\A\\B", 9, {"Copy C:\\", "A\\B"}}}) {
    EXPECT_EQ(FitText(c.text, c.room), c.rows) << c.text;
  }
}

// The whole box inside the screen: its panel's outer edges, found as the bounds of
// what changed on a plain backdrop, are all there.
void ExpectWholePanelOnScreen() {
  // The bounds start inside out, so if nothing was drawn x1 stays above x2 and the first assertion
  // stops the search. The caller must have filled the screen with colour 4, since any other colour
  // counts as part of the box.
  int x1 = kScreenWidth, y1 = kScreenHeight, x2 = -1, y2 = -1;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (M.screen.At(x, y) != 4) {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
      }
  ASSERT_LE(x1, x2);
  EXPECT_EQ(M.screen.At(x1, y1), 15);
  // A panel running off the screen would have no complete dark edge at its outermost column or
  // row. The loops start one pixel in because the corners on the diagonal are white.
  for (int y = y1 + 1; y <= y2; ++y) ASSERT_EQ(M.screen.At(x2, y), 8) << y;
  for (int x = x1 + 1; x <= x2; ++x) ASSERT_EQ(M.screen.At(x, y2), 8) << x;
}

TEST(LongTexts, StayWholeInsideTheScreen) {
  const std::string path =
      "C:\\VERY LONG\\DIRECTORY\\NAMES\\THAT\\GO\\ON\\AND\\ON\\AND\\ON\\FOR\\A\\LONG\\WHILE\\"
      "UNTIL\\THE\\END\\FILE.TXT";
  // Thirty rows of 16 pixels would fill all 480 lines of the screen before any panel edge or
  // button is added.
  const std::vector<std::string> many(30, "A line of a very long message");
  struct Box {
    const char* name;
    std::function<void(FakeHost&)> open;
    std::string last;  // the last text row to see
  };
  // For the wrapped texts the expected last row comes from FitText with the room that kind of box
  // has, so it follows any change of those constants.
  for (const Box& b : std::vector<Box>{
           {"OkBox",
            [&](FakeHost&) {
              OkBox({"Copy " + path, ""}, S.MouseFlag);
            },
            FitText("Copy " + path, kMessageLineRoom).back()},
           {"OkCancelBox",
            [&](FakeHost&) {
              std::vector<std::string> lines = many;
              lines.push_back("");
              int result = 0;
              OkCancelBox(lines, S.MouseFlag, result);
            },
            many.back()},
           {"YesNoBox", [&](FakeHost&) { YesNoBox("Replace " + path + "?", S.MouseFlag); },
            FitText("Replace " + path + "?", kPromptRoom).back()},
           {"YesNoCancelBox",
            [&](FakeHost&) { YesNoCancelBox(path + " " + path + " " + path, S.MouseFlag); },
            FitText(path + " " + path + " " + path, kPromptRoom).back()}}) {
    SCOPED_TRACE(b.name);
    FakeHost host;
    FilledBox(0, 0, 639, 479, 4);
    host.Then([&] {
      ExpectWholePanelOnScreen();
      bool seen = false;
      for (int row = 1; row <= 30; ++row) seen |= RowText(row).find(b.last) != std::string::npos;
      EXPECT_TRUE(seen) << b.last;
    });
    // One list serves all four boxes: Enter closes the two with an Ok button, while the question
    // boxes pass over it and take the y.
    for (const std::string& key : {kEnter, std::string("y"), kEsc}) host.Key(key);
    b.open(host);
  }
}

}  // namespace
}  // namespace corvane
