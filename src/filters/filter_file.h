#pragma once
// The filter file SkipDir.dat in HomeDir, always matching FilterList entries 1..200.
#include <string>
#include <vector>

namespace corvane {

// The filter file in HomeDir.
std::string FilterFilePath();
// Every non-empty line of the filter file, in order; false when it could not be read
// to its end (a failure, a Ctrl+Z before the end, a line too long to take whole: lines
// then holds what was read). emptyLineMet: empty lines were dropped.
bool ReadFilterFile(std::vector<std::string>& lines, bool& emptyLineMet);
// Replaces the filter file by these lines. The new file is written completely beside
// the old one and then put in its place, so a failure (thrown) leaves the old file
// whole, and no other file is touched.
void ReplaceFilterFile(const std::vector<std::string>& lines);

enum class FilterChange { Done, ListFull, NotSaved };

// Puts the path into the first empty entry of 1..200 and adds it to the file.
// ListFull: nothing changed. NotSaved: the file could not be written; the user has
// been told, and the list is as before, as the file still has it.
FilterChange AppendFilterEntry(const std::string& path);
// Removes entry n (1 <= n <= count of entries) and rewrites the file from entries
// 1..200. NotSaved: as above, the entry is back in its place.
FilterChange RemoveFilterEntry(int n);
// Rewrites the whole file from entries 1..200; false when it could not be written, or
// the list holds only what could be read of it (the file is then as it was).
bool SaveFilterFile();
// The number of entries from 1 up to the first empty one, at most 200.
int FilterCount();

}  // namespace corvane
