#pragma once
// The help document in memory: fixed-width lines, entries 0 to n + 30 for a document
// of n lines; entry 0 and the entries after the document hold zero bytes.
#include <string>
#include <vector>

namespace corvane {

inline constexpr int kHelpWidth = 59;  // characters of a line, shown and printed
inline constexpr int kPageLines = 16;  // text rows of the viewer
// The most lines kept; a longer document is cut and its last line kept says so.
inline constexpr int kHelpLineLimit = 32000;
inline constexpr const char* kHelpCutNote = "[The help document is cut here, after 32000 lines.]";

struct HelpDocument {
  std::vector<std::string> HelpLines;  // each kHelpWidth bytes
  int LineTotal = 1;                   // n + 1
};

// Reads the named document twice: once to count its lines, once to load them. It is
// looked up in the current directory, then as the installed copy (its upper-case name)
// in the host folders given, in order. A document that is missing or cannot be read
// gives the one-line document that says "Help file not found." on its fifth line.
HelpDocument LoadHelpDocument(const std::string& name,
                              const std::vector<std::string>& installedFolders = {});

}  // namespace corvane
