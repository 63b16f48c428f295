#pragma once
// What other services tell the search record.
#include "dos/resolve.h"

struct stat;

namespace corvane {

// The program has just read the status of the regular file at path, resolved afresh
// through the very names it has on the host: when that is the entry found last, whose
// status was not read yet, the found entry takes it, as it would have read it itself
// at its first query a moment later.
void NoteFoundStatus(const DosPath& path, const struct stat& st);

// Ends the running search and parses the pattern of a new one: PathNotFound for a
// pattern that names no entry.
DosStatus BeginSearch(const std::string& pattern, DosPath& parsed);

}  // namespace corvane
