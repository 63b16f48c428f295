#pragma once
// What other services tell the search record.
#include "dos/resolve.h"

struct stat;

namespace corvane {

// The program has just read the status of the regular file at path, resolved afresh
// to the host name hostName in its folder: when that is the entry found last (the path
// still leads to the folder it was found in), whose status was not read yet, the found
// entry takes it, as it would have read it itself at its first query a moment later.
void NoteFoundStatus(const DosPath& path, const std::string& hostName, const struct stat& st);

// The entry found last, when the path names it in the folder it was found in and that
// folder's listing is still as the search read it, so that the name still leads to the
// same host name there: a query of each file a search finds looks up nothing.
// nullptr otherwise.
const FoundEntry* FoundInItsFolder(const DosPath& path);
// The same for a path not parsed yet, when it spells the entry's path as the search's
// folder and found name do ("C:\FOLDER\NAME.EXT", the way a walk joins them), which
// can only parse to it; nullptr for any other spelling, which then takes the parse.
const FoundEntry* FoundInItsFolder(const std::string& path);
// The entry found last takes the status read of the file it names, when it has none yet.
void NoteFoundStatus(const struct stat& st);

// Ends the running search and parses the pattern of a new one: PathNotFound for a
// pattern that names no entry.
DosStatus BeginSearch(const std::string& pattern, DosPath& parsed);

}  // namespace corvane
