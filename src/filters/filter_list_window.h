#pragma once
// What the two filter list windows share: the window with its three buttons and the
// key table of their commands.
#include <string>

#include "restore/selection_list.h"
#include "ui/buttons.h"

namespace corvane {

// Opens the list window under `title` with the buttons `command`, "Help" and "Quit"
// on row 27, and returns their table. The caller has hidden the pointer. From then on
// list.entry gives each text as the rows show it (its last kListTextLength
// characters); the dialog keeps its own entries for its commands.
ButtonTable OpenFilterListWindow(SelectionList& list, const std::string& title,
                                 const std::string& command);

enum class FilterListCommand { None, Command, Help, Quit };

// One pass's command: the window's own one (Enter, button 1 or Alt+`letter`), Help
// (button 2, F1, Alt+H) or Quit (button 3, Esc, Alt+Q).
FilterListCommand FilterListCommandOf(const std::string& key, int clicked, char letter);

}  // namespace corvane
