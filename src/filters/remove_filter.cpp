// Remove Filter: the filter list in the list window; each removal rewrites the file.
#include "filters/filter_file.h"
#include "filters/filter_list_window.h"
#include "operations.h"
#include "state.h"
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
  const ButtonTable buttons =
      OpenFilterListWindow(list, "Select directories to remove from filter list.", "Remove");

  for (;;) {
    std::string key = KeyPoll();
    NavigateSelectionList(list, key);
    TrackSelectionScrollBar(list);
    const FilterListCommand command = FilterListCommandOf(key, PollButtons(buttons), 'R');
    if (command == FilterListCommand::Command) {
      if (RemoveFilterEntry(list.SelectedIndex) == FilterChange::Done) {
        --list.count;
        if (list.SelectedIndex > list.count) list.SelectedIndex = list.count;
        if (list.count == 0) return;
        DrawSelectionList(list);
      }
    } else if (command == FilterListCommand::Help) {
      DialogHelpViewer("crvn.doc", mouseFlag);
      // This window puts the thumb back through slot 1 by the rows above the window,
      // on the range 0..count - 1; the list's own updates go through slot 2.
      if (list.count > kListRows) {
        int top = list.TopIndex;
        ScrollBar(kListScrollColumn, kListScrollRow, kListScrollHeight, 0, list.count - 1, 2, top,
                  1, mouseFlag);
      }
    } else if (command == FilterListCommand::Quit) {
      return;
    }
    PickSelectionEntry(list, 0.0);  // a pick only selects here
  }
}

}  // namespace corvane
