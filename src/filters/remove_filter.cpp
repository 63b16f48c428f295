// Remove Filter: the filter list in the list window; each removal rewrites the file.
#include "filters/filter_file.h"
#include "operations.h"
#include "restore/selection_list.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/scrollbar.h"

namespace corvane {

void RemoveFilter(int mouseFlag) {
  if (mouseFlag) MouseHide();
  ClearScreen();
  SelectionList list;
  list.entry = [](int n) { return S.FilterList(n); };
  list.count = FilterCount();
  list.mouseFlag = mouseFlag;
  OpenSelectionList(list, "Select directories to remove from filter list.", ListOpening::Filter);
  const ButtonTable buttons = {{20, 27, 8, 0}, {36, 27, 8, 0}, {52, 27, 8, 0}};
  if (mouseFlag) MouseHide();
  DrawButton(20, 27, 8, "Remove", 1);
  DrawButton(36, 27, 8, "Help", 1);
  DrawButton(52, 27, 8, "Quit", 1);
  if (mouseFlag) MouseShow();

  for (;;) {
    std::string key = KeyPoll();
    NavigateSelectionList(list, key);
    TrackSelectionScrollBar(list);
    int clicked = PollButtons(buttons);
    if (key == kEnter || clicked == 1 || key == AltKey('R')) {
      if (RemoveFilterEntry(list.SelectedIndex) == FilterChange::Done) {
        --list.count;
        if (list.SelectedIndex > list.count) list.SelectedIndex = list.count;
        if (list.count == 0) return;
        DrawSelectionList(list);
      }
    } else if (clicked == 2 || key == kF1 || key == AltKey('H')) {
      DialogHelpViewer("crvn.doc", mouseFlag);
      // This window puts the thumb back through slot 1 by the rows above the window,
      // on the range 0..count - 1; the list's own updates go through slot 2.
      if (list.count > kListRows) {
        int top = list.TopIndex;
        ScrollBar(kListScrollColumn, kListScrollRow, kListScrollHeight, 0, list.count - 1, 2, top,
                  1, mouseFlag);
      }
    } else if (clicked == 3 || key == kEsc || key == AltKey('Q')) {
      return;
    }
    PickSelectionEntry(list, 0.0);  // a pick only selects here
  }
}

}  // namespace corvane
