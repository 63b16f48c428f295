// Add Filter: the starting-directory dialog, the candidate scan, and the list from
// which directories are added to the filter list.
#include <string>
#include <vector>

#include "dos/dos.h"
#include "filters/candidates.h"
#include "filters/filter_dialogs.h"
#include "number_text.h"
#include "operations.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/input.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {

namespace {

// With a zero flag neither this nor Show touches the pointer, so callers can pair them around
// drawing without testing for a mouse.
void Hide(int mouseFlag) {
  if (mouseFlag) MouseHide();
}
void Show(int mouseFlag) {
  if (mouseFlag) MouseShow();
}

// The starting directory, or "" when the user quits.
std::string AskStartingDir(int mouseFlag) {
  for (;;) {
    Hide(mouseFlag);
    ClearScreen();
    const ButtonTable buttons = {{20, 25, 8, 0}, {52, 25, 8, 0}, {36, 25, 8, 0}};
    DrawButton(20, 25, 8, "Ok", 1);
    DrawButton(52, 25, 8, "Quit", 1);
    DrawButton(36, 25, 8, "Help", 1);
    const FieldTable fields = {{25, 5, 20}};
    std::vector<std::string> texts = {"C:\\"};
    int current = 1;
    SetTextPosition(5, 4);
    WriteText("Starting Directory");
    DrawFields(fields, texts, current, mouseFlag);
    Show(mouseFlag);

    bool accepted = false;
    while (!accepted) {
      std::string key = KeyPoll();
      // The keys stand in the order of the button table (Ok, Quit, Help), not in screen order; a
      // button moved in one list must move in the other.
      key = ClickedKey(PollButtons(buttons), key, {kEnter, kEsc, AltKey('H')});
      // No key this time round: the branch is empty instead of a continue, so that PickField below
      // still runs.
      if (key.empty()) {
      } else if (key == AltKey('O') || key == kEnter) {
        accepted = true;
      } else if (key == AltKey('H') || key == kF1) {
        DialogHelpViewer("crvn.doc", mouseFlag);
      } else if (key == AltKey('Q') || key == kEsc) {
        return "";
      } else {
        EditFieldKey(fields, texts, current, key, mouseFlag);
      }
      PickField(fields, texts, current, mouseFlag);
    }

    // Trailing backslashes go, except where the text ends in ":\", since a drive's root needs its
    // own: "C:\DOS\" becomes "C:\DOS" while "C:\" stays.
    std::string dir = texts[0];
    if (dir.size() < 2 || dir.compare(dir.size() - 2, 2, ":\\") != 0)
      while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    // An empty text, or one of backslashes alone, is refused here, because the caller reads "" as
    // Quit.
    if (!dir.empty() && DirExists(dir)) return dir;
    OkBox({"Error!", dir + " is not a valid directory.", ""}, mouseFlag);
  }
}

// The progress screen, the scan, the drop of filtered candidates and the sort;
// false when Add Filter ends here.
bool CollectCandidates(const std::string& startingDir, CandidateList& list, int mouseFlag) {
  Hide(mouseFlag);
  ClearScreen();
  Show(mouseFlag);
  Hide(mouseFlag);
  SetColour(14);
  CenterText("Press Esc to stop.");
  SetColour(15);
  WriteText("", true);
  CenterText("Building directory tree.");
  Show(mouseFlag);
  // A scan that ends in any other way drops what it has gathered, and no message is shown from
  // here.
  if (ScanCandidates(startingDir, list) != ScanResult::Complete) return false;
  if (!DropFilteredCandidates(list)) return false;
  // Counted after the drop, so zero covers both a path without directories and one whose
  // directories are all filtered already, as the message says.
  if (list.count == 0) {
    OkBox({"No directories found in this search path or",
           "all directories in search path are already",
           "in filter list. Cancelling Add Filter operation.", ""},
          mouseFlag);
    return false;
  }
  Hide(mouseFlag);
  CenterText(NumberText(list.count) + " directories found.");
  CenterText("Sorting directory list.");
  Show(mouseFlag);
  return SortCandidates(list);
}

}  // namespace

// Runs the steps in order, each able to end the operation: the capacity check, the starting
// directory, the collected candidates, then the list to pick from.
void AddFilter(int mouseFlag) {
  // A filled entry at the capacity index means a full list, tested first so that nobody waits for
  // a scan whose results could not be added.
  if (!S.FilterList(kFilterCapacity).empty()) {
    OkBox({"Sorry, you have reached the maximum", "number of directories you can filter.", ""},
          mouseFlag);
    return;
  }
  std::string startingDir = AskStartingDir(mouseFlag);
  if (startingDir.empty()) return;
  CandidateList list;
  if (!CollectCandidates(startingDir, list, mouseFlag)) return;
  RunCandidateList(list, mouseFlag);
}

}  // namespace corvane
