// The restore list: the catalogue's files, restored one by one or all at once.
#include <string>

#include "operations.h"
#include "restore/restore.h"
#include "restore/selection_list.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace corvane {

namespace {

struct ListButton {
  const char* label;
  int column;
  int hotkey;
};
constexpr ListButton kListButtons[] = {{"Restore", 5, 1},
                                       {"Restore All", 20, 9},
                                       {"Help", 35, 1},
                                       {"Quit", 50, 1},
                                       {"Reload List", 65, 8}};
constexpr int kListButtonRow = 27;
constexpr int kListButtonWidth = 13;

enum Button { kRestore = 1, kRestoreAll, kHelp, kQuit, kReload };

// One file; Cancel in the disk-not-ready box gives up only this file.
void RestoreEntry(int n) {
  if (Abandonable([n] { RestoreOneFile(n); })) DisarmHandler();
}

// Restores the selected entry and takes it off the list: false when none is left.
bool RestoreSelected(SelectionList& list) {
  RestoreEntry(list.SelectedIndex);
  auto& rows = S.RestoreList.Rows();
  rows.erase(rows.begin() + (list.SelectedIndex - 1));
  list.count = S.RestoreList.Size();
  if (list.SelectedIndex > list.count) list.SelectedIndex = list.count;
  if (list.count == 0) return false;
  DrawSelectionList(list);
  return true;
}

ButtonTable DrawListButtons() {
  ButtonTable buttons;
  if (S.MouseFlag) MouseHide();
  for (const ListButton& b : kListButtons) {
    buttons.push_back({b.column, kListButtonRow, kListButtonWidth, 0});
    DrawButton(b.column, kListButtonRow, kListButtonWidth, b.label, b.hotkey);
  }
  if (S.MouseFlag) MouseShow();
  return buttons;
}

}  // namespace

ListEnd RunRestoreList() {
  S.ArmedEntry = -1;
  SelectionList& list = S.RestoreWindow;
  list = SelectionList{};
  list.entry = [](int n) { return S.RestoreList(n).OriginalPath; };
  list.count = S.RestoreList.Size();
  list.mouseFlag = S.MouseFlag;
  OpenSelectionList(list, "Select file to restore.", ListOpening::Restore);
  const ButtonTable buttons = DrawListButtons();

  for (;;) {
    const std::string key = KeyPoll(PollKind::Waiting);
    NavigateSelectionList(list, key);
    TrackSelectionScrollBar(list);
    const int clicked = PollButtons(buttons);

    if (key == kEnter || clicked == kRestore || key == AltKey('R')) {
      if (list.count > 0 && !RestoreSelected(list)) return ListEnd::Done;
    } else if (clicked == kRestoreAll || key == AltKey('A')) {
      if (list.count > 0) {
        for (int n = 1; n <= list.count; ++n) {
          list.SelectedIndex = n;
          RestoreEntry(n);
          // Esc between two files ends the restore after the file in work.
          if (n < list.count && KeyPoll(PollKind::Busy) == kEsc) break;
        }
        return ListEnd::Done;
      }
    } else if (clicked == kHelp || key == kF1 || key == AltKey('H')) {
      DialogHelpViewer("crvn.doc", S.MouseFlag);
      SetSelectionScrollBar(list);
    } else if (clicked == kQuit || key == kEsc || key == AltKey('Q')) {
      return ListEnd::Done;
    } else if (clicked == kReload || key == AltKey('L')) {
      return ListEnd::Reload;
    }

    const ListPick pick = PickSelectionEntry(list, kRestoreQuickClick);
    if (!pick.quick) continue;
    if (list.SelectedIndex != S.ArmedEntry) {
      S.ArmedEntry = list.SelectedIndex;
      continue;
    }
    S.ArmedEntry = -1;
    if (!RestoreSelected(list)) return ListEnd::Done;
    // The next quick click counts from now, not from before the copy.
    list.LastClickTime = SecondsSinceMidnight();
  }
}

}  // namespace corvane
