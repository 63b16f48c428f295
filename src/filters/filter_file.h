#pragma once
// The filter file SkipDir.dat in HomeDir, always matching FilterList entries 1..200.
#include <string>

namespace corvane {

// Puts the path into the first empty entry of 1..200 and appends it to the file;
// false (nothing changed) when the list is full.
bool AppendFilterEntry(const std::string& path);
// Rewrites the whole file from entries 1..200.
void SaveFilterFile();

}  // namespace corvane
