// The backup's second stage: the table of directories the file search visits.
#include <string>

#include "backup/backup.h"
#include "backup/scan.h"
#include "number_text.h"
#include "state.h"
#include "ui/input.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {

namespace {

bool PassedOver(const std::string& name) {
  return name == "CRVNTEMP" || (name == "TEMP" && S.LockOutTemp);
}

// Collects every directory below the starting directory; false after the limit
// message.
WalkEnd CollectTree() {
  ProgressLine("Building directory tree.");
  return WalkDirectories(
      S.DirCount, kDirLimit, [](int w) { return EntryPath(w, "*.*"); },
      [](int parent, const std::string& name) {
        if (PassedOver(name)) return true;
        if (++S.DirCount > kDirLimit) {
          TellDirectoryLimit(kDirLimit);
          return false;
        }
        S.DirTable(S.DirCount) = SubdirEntryForm(S.DirTable(parent), name);
        return true;
      });
}

bool Filtered(const std::string& path, const std::string& destination) {
  if (path == destination) return true;
  for (int f = 1; f <= kFilterCapacity && f <= S.FilterList.Size(); ++f) {
    const std::string& filter = S.FilterList(f);
    if (filter.empty()) break;
    if (path == filter) return true;
  }
  return false;
}

// Drops the destination and the directories of the filter list; each removal takes
// that directory only, its subdirectories have entries of their own.
void FilterPass() {
  std::string destination = S.Destination;
  while (!destination.empty() && destination.back() == '\\') destination.pop_back();
  auto& rows = S.DirTable.Rows();
  int n = S.DirCount;
  for (int i = 1; i <= n && i <= S.DirCount;) {
    if (S.DirTable(i).empty()) break;
    if (!Filtered(FilterPath(i), destination)) {
      ++i;
      continue;
    }
    rows.erase(rows.begin() + (i - 1));
    rows.emplace_back();
    --S.DirCount;
  }
}

}  // namespace

StageResult BuildDirTable() {
  S.DirTable = Table<std::string>(kDirLimit);
  S.DirTable(1) = FirstEntryForm(S.StartDir);
  S.DirCount = 1;
  SetColour(14);
  HidePointer();
  ClearScreen();
  CenterText("Press Esc to stop.");
  ShowPointer();
  WriteText("", true);
  SetColour(15);
  if (S.SearchAll) {
    switch (CollectTree()) {
      case WalkEnd::Esc:
        return StageResult::EndBackup;
      case WalkEnd::Refused:
        return StageResult::BackToSetUp;
      case WalkEnd::Complete:
        break;
    }
    FilterPass();
  }
  if (S.DirCount == 0) {
    OkBox({"Error!", "No directories were found that were", "not screened out by various filters.",
           ""},
          S.MouseFlag);
    return StageResult::BackToSetUp;
  }
  return StageResult::Continue;
}

}  // namespace corvane
