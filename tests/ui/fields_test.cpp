/*
 * Checks the text-entry fields by reading back the characters and pixels they leave on a fake
 * screen. A test constructs a FakeHost, calls DrawFields, EditFieldKey or PickField with a field
 * table and a parallel vector of texts, then compares the texts, the current field, the beep count
 * and the screen. The current field is a 1-based number, so field 1 is texts[0], and 0 means that
 * no field is current. The edit and pick tests do not draw first, so what they find on the screen
 * was put there by the call under test.
 */
#include "ui/fields.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::CellColours;
using testing::FakeHost;
using testing::RowText;

// Two fields: 10 wide at column 25 row 5, 12 wide at column 25 row 7.
const FieldTable kFields = {{25, 5, 10}, {25, 7, 12}};

TEST(DrawFields, TwoFramesTheTextAndTheUnderscore) {
  FakeHost host;
  std::vector<std::string> texts = {"C:\\", "*.*"};
  DrawFields(kFields, texts, 2, S.MouseFlag);
  // Outer frame (181, 62)-(283, 81), inner (182, 63)-(282, 80).
  for (auto [x, y] :
       {std::pair{181, 62}, std::pair{283, 81}, std::pair{182, 63}, std::pair{282, 80},
        std::pair{230, 62}, std::pair{230, 80}, std::pair{181, 70}, std::pair{282, 70}})
    EXPECT_EQ(M.screen.At(x, y), 15) << x << "," << y;
  // Column 25 starts at x = 24 * 8 = 192, and the field owns 10 cells plus one for the mark, so
  // its cells end at 192 + 88 - 1 = 279. Inside the inner frame that leaves 183..191 on the left
  // and 280..281 on the right.
  EXPECT_EQ(M.screen.At(183, 70), 0);  // 9 pixels of background before the first cell
  EXPECT_EQ(M.screen.At(281, 70), 0);  // 2 after the mark cell
  EXPECT_EQ(M.screen.At(180, 70), 0);
  EXPECT_EQ(RowText(5).substr(24, 4), "C:\\ ");
  EXPECT_EQ(RowText(7).substr(24, 4), "*.*_");
  EXPECT_EQ(CellColours(5, 25), std::vector<int>{15});
  EXPECT_EQ(M.screen.colour, 15);
  EXPECT_EQ(M.screen.pointerLevel, 0);
  EXPECT_EQ(host.beepCount, 0);
}

TEST(DrawFields, ALongDefaultIsCutWithABeepAndOldTextIsCleared) {
  FakeHost host;
  std::vector<std::string> texts = {"ABCDEFGHIJKLMNOP", "WXYZ"};
  DrawFields(kFields, texts, 1, S.MouseFlag);
  EXPECT_EQ(texts[0], "ABCDEFGHIJ");
  EXPECT_EQ(host.beepCount, 1);
  EXPECT_EQ(RowText(5).substr(24, 11), "ABCDEFGHIJ_");  // the mark takes the extra cell
  // Field 2 owns 12 + 1 cells, so the shorter text must blank the other 12. The beep count stays
  // at 1 because the first call already cut texts[0] in the caller's vector.
  texts[1] = "W";
  DrawFields(kFields, texts, 0, S.MouseFlag);
  EXPECT_EQ(RowText(7).substr(24, 13), "W            ");
  EXPECT_EQ(RowText(5).substr(24, 11), "ABCDEFGHIJ ");  // field 0: no underscore anywhere
  EXPECT_EQ(host.beepCount, 1);
}

struct Edit {
  const char* name;
  std::string before;
  std::vector<std::string> keys;
  std::string after;
  long beeps;
};

class EditFieldKeys : public ::testing::TestWithParam<Edit> {};

TEST_P(EditFieldKeys, EditTheCurrentFieldAtItsEnd) {
  FakeHost host;
  const Edit& e = GetParam();
  std::vector<std::string> texts = {e.before, "OTHER"};
  // The keys of a case act on the same texts one after another, so beeps is the total for the
  // whole sequence.
  for (const std::string& key : e.keys) EditFieldKey(kFields, texts, 1, key, S.MouseFlag);
  EXPECT_EQ(texts[0], e.after);
  EXPECT_EQ(texts[1], "OTHER");
  EXPECT_EQ(host.beepCount, e.beeps);
  // The row is read only where the text changed without a beep and still has room; the extra
  // character compared is the underscore behind it.
  if (e.after.size() < 10 && e.after != e.before && host.beepCount == 0) {
    EXPECT_EQ(RowText(5).substr(24, e.after.size() + 1), e.after + "_");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditFieldKeys,
    ::testing::Values(Edit{"DriveTyped", "", {"c", ":", "\\"}, "C:\\", 0},
                      Edit{"LettersUpperCased", "", {"a", "z", "B", "1", "_", "."}, "AZB1_.", 0},
                      Edit{"ControlCharacterAppended", "A", {"\x01"}, "A\x01", 0},
                      Edit{"FullFieldBeeps", "0123456789", {"x"}, "0123456789", 1},
                      Edit{"Backspace", "ABC", {kBackspace}, "AB", 0},
                      Edit{"BackspaceInEmptyBeeps", "", {kBackspace}, "", 1},
                      Edit{"ExtendedKeysBeep", "AB", {kLeft, kF1, AltKey('X'), kDel}, "AB", 4},
                      Edit{"NoKeyDoesNothing", "AB", {""}, "AB", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditFieldKey, NoCurrentFieldRefusesTheKey) {
  FakeHost host;
  std::vector<std::string> texts = {"A", "B"};
  // 0 is no field and 3 is one past the end of the two-entry table; each costs one beep.
  for (int current : {0, 3}) EditFieldKey(kFields, texts, current, "x", S.MouseFlag);
  EXPECT_EQ(texts, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(host.beepCount, 2);
}

// Field 2's 13 cells cover x 192..295 and its frame ends 4 pixels later, at 299; 16 more give the
// right limit of 315. The four misses lie one pixel outside each side and must leave field 1
// current.
TEST(PickField, TheClickAreaFromTheFrameToSixteenPixelsBeyondIt) {
  // Field 2's area: x 181..315, y 94..113.
  for (auto [x, y, picked] :
       {std::tuple{181, 94, 2}, std::tuple{315, 113, 2}, std::tuple{250, 100, 2},
        std::tuple{180, 100, 1}, std::tuple{316, 100, 1}, std::tuple{250, 93, 1},
        std::tuple{250, 114, 1}}) {
    FakeHost host;
    std::vector<std::string> texts = {"A", "B"};
    int current = 1;
    host.SetMouse(x, y, true);
    PickField(kFields, texts, current, S.MouseFlag);
    EXPECT_EQ(current, picked) << x << "," << y;
    if (picked == 2) {
      EXPECT_EQ(RowText(7).substr(24, 2), "B_");
    }
  }
}

TEST(PickField, IgnoredWithoutTheMouseFlagOrAButtonAndTheLastMatchWins) {
  FakeHost host;
  std::vector<std::string> texts = {"A", "B"};
  int current = 1;
  host.SetMouse(250, 100, true);
  PickField(kFields, texts, current, 0);
  EXPECT_EQ(current, 1);
  host.SetMouse(250, 100, false);
  PickField(kFields, texts, current, S.MouseFlag);
  EXPECT_EQ(current, 1);
  // Fields 1 and 3 both cover the click, while field 2, at column 0, would reach only to x = 115.
  // The search must therefore go on past its first match to end with 3.
  const FieldTable overlapping = {{25, 7, 12}, {0, 7, 12}, {25, 7, 12}, {30, 20, 5}};
  std::vector<std::string> four(4);
  host.SetMouse(250, 100, true);
  PickField(overlapping, four, current, S.MouseFlag);
  EXPECT_EQ(current, 3);
}

}  // namespace
}  // namespace corvane
