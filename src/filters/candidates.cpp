#include "filters/candidates.h"

#include <utility>

#include "backup/backup.h"
#include "dos/dos.h"
#include "number_text.h"
#include "state.h"
#include "ui/input.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

bool EscPressed() {
  return KeyPoll(PollKind::Busy) == kEsc;
}

void TellTooMany() {
  OkBox({"More than" + NumberText(kCandidateCapacity) + " directories were found.",
         "This exceeds the limit that this program can handle.",
         "Please limit your search by selecting a starting directory.", ""},
        S.MouseFlag);
}

}  // namespace

ScanResult ScanCandidates(const std::string& startingDir, CandidateList& list) {
  list = CandidateList{};
  list.entries(1) = startingDir;
  list.count = 1;
  for (int position = 1;; ++position) {
    if (EscPressed()) return ScanResult::Stopped;
    if (position > list.count) return ScanResult::Complete;
    const std::string parent = list.entries(position);
    for (int code = FindFirst(CollapseBackslashes(parent + "\\" + "*.*"), kAttrDirectory);
         code == 0; code = FindNext()) {
      if (!(FoundAttribute() & kAttrDirectory)) continue;
      std::string name = FoundName();
      if (name == "." || name == "..") continue;
      if (list.count == kCandidateCapacity) {
        TellTooMany();
        return ScanResult::TooMany;
      }
      std::string path = parent + "\\" + name;
      if (path[0] == '\\') path.erase(0, 1);
      list.entries(++list.count) = CollapseBackslashes(path);
    }
  }
}

bool DropFilteredCandidates(CandidateList& list) {
  int i = 1;
  while (i <= list.count) {
    bool removed = false;
    for (int f = 1; f <= kFilterCapacity && !S.FilterList(f).empty(); ++f) {
      if (EscPressed()) return false;
      if (S.FilterList(f) == list.entries(i)) {
        RemoveCandidate(list, i);
        removed = true;
        break;
      }
    }
    // After a removal the candidate now at i is compared from the first filter again.
    if (!removed) ++i;
  }
  return true;
}

bool SortCandidates(CandidateList& list) {
  for (int a = 1; a <= list.count; ++a)
    for (int b = list.count; b >= a; --b) {
      if (EscPressed()) return false;
      if (list.entries(b) < list.entries(a)) std::swap(list.entries(a), list.entries(b));
    }
  return true;
}

void RemoveCandidate(CandidateList& list, int n) {
  for (int i = n; i < list.count; ++i) list.entries(i) = std::move(list.entries(i + 1));
  list.entries(list.count).clear();
  --list.count;
}

}  // namespace corvane
