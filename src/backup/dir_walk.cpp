// The breadth-first directory walk shared by the backup's scan and Add Filter's.
#include <string>
#include <vector>

#include "backup/scan.h"
#include "dos/dos.h"
#include "number_text.h"
#include "state.h"
#include "ui/input.h"
#include "ui/msgbox.h"

namespace corvane {

WalkEnd WalkDirectories(const int& count, int limit, const std::function<std::string(int)>& pattern,
                        const std::function<bool(int, const std::string&)>& subdir) {
  for (int w = 1; w <= limit && (w == 1 || w <= count); ++w) {
    if (KeyPoll(PollKind::Busy) == kEsc) return WalkEnd::Esc;
    // The directory's search runs to its end before the visitor sees its names, so
    // only one search is ever open.
    std::vector<std::string> names;
    for (int found = FindFirst(pattern(w), kAttrDirectory); found == 0; found = FindNext()) {
      if (!FoundIsDirectory()) continue;
      std::string name = FoundName();
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    for (const std::string& name : names)
      if (!subdir(w, name)) return WalkEnd::Refused;
  }
  return WalkEnd::Complete;
}

void TellDirectoryLimit(int limit) {
  OkBox({"More than" + NumberText(limit) + " directories were found.",
         "This exceeds the limit that this program can handle.",
         "Please limit your search by selecting a starting directory.", ""},
        S.MouseFlag);
}

}  // namespace corvane
