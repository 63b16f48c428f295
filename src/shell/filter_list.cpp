// Loading the filter list from the filter file.
#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "number_text.h"
#include "shell/quiet_kill.h"
#include "shell/shell.h"
#include "state.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

// The filter file whose failed read the user has been told of; cleared by a good
// read, so a lasting fault is told once rather than at every reset.
std::string toldUnreadable;

// Every non-empty line of the file, in order; false when it could not be read to its end.
bool ReadFilterLines(const std::string& path, std::vector<std::string>& lines, bool& emptyLineMet) {
  try {
    TextFile file(path, OpenMode::Input);
    while (!file.Eof()) {
      std::string line = file.ReadLine();
      if (line.empty())
        emptyLineMet = true;
      else
        lines.push_back(std::move(line));
    }
    file.Close();
    return true;
  } catch (const DosFailure&) {
    return false;
  }
}

// Writes the lines to a new file first and only then puts it in the old one's place,
// so a failed write leaves the old file whole.
void RewriteFilterFile(const std::string& path, const std::vector<std::string>& lines) {
  const std::string fresh = S.HomeDir + "SKIPDIR.NEW";
  try {
    {
      TextFile file(fresh, OpenMode::Output);
      for (const std::string& line : lines) file.WriteLine(line);
      file.Close();
    }
    Name(fresh, path);
  } catch (const DosFailure&) {
    QuietKill(fresh);  // the old file, empty lines and all, loads the same next time
  }
}

}  // namespace

void LoadFilterList() {
  const std::string path = S.HomeDir + "SkipDir.Dat";
  if (FindFile(path).empty()) return;
  std::vector<std::string> lines;
  bool emptyLineMet = false;
  const bool complete = ReadFilterLines(path, lines, emptyLineMet);
  const int loaded = std::min(static_cast<int>(lines.size()), S.FilterList.Size());
  for (int i = 1; i <= loaded; ++i) S.FilterList(i) = lines[i - 1];
  if (!complete) {
    // Never rewrite from part of the file: that would lose the rest.
    if (toldUnreadable != path) {
      toldUnreadable = path;
      OkBox({"The filter file " + path + " could not be read to its end.",
             "Only the" + NumberText(loaded) + " filters read before the fault are in use.", ""},
            S.MouseFlag);
    }
    return;
  }
  if (toldUnreadable == path) toldUnreadable.clear();
  if (emptyLineMet) RewriteFilterFile(path, lines);
}

}  // namespace corvane
