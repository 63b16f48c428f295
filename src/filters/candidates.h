#pragma once
// Add Filter's candidate directories: collected below the starting directory, then
// cleared of those already filtered, then sorted.
#include <string>

#include "table.h"

namespace corvane {

inline constexpr int kCandidateCapacity = 2000;

struct CandidateList {
  Table<std::string> entries = Table<std::string>(kCandidateCapacity);
  int count = 0;
};

enum class ScanResult { Complete, Stopped, TooMany };

// Breadth first from the starting directory (entry 1), full paths keeping its drive;
// only "." and ".." are passed over. Stopped: Esc. TooMany: more than 2000 found (the
// user has been told).
ScanResult ScanCandidates(const std::string& startingDir, CandidateList& list);
// Removes the candidates that FilterList entries 1..200 name already; false on Esc.
bool DropFilteredCandidates(CandidateList& list);
// Ascending by character codes; false on Esc.
bool SortCandidates(CandidateList& list);
// Removes entry n; the later ones move up.
void RemoveCandidate(CandidateList& list, int n);

}  // namespace corvane
