/*
 * Builds a list of directories in place, on entries numbered from 1: a breadth-first scan fills
 * it, a second step drops what the filter list already names, and a third sorts the rest. Esc can
 * end each step early and leave the list partly processed, so the caller has to check each result
 * before going on.
 */
#include "filters/candidates.h"

#include <utility>

#include "backup/backup.h"
#include "backup/scan.h"
#include "state.h"
#include "ui/input.h"

namespace corvane {

namespace {

bool EscPressed() {
  return KeyPoll(PollKind::Busy) == kEsc;
}

}  // namespace

ScanResult ScanCandidates(const std::string& startingDir, CandidateList& list) {
  list = CandidateList{};
  list.entries(1) = startingDir;
  list.count = 1;
  WalkEnd end = WalkDirectories(
      list.count, kCandidateCapacity,
      [&list](int w) { return CollapseBackslashes(list.entries(w) + "\\" + "*.*"); },
      [&list](int parent, const std::string& name) {
        // Tested before the increment, so no write goes past the last entry; the starting
        // directory takes one place.
        if (list.count == kCandidateCapacity) {
          TellDirectoryLimit(kCandidateCapacity);
          return false;
        }
        list.entries(++list.count) = SubdirEntryForm(list.entries(parent), name);
        return true;
      });
  switch (end) {
    case WalkEnd::Esc:
      return ScanResult::Stopped;
    case WalkEnd::Refused:
      return ScanResult::TooMany;
    case WalkEnd::Complete:
      break;
  }
  return ScanResult::Complete;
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
  // Pass a brings the smallest of entries a..count to a: C, A, B becomes B, A, C and then A, B, C.
  for (int a = 1; a <= list.count; ++a)
    for (int b = list.count; b >= a; --b) {
      if (EscPressed()) return false;
      if (list.entries(b) < list.entries(a)) std::swap(list.entries(a), list.entries(b));
    }
  return true;
}

void RemoveCandidate(CandidateList& list, int n) {
  for (int i = n; i < list.count; ++i) list.entries(i) = std::move(list.entries(i + 1));
  // When n is the last entry nothing was moved, and this alone removes the path.
  list.entries(list.count).clear();
  --list.count;
}

}  // namespace corvane
