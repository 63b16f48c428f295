// Paths of the directory table's entries.
#include <string>

#include "backup/backup.h"
#include "state.h"

namespace corvane {

std::string CollapseBackslashes(std::string text) {
  // One pass is the same as removing the second of the first doubled pair until none is left.
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!(c == '\\' && !out.empty() && out.back() == '\\')) out.push_back(c);
  return out;
}

std::string EntryPath(int entry, const std::string& name) {
  return CollapseBackslashes(S.SourceDrive + "\\" + S.DirTable(entry) + "\\" + name);
}

std::string FilterPath(int entry) {
  const std::string& dir = S.DirTable(entry);
  return S.SourceDrive + (dir.starts_with('\\') ? "" : "\\") + dir;
}

std::string FirstEntryForm(const std::string& startDir) {
  if (startDir.size() > 1 && startDir.front() == '\\') return startDir.substr(1);
  return startDir;
}

std::string SubdirEntryForm(const std::string& parent, const std::string& name) {
  std::string entry = parent + "\\" + name;
  if (entry.front() == '\\') entry.erase(0, 1);
  return CollapseBackslashes(entry);
}

}  // namespace corvane
