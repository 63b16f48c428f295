// Loading the filter list from the filter file.
#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "filters/filter_file.h"
#include "number_text.h"
#include "shell/shell.h"
#include "state.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

// The filter file whose failed read the user has been told of; cleared by a good
// read, so a lasting fault is told once rather than at every reset.
std::string toldUnreadable;

}  // namespace

void LoadFilterList() {
  const std::string path = FilterFilePath();
  std::vector<std::string> lines;
  bool emptyLineMet = false;
  bool complete = false;
  try {
    if (FindFile(path).empty()) return;
    complete = ReadFilterFile(lines, emptyLineMet);
  } catch (const DosFailure&) {
  }
  const int loaded = std::min(static_cast<int>(lines.size()), S.FilterList.Size());
  for (int i = 1; i <= loaded; ++i) S.FilterList(i) = lines[i - 1];
  if (!complete) {
    // Never rewrite from part of the file: that would lose the rest.
    S.FilterFilePartlyRead = true;
    if (toldUnreadable != path) {
      toldUnreadable = path;
      OkBox({"The filter file " + path + " could not be read to its end.",
             "Only the" + NumberText(loaded) + " filters read before the fault are in use.", ""},
            S.MouseFlag);
    }
    return;
  }
  if (toldUnreadable == path) toldUnreadable.clear();
  if (emptyLineMet) {
    try {
      ReplaceFilterFile(lines);
    } catch (const DosFailure&) {
      // The old file, empty lines and all, loads the same next time.
    }
  }
}

}  // namespace corvane
