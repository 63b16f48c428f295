#pragma once
// Where the installed copies of the program's own files (the help document) are.
#include <string>
#include <vector>

namespace corvane {

// In lookup order: $XDG_DATA_HOME/corvane (~/.local/share/corvane), the corvane folder
// of each $XDG_DATA_DIRS entry (/usr/local/share and /usr/share when unset), then
// ../share/corvane beside the folder that holds the executable, so that an install
// works in whatever prefix it was put.
std::vector<std::string> DataFolders(const std::string& executable);

// The host path of the running executable ("" when it cannot be told).
std::string ExecutablePath();

}  // namespace corvane
