// Add Filter's list window: each directory added leaves the list at once.
#include <cctype>

#include "filters/filter_dialogs.h"
#include "filters/filter_file.h"
#include "filters/filter_list_window.h"
#include "operations.h"
#include "ui/input.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

// A letter selects the first candidate from the selection on whose fourth character
// (the first letter of the top-level directory in C:\DOS) is that letter.
void JumpToLetter(SelectionList& list, const CandidateList& candidates, const std::string& key) {
  if (key.size() != 1) return;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  if (letter < 'A' || letter > 'Z') return;
  // The search starts at the selection itself and does not wrap, so a letter that already matches
  // there leaves the selection where it is.
  for (int i = list.SelectedIndex; i <= candidates.count; ++i) {
    const std::string& path = candidates.entries(i);
    if (path.size() >= 4 && path[3] == letter) {
      list.SelectedIndex = i;
      DrawSelectionList(list);
      return;
    }
  }
}

}  // namespace

void RunCandidateList(CandidateList& candidates, int mouseFlag) {
  SelectionList list;
  // Captured by reference, so redraws follow removals; candidates must outlive list.
  list.entry = [&candidates](int n) { return candidates.entries(n); };
  list.count = candidates.count;
  list.mouseFlag = mouseFlag;
  // OpenFilterListWindow expects the pointer hidden and shows it again once the buttons are drawn.
  if (mouseFlag) MouseHide();
  const ButtonTable buttons =
      OpenFilterListWindow(list, "Select directories to filter out of backup procedure.", "Add");

  for (;;) {
    // One key per pass serves navigation, letter jump and command alike: a plain A jumps, while
    // Alt+A adds.
    std::string key = KeyPoll();
    NavigateSelectionList(list, key);
    JumpToLetter(list, candidates, key);
    TrackSelectionScrollBar(list);
    const FilterListCommand command = FilterListCommandOf(key, PollButtons(buttons), 'A');
    if (command == FilterListCommand::Command) {
      // The path comes from candidates because list.entry now cuts long texts to their last
      // characters, and the filter file needs the full path.
      FilterChange change = AppendFilterEntry(candidates.entries(list.SelectedIndex));
      if (change == FilterChange::ListFull) {
        OkBox({"Sorry, the list of subdirectories to filter out is",
               "full. No more can be added unless you remove some.", "Add Filter operation ending.",
               ""},
              mouseFlag);
        return;
      }
      // After NotSaved the candidate stays listed, so the user can try again.
      if (change == FilterChange::Done) {
        RemoveCandidate(candidates, list.SelectedIndex);
        list.count = candidates.count;
        if (list.count == 0) return;
        // Removing entry 5 of 5 leaves count 4 and moves the selection to 4; removing entry 2
        // keeps it at 2, now on the former third entry.
        if (list.SelectedIndex > list.count) list.SelectedIndex = list.count;
        DrawSelectionList(list);
      }
    } else if (command == FilterListCommand::Help) {
      DialogHelpViewer("crvn.doc", mouseFlag);
      if (list.count > 1) SetSelectionScrollBar(list);
    } else if (command == FilterListCommand::Quit) {
      return;
    }
    PickSelectionEntry(list, 0.0);  // a pick only selects here
  }
}

}  // namespace corvane
