/*
 * Draws a 20-row window onto a list that may be longer and moves one selection through it. Keys,
 * scroll bar and mouse each change SelectedIndex first and then call DrawSelectionList, which
 * corrects the selection, shifts TopIndex to keep it in view, rewrites the rows and brings the bar
 * into step. OpenSelectionList must come first, because it alone draws the frame and gives
 * barCount and LastClickTime their starting values.
 */
#include "restore/selection_list.h"

#include <algorithm>
#include <string>

#include "ui/input.h"
#include "ui/screen.h"
#include "ui/scrollbar.h"

namespace corvane {

namespace {

// Text rows are 16 pixels high, so row 3 starts at y = 32, the upper bound that PickSelectionEntry
// tests the mouse against.
constexpr int kFirstRow = 3;    // text row of visible row 1
constexpr int kTextColumn = 5;  // where the entries start
constexpr int kSelectionSlot = 2;
constexpr int kTopSlot = 1;

// The bar exists only while there is something to scroll between.
bool HasScrollBar(const SelectionList& list) {
  return list.count > 1;
}

void HidePointer(const SelectionList& list) {
  if (list.mouseFlag) MouseHide();
}
void ShowPointer(const SelectionList& list) {
  if (list.mouseFlag) MouseShow();
}

// The bar drawn anew for the selection when the number of entries has changed since
// it was drawn (its range moved), or cleared away when one entry or none is left.
void RedrawBarForNewCount(SelectionList& list) {
  list.barCount = list.count;
  if (HasScrollBar(list)) {
    // A copy goes to ScrollBar, so drawing the bar cannot change the selection itself.
    int value = list.SelectedIndex;
    ScrollBar(kListScrollColumn, kListScrollRow, kListScrollHeight, 1, list.count, 0, value,
              kSelectionSlot, list.mouseFlag);
  } else {
    FilledBox(kListScrollColumn * 8 - 18, kListScrollRow * 16 - 3, kListScrollColumn * 8 + 10,
              (kListScrollRow + kListScrollHeight) * 16 - 31, 0);
  }
}

void DrawFrame() {
  FilledBox(27, 27, kListWidth * 8 - 4, kListRows * 16 + 37, 0);
  // Four outlines, each one pixel inside the last, make a thick border. The innermost lies on the
  // edge of the filled area, so the fill has to be drawn first.
  for (int k = 1; k <= 4; ++k) Box(23 + k, 23 + k, kListWidth * 8 - k, kListRows * 16 + 41 - k, 15);
}

// Writes every visible row, the selection in white; `shown` gives the text of a row.
template <class Shown>
void WriteRows(const SelectionList& list, Shown&& shown) {
  // 65 blanks, wider than the 63 characters a redraw shows, wipe what the row held before. Rows
  // past the last entry get an empty text and so stay blank.
  const std::string blanks(kListWidth - 5, ' ');
  for (int r = 1; r <= kListRows; ++r) {
    const int n = list.TopIndex + r;
    SetTextPosition(r + kFirstRow - 1, kTextColumn);
    WriteText(blanks);
    SetTextPosition(r + kFirstRow - 1, kTextColumn);
    SetColour(n == list.SelectedIndex ? 15 : 7);
    WriteText(shown(list.Text(n)));
  }
}

}  // namespace

std::string LastCharacters(const std::string& text, int length) {
  // Tested first because size() is unsigned: subtracting a greater length would wrap round instead
  // of going negative.
  if (static_cast<int>(text.size()) <= length) return text;
  return text.substr(text.size() - static_cast<std::size_t>(length));
}

void OpenSelectionList(SelectionList& list, const std::string& title, ListOpening opening) {
  DrawFrame();
  // Set before any rows are drawn, so that DrawSelectionList finds the count unchanged and only
  // moves the thumb.
  list.barCount = list.count;
  if (HasScrollBar(list)) {
    if (opening == ListOpening::Restore) {
      int value = list.TopIndex;
      ScrollBar(kListScrollColumn, kListScrollRow, kListScrollHeight, 0, list.count - 1, 0, value,
                kTopSlot, list.mouseFlag);
    } else {
      int value = list.SelectedIndex;
      ScrollBar(kListScrollColumn, kListScrollRow, kListScrollHeight, 1, list.count, 0, value,
                kSelectionSlot, list.mouseFlag);
    }
  }
  SetTextPosition(1, 1);
  SetColour(14);
  CenterText(title);
  SetColour(15);
  ShowPointer(list);
  list.LastClickTime = SecondsSinceMidnight();
  if (opening == ListOpening::Restore) {
    DrawSelectionList(list);
  } else {
    HidePointer(list);
    WriteRows(list, [](const std::string& text) { return text; });
    ShowPointer(list);
  }
}

void DrawSelectionList(SelectionList& list) {
  // The upper limit is applied last, so an empty list ends with selection 0. The next redraw with
  // entries lifts it back to 1.
  list.SelectedIndex = std::max(list.SelectedIndex, 1);
  list.SelectedIndex = std::min(list.SelectedIndex, list.count);
  if (list.SelectedIndex - 1 < list.TopIndex) list.TopIndex = list.SelectedIndex - 1;
  // With TopIndex 0 and entry 25 selected, TopIndex becomes 5 and the window shows entries 6 to
  // 25.
  if (list.SelectedIndex - kListRows > list.TopIndex)
    list.TopIndex = list.SelectedIndex - kListRows;
  // For an empty list the steps above leave TopIndex at -1; this puts it back to 0.
  list.TopIndex = std::max(list.TopIndex, 0);

  HidePointer(list);
  WriteRows(list, [](const std::string& text) { return LastCharacters(text, kListTextLength); });
  if (list.count != list.barCount)
    RedrawBarForNewCount(list);
  else
    SetSelectionScrollBar(list);
  ShowPointer(list);
}

void SetSelectionScrollBar(SelectionList& list) {
  if (!HasScrollBar(list)) return;
  int value = list.SelectedIndex;
  ScrollBar(kListScrollColumn, kListScrollRow, kListScrollHeight, 1, list.count, 2, value,
            kSelectionSlot, list.mouseFlag);
}

bool NavigateSelectionList(SelectionList& list, const std::string& key) {
  int& selected = list.SelectedIndex;
  if (key == kUp) {
    if (selected <= 1) return false;
    --selected;
  } else if (key == kDown) {
    if (selected >= list.count) return false;
    ++selected;
  } else if (key == kPgDn) {
    // Paging, Home and End redraw and return true even when the selection is already at that end,
    // unlike Up and Down.
    selected = std::min(selected + kListRows, list.count);
  } else if (key == kPgUp) {
    selected = std::max(selected - kListRows, 1);
  } else if (key == kHome) {
    selected = 1;
  } else if (key == kEnd) {
    selected = list.count;
  } else {
    return false;
  }
  DrawSelectionList(list);
  return true;
}

void TrackSelectionScrollBar(SelectionList& list) {
  if (!HasScrollBar(list)) return;
  const int before = list.SelectedIndex;
  // SelectedIndex itself is passed here, not a copy, since the comparison below relies on the call
  // changing it.
  ScrollBar(kListScrollColumn, kListScrollRow, kListScrollHeight, 1, list.count, 1,
            list.SelectedIndex, kSelectionSlot, list.mouseFlag);
  if (list.SelectedIndex != before) DrawSelectionList(list);
}

ListPick PickSelectionEntry(SelectionList& list, double quickInterval) {
  ListPick pick;
  if (!list.mouseFlag) return pick;
  int x = 0, y = 0, buttons = 0;
  ReadMouse(x, y, buttons);
  if (buttons == 0) {
    list.ButtonWasUp = true;
    return pick;
  }
  const bool overRows = x > 32 && x < kListWidth * 8 && y > 32 && y < kListRows * 16 + 32;
  // Keeps the press off blank rows below the last entry. With 5 entries and TopIndex 0 the limit
  // is 112: y = 111 gives 111 / 16 - 1 = entry 5, while y = 112 would give 6.
  if (overRows && y < (list.count - list.TopIndex + 2) * 16) {
    list.SelectedIndex = y / 16 + list.TopIndex - 1;
    const double now = SecondsSinceMidnight();
    pick.picked = true;
    // The button must have been seen up since the last press, so holding it down never counts as a
    // quick click.
    pick.quick = list.ButtonWasUp && now - list.LastClickTime < quickInterval;
    DrawSelectionList(list);
    // Read again after the redraw, so the time spent drawing does not use up the interval for the
    // next click.
    list.LastClickTime = SecondsSinceMidnight();
  }
  list.ButtonWasUp = false;
  return pick;
}

}  // namespace corvane
