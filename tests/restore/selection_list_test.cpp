/*
 * Drives the selection list through a fake host and checks both its fields and what stands on the
 * screen. A list gets its entry function, count and mouse flag, is opened, and then changes
 * through keys, presses on rows or the scroll bar; a test that sets fields by hand calls
 * DrawSelectionList to bring the screen in line. Entries count from 1 and TopIndex is the number
 * scrolled off above, so visible row r of 20 shows entry TopIndex + r. The screen and mouse state
 * are the globals M and S, so each test makes its FakeHost before it opens a list.
 */
#include "restore/selection_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "ui/input.h"

namespace corvane {
namespace {

using testing::CellColours;
using testing::FakeHost;
using testing::RowText;

std::string Name(int n) {
  return "C:\\DIR\\FILE" + std::to_string(n) + ".TXT";
}

// A list of `count` entries named after their numbers, opened as the restore list.
SelectionList OpenList(int count, ListOpening opening = ListOpening::Restore) {
  SelectionList list;
  list.entry = Name;
  list.count = count;
  // The flag is read from S, so the host must exist by now. The pointer is hidden before the
  // opening, and only when there is a mouse; the first test checks that its level is 0 again once
  // the list stands.
  list.mouseFlag = S.MouseFlag;
  if (list.mouseFlag) MouseHide();
  OpenSelectionList(list, "Select file to restore.", opening);
  return list;
}

// What visible row r (1..20) shows between the frame's sides.
std::string Shown(int r) {
  // List row 1 is text row 3. Columns 5 to 69 are kept, which leaves out the frame's left side,
  // and the size is tested first because substr throws when it starts past the end.
  std::string text = RowText(r + 2);
  text = text.size() > 4 ? text.substr(4, 65) : "";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(SelectionList, OpensWithFrameTitleAndRows) {
  FakeHost host;
  SelectionList list = OpenList(5);
  // The title has 23 characters, so centring it in 80 columns leaves 28 blanks before it, and its
  // first letter stands in column 29.
  EXPECT_EQ(RowText(1), std::string(28, ' ') + "Select file to restore.");
  EXPECT_EQ(CellColours(1, 29), std::vector<int>{14});
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(Shown(r), Name(r));
  EXPECT_EQ(Shown(6), "");
  EXPECT_EQ(CellColours(3, 5), std::vector<int>{15});  // the selection is white
  EXPECT_EQ(CellColours(4, 5), std::vector<int>{7});
  // The four white lines of the frame and its black face.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(M.screen.At(23 + k, 100), 15);
    EXPECT_EQ(M.screen.At(560 - k, 100), 15);
    EXPECT_EQ(M.screen.At(100, 361 - k), 15);
  }
  EXPECT_EQ(M.screen.At(23, 100), 0);
  EXPECT_EQ(M.screen.At(561, 100), 0);
  EXPECT_EQ(M.screen.pointerLevel, 0);
  EXPECT_EQ(list.SelectedIndex, 1);
  EXPECT_EQ(list.TopIndex, 0);
}

TEST(SelectionList, NavigationKeysScrollOnlyAsFarAsNeeded) {
  FakeHost host;
  SelectionList list = OpenList(45);
  struct Step {
    std::string key;
    int selected;
    int top;
  };
  // With 45 entries in 20 rows the top goes no further than 25. Page Up from 45 selects 25 and
  // scrolls just until that is the first row, top 24; Page Down from 2 selects 22 and makes it the
  // last row, top 2.
  for (const Step& s : std::vector<Step>{{kEnd, 45, 25},
                                         {kPgUp, 25, 24},
                                         {kHome, 1, 0},
                                         {kDown, 2, 0},
                                         {kPgDn, 22, 2},
                                         {kUp, 21, 2},
                                         {kPgUp, 1, 0}}) {
    EXPECT_TRUE(NavigateSelectionList(list, s.key));
    EXPECT_EQ(list.SelectedIndex, s.selected);
    EXPECT_EQ(list.TopIndex, s.top);
    EXPECT_EQ(Shown(1), Name(s.top + 1));
    EXPECT_EQ(Shown(20), Name(s.top + 20));
    EXPECT_EQ(CellColours(s.selected - s.top + 2, 5), std::vector<int>{15});
  }
  // A full page from 40 would be 60, so the selection has to stop at the last entry.
  list.SelectedIndex = 40;
  DrawSelectionList(list);
  EXPECT_TRUE(NavigateSelectionList(list, kPgDn));
  EXPECT_EQ(list.SelectedIndex, 45);
}

TEST(SelectionList, UpOnFirstAndDownOnLastDoNothing) {
  FakeHost host;
  SelectionList list = OpenList(45);
  struct Case {
    int selected;
    std::string key;
  };
  // False tells the caller that the key changed nothing. That holds at both ends of the list and
  // for keys that do not navigate, Enter among them.
  for (const Case& c : std::vector<Case>{{1, kUp}, {45, kDown}, {7, "x"}, {7, kEnter}}) {
    list.SelectedIndex = c.selected;
    // Brings TopIndex in line with the selection set by hand. It must come before the version is
    // read, or this redraw would be taken for one made by the key.
    DrawSelectionList(list);
    const int top = list.TopIndex;
    const auto version = M.screen.version;
    EXPECT_FALSE(NavigateSelectionList(list, c.key));
    EXPECT_EQ(list.SelectedIndex, c.selected);
    EXPECT_EQ(list.TopIndex, top);
    EXPECT_EQ(M.screen.version, version);  // not redrawn
  }
}

TEST(SelectionList, PressOverARowShowingAnEntrySelectsIt) {
  struct Case {
    int count;
    int top;
    int x, y;
    int selected;  // 0: the press is ignored
  };
  // Rows are 16 pixels high from y 32. With top 10, y 40 is row 1 and picks entry 11, and y 351 is
  // row 20 and picks 30. With 5 entries, y 130 is row 7, which is empty, so the press is ignored.
  // The other points lie on or just past the edges, x 33 to 559 and y 33 to 351.
  for (const Case& c : std::vector<Case>{{45, 10, 100, 40, 11},
                                         {45, 10, 33, 33, 11},
                                         {45, 10, 559, 351, 30},
                                         {45, 10, 560, 40, 0},
                                         {45, 10, 600, 40, 0},
                                         {45, 10, 100, 352, 0},
                                         {45, 10, 100, 32, 0},
                                         {45, 10, 32, 40, 0},
                                         {5, 0, 100, 130, 0},
                                         {5, 0, 100, 111, 5},
                                         {0, 0, 100, 40, 0}}) {
    FakeHost host;
    SelectionList list = OpenList(c.count);
    list.TopIndex = c.top;
    list.SelectedIndex = c.top + 1;
    const int before = list.SelectedIndex;
    host.QueueMouse({c.x, c.y, true});
    ListPick pick = PickSelectionEntry(list, 0.6);
    EXPECT_EQ(pick.picked, c.selected != 0) << c.x << "," << c.y;
    EXPECT_EQ(list.SelectedIndex, c.selected ? c.selected : before) << c.x << "," << c.y;
    EXPECT_EQ(list.TopIndex, c.top);
    // An ignored press counts as the button being down too, even on an empty list.
    EXPECT_FALSE(list.ButtonWasUp);
  }
}

TEST(SelectionList, QuickPickNeedsTheButtonUpBeforeAndAShortPause) {
  FakeHost host;
  SelectionList list = OpenList(10);
  auto pick = [&](bool held) {
    host.QueueMouse({100, 60, held});
    return PickSelectionEntry(list, 0.6);
  };
  // First press after opening: the button was not seen up yet.
  EXPECT_FALSE(pick(true).quick);
  EXPECT_FALSE(pick(true).quick);  // held: the same press
  EXPECT_FALSE(pick(false).picked);
  EXPECT_TRUE(list.ButtonWasUp);
  // The clock moves only where the test moves it. Half a second after the last press is quick
  // under the limit of 0.6; a pause of the full 0.6 further down is not, though it still picks the
  // entry.
  host.clock += 0.5;
  EXPECT_TRUE(pick(true).quick);
  pick(false);
  host.clock += 0.6;
  ListPick late = pick(true);
  EXPECT_TRUE(late.picked);
  EXPECT_FALSE(late.quick);
  EXPECT_EQ(list.SelectedIndex, 2);
  // A press outside the rows ends nothing but marks the button as held.
  pick(false);
  host.QueueMouse({600, 60, true});
  EXPECT_FALSE(PickSelectionEntry(list, 0.6).picked);
  EXPECT_FALSE(list.ButtonWasUp);
}

TEST(SelectionList, WithoutAMouseNothingIsRead) {
  FakeHost host(0);
  SelectionList list = OpenList(10);
  // Read after the opening, so that only reads made by the pick itself would show.
  const long reads = host.mouseReads;
  EXPECT_FALSE(PickSelectionEntry(list, 0.6).picked);
  EXPECT_EQ(host.mouseReads, reads);
}

TEST(SelectionList, ALongTextShowsItsLastCharacters) {
  FakeHost host;
  SelectionList list;
  const std::string path = "C:\\" + std::string(70, 'A') + "\\F.TXT";  // 79 characters
  const std::string eighty = path + "X";
  list.entry = [&](int) { return eighty; };
  list.count = 1;
  list.mouseFlag = S.MouseFlag;
  MouseHide();
  OpenSelectionList(list, "Title", ListOpening::Restore);
  // Of the 80 characters the last 63 fit, so the first 17 are cut and the file's name stays in
  // view.
  EXPECT_EQ(Shown(1), eighty.substr(17));
  EXPECT_EQ(LastCharacters("ABC", 63), "ABC");
  EXPECT_EQ(LastCharacters(eighty, 63).size(), 63u);
}

TEST(SelectionList, FilterOpeningWritesTextsWhole) {
  FakeHost host;
  SelectionList list;
  const std::string text = "C:\\" + std::string(60, 'B');  // 63: fits inside the frame
  list.entry = [&](int n) { return n == 1 ? text + "\\C" : text; };
  list.count = 2;
  list.mouseFlag = S.MouseFlag;
  MouseHide();
  OpenSelectionList(list, "Title", ListOpening::Filter);
  // The first drawing of a filter list does not cut: all 65 characters stand there. The next
  // redraw keeps the last 63, so the text loses its first two.
  EXPECT_EQ(Shown(1), text + "\\C");
  DrawSelectionList(list);
  EXPECT_EQ(Shown(1), (text + "\\C").substr(2));
}

TEST(SelectionList, RemovingTheSelectedLastEntrySelectsTheNewLast) {
  FakeHost host;
  std::vector<std::string> names = {"A", "B", "C"};
  SelectionList list;
  list.entry = [&](int n) { return names[n - 1]; };
  list.count = 3;
  list.mouseFlag = S.MouseFlag;
  MouseHide();
  OpenSelectionList(list, "Title", ListOpening::Restore);
  NavigateSelectionList(list, kEnd);
  // The entry function reads this vector, so the count has to shrink with it before the redraw, or
  // entry 3 would be read past its end. The redraw then moves the selection from 3 to 2.
  names.pop_back();
  list.count = 2;
  DrawSelectionList(list);
  EXPECT_EQ(list.SelectedIndex, 2);
  EXPECT_EQ(Shown(2), "B");
  EXPECT_EQ(Shown(3), "");
  EXPECT_EQ(CellColours(4, 5), std::vector<int>{15});
}

TEST(SelectionList, FewerEntriesMoveTheThumbAndOneEntryClearsTheBar) {
  FakeHost host;
  // Taken before the list opens, so that the loop at the end can ask for the very pixels that were
  // there before the bar was drawn.
  const auto before = testing::Pixels();
  SelectionList list = OpenList(6, ListOpening::Filter);
  list.SelectedIndex = 4;
  DrawSelectionList(list);
  auto face = [](int y) { return M.screen.At(588, y); };  // the thumb's column
  EXPECT_EQ(face(221), 0);                                // 4 of 1..6: thumb y 217..226
  // The selection stays at 4, but that is now three steps of four and not three of five, so the
  // thumb has to move down.
  list.count = 5;  // an entry before the selection's place went
  DrawSelectionList(list);
  EXPECT_EQ(face(267), 0);  // 4 of 1..5: thumb y 263..272
  EXPECT_EQ(face(221), 7);  // the old place is trough again
  list.count = 1;
  DrawSelectionList(list);
  for (int y = 0; y < 480; ++y)
    for (int x = 561; x < 640; ++x) ASSERT_EQ(M.screen.At(x, y), before[y * 640 + x]);
}

TEST(SelectionList, OneEntryHasNoScrollBar) {
  FakeHost host;
  const auto before = testing::Pixels();
  OpenList(1);
  // Nothing drawn right of the frame, where the bar would stand.
  for (int y = 0; y < 480; ++y)
    for (int x = 561; x < 640; ++x) ASSERT_EQ(M.screen.At(x, y), before[y * 640 + x]);
}

TEST(SelectionList, OpeningBarDiffersBetweenRestoreAndFilterDialogs) {
  {
    FakeHost host;
    M.tk.scrollSlots = {};
    // The slots are global and outlive a list, so they are cleared and given a stale value first.
    // The 7 here must be overwritten by the opening, while the 9 below must survive the filter
    // opening.
    M.tk.scrollSlots[2] = 7;
    OpenList(45, ListOpening::Restore);
    EXPECT_EQ(M.tk.scrollSlots[1], 0);  // drawn from the top index
    EXPECT_EQ(M.tk.scrollSlots[2], 1);  // then set to the selection by the redraw
  }
  {
    FakeHost host;
    M.tk.scrollSlots = {};
    M.tk.scrollSlots[1] = 9;
    OpenList(45, ListOpening::Filter);
    EXPECT_EQ(M.tk.scrollSlots[1], 9);
    EXPECT_EQ(M.tk.scrollSlots[2], 1);
  }
  // The thumb stands at the top of the trough either way.
  FakeHost host;
  OpenList(45);
  EXPECT_NE(M.screen.At(588, 40), 7);  // the thumb
  EXPECT_EQ(M.screen.At(588, 60), 7);  // the trough below it
}

TEST(SelectionList, ScrollBarPagesAndDragsTheSelection) {
  FakeHost host;
  SelectionList list = OpenList(45);
  host.SetMouse(588, 340, true);  // in the trough near its bottom: one page down
  TrackSelectionScrollBar(list);
  // A page by the bar is 19 entries, from 1 to 20, one fewer than Page Down moves.
  EXPECT_EQ(list.SelectedIndex, 20);
  EXPECT_EQ(CellColours(22, 5), std::vector<int>{15});
  TrackSelectionScrollBar(list);  // still held: no second page
  EXPECT_EQ(list.SelectedIndex, 20);
  host.SetMouse(588, 340, false);
  // The list has to see the button up, or the press on the thumb below would count as the old one
  // still held.
  TrackSelectionScrollBar(list);
  EXPECT_EQ(list.SelectedIndex, 20);
  // A press on the thumb drags it to the bottom: the last entry.
  NavigateSelectionList(list, kHome);
  // Home has put the thumb at the top of the trough, where y 36 meets it. The first call takes
  // hold of it, and the second, with the button still down, moves it.
  host.SetMouse(588, 36, true);
  TrackSelectionScrollBar(list);
  host.SetMouse(588, 340, true);
  TrackSelectionScrollBar(list);
  EXPECT_EQ(list.SelectedIndex, 45);
  EXPECT_EQ(list.TopIndex, 25);
  EXPECT_EQ(Shown(20), Name(45));
}

}  // namespace
}  // namespace corvane
