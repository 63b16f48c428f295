#include "filters/filter_list_window.h"

#include <utility>

#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

ButtonTable OpenFilterListWindow(SelectionList& list, const std::string& title,
                                 const std::string& command) {
  // The window writes its first rows whole, and a long path would run past the frame
  // and over the scroll bar: it gets every text already as its redraws show it.
  list.entry = [text = std::move(list.entry)](int n) {
    std::string shown = text(n);
    if (shown.size() > static_cast<std::size_t>(kListTextLength))
      shown.erase(0, shown.size() - kListTextLength);
    return shown;
  };
  OpenSelectionList(list, title, ListOpening::Filter);
  if (list.mouseFlag) MouseHide();
  DrawButton(20, 27, 8, command, 1);
  DrawButton(36, 27, 8, "Help", 1);
  DrawButton(52, 27, 8, "Quit", 1);
  if (list.mouseFlag) MouseShow();
  return {{20, 27, 8, 0}, {36, 27, 8, 0}, {52, 27, 8, 0}};
}

FilterListCommand FilterListCommandOf(const std::string& key, int clicked, char letter) {
  if (key == kEnter || clicked == 1 || key == AltKey(letter)) return FilterListCommand::Command;
  if (clicked == 2 || key == kF1 || key == AltKey('H')) return FilterListCommand::Help;
  if (clicked == 3 || key == kEsc || key == AltKey('Q')) return FilterListCommand::Quit;
  return FilterListCommand::None;
}

}  // namespace corvane
