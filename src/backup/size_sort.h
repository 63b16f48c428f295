#pragma once
// The largest-first order of the file list, as the pairwise exchange procedure makes
// it: for every i, for every j from the end down to i + 1, entries i and j are
// exchanged when FileSize(j) > FileSize(i). Entries of equal size end up in exactly
// the order that procedure leaves them in.
#include <functional>

#include "backup/backup_state.h"

namespace corvane {

// Exchanges FileSize, NamePart, ExtPart and FileDir of entries i and j (not Asked).
void ExchangeEntries(BackupListArrays& list, int i, int j);

// Orders entries 0..count-1. keepGoing is asked at a bounded rate (once per exchange
// and once every few hundred entries); the sort stops, leaving the list part-sorted,
// as soon as it answers false. Returns false when it was stopped.
bool SortLargestFirst(BackupListArrays& list, int count, const std::function<bool()>& keepGoing);

}  // namespace corvane
