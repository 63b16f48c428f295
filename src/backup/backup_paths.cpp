// Paths of the directory table's entries.
#include <initializer_list>
#include <string>
#include <string_view>

#include "backup/backup.h"
#include "state.h"

namespace corvane {

namespace {

// Appends `part`, leaving out each backslash that would follow another.
void AppendCollapsed(std::string& out, std::string_view part) {
  for (char c : part)
    if (!(c == '\\' && !out.empty() && out.back() == '\\')) out.push_back(c);
}

}  // namespace

std::string CollapseBackslashes(std::string text) {
  // One pass is the same as removing the second of the first doubled pair until none is left.
  std::string out;
  out.reserve(text.size());
  AppendCollapsed(out, text);
  return out;
}

std::string EntryPath(int entry, const std::string& name) {
  // Made in one string, its doubled backslashes left out as the parts go in: the path
  // of every file copied is made this way.
  const std::string& dir = S.DirTable(entry);
  std::string path;
  path.reserve(S.SourceDrive.size() + dir.size() + name.size() + 2);
  for (std::string_view part :
       {std::string_view(S.SourceDrive), std::string_view("\\"), std::string_view(dir),
        std::string_view("\\"), std::string_view(name)})
    AppendCollapsed(path, part);
  return path;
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
