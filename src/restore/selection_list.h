#pragma once
// The full-screen list window shared by the restore list and the two filter dialogs:
// a frame, a title, 20 rows of entries, a scroll bar, the cursor keys and mouse
// picking. The dialog owns the entries and its buttons and commands; each pass of its
// poll loop runs, in order:
//   key = KeyPoll(); NavigateSelectionList(list, key); [its letter jump];
//   TrackSelectionScrollBar(list); PollButtons and its commands;
//   PickSelectionEntry(list, interval).
#include <functional>
#include <string>

namespace corvane {

inline constexpr int kListRows = 20;          // visible rows
inline constexpr int kListWidth = 70;         // width figure in text columns
inline constexpr int kListTextLength = 63;    // a redraw shows the last 63 characters
inline constexpr int kListScrollColumn = 74;  // the scroll bar's place
inline constexpr int kListScrollRow = 2;
inline constexpr int kListScrollHeight = kListRows + 2;

struct SelectionList {
  // The text of entry n, asked only for 1 <= n <= count.
  std::function<std::string(int n)> entry;
  int count = 0;  // the dialog keeps it in step when it removes entries
  int mouseFlag = 0;
  int TopIndex = 0;       // entries above the window
  int SelectedIndex = 1;  // the selected entry
  double LastClickTime = 0;
  bool ButtonWasUp = false;
  int barCount = 0;  // the count the scroll bar was last drawn for

  // Entry n, or an empty text for a number outside 1..count.
  std::string Text(int n) const { return n >= 1 && n <= count && entry ? entry(n) : std::string(); }
};

// How the window opens: the restore list draws its rows with DrawSelectionList and its
// scroll bar from the top index; the filter dialogs write their rows whole and draw
// the bar from the selection.
enum class ListOpening { Restore, Filter };

// Draws the frame, the scroll bar, the title and the rows. The caller hides the pointer
// first (when mouseFlag is non-zero) and draws its buttons afterwards; the pointer is
// shown on return. Sets LastClickTime to now.
void OpenSelectionList(SelectionList& list, const std::string& title, ListOpening opening);

// Keeps the selection within 1..count and in view, redraws the rows, moves the thumb.
void DrawSelectionList(SelectionList& list);

// Up, Down, PgDn, PgUp, Home, End: true when the key moved the selection (and the
// list was redrawn). Up on the first entry and Down on the last do nothing.
bool NavigateSelectionList(SelectionList& list, const std::string& key);

// Follows a drag of the thumb or a click in the trough; redraws when the selection moved.
void TrackSelectionScrollBar(SelectionList& list);

// Puts the thumb back on the selection (after a window that covered the list).
void SetSelectionScrollBar(SelectionList& list);

struct ListPick {
  bool picked = false;  // a button held over a row showing an entry: it is now selected
  bool quick = false;   // ... within the interval of the end of the previous press
};

// Mouse picking (only with a mouse): a press over a row that shows an entry selects it.
ListPick PickSelectionEntry(SelectionList& list, double quickInterval);

// The last `length` characters of a text (the whole text when shorter).
std::string LastCharacters(const std::string& text, int length);

}  // namespace corvane
