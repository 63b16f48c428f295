// SKIPDIR.DAT: loaded at start-up (and rewritten then when it has empty lines), and
// rewritten when a filter is added or removed. A rewrite may drop empty lines and, on
// removal, what the list no longer holds; it must never lose or split another line.
#include "filters/filter_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "shell/shell.h"
#include "state.h"
#include "ui/input.h"

namespace corvane::fuzz {

namespace {

constexpr const char* kFile = "c/SKIPDIR.DAT";
constexpr const char* kAdded = "C:\\FUZZ";
constexpr std::size_t kLongestLine = 32767;  // a longer one is read as several

// The file's lines as a text editor shows them: ended by CR LF, CR or LF. The Ctrl+Z
// that ends a DOS text file is not a line of its own.
std::vector<std::string> EditorLines(std::string bytes) {
  while (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> NonEmpty(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The list's entries 1..last that are not empty.
std::vector<std::string> ListEntries(int last) {
  std::vector<std::string> entries;
  for (int i = 1; i <= last; ++i)
    if (!S.FilterList(i).empty()) entries.push_back(S.FilterList(i));
  return entries;
}

// What start-up reads: the text up to a Ctrl+Z, without its empty lines.
void CheckLoaded(const std::string& original) {
  std::vector<std::string> lines = NonEmpty(EditorLines(original.substr(0, original.find('\x1A'))));
  for (const std::string& line : lines)
    if (line.size() > kLongestLine) return;
  if (lines.size() > static_cast<std::size_t>(S.FilterList.Size()))
    lines.resize(static_cast<std::size_t>(S.FilterList.Size()));
  Require(ListEntries(S.FilterList.Size()) == lines,
          "start-up loaded other filters than the file holds");
}

}  // namespace

int FuzzFilterFile(const std::uint8_t* data, std::size_t size) {
  FuzzMachine machine;
  const std::string original = Bytes(data, size);
  machine.Write(kFile, original);

  // Every box that says a file could not be read or saved is answered.
  for (int i = 0; i < 3; ++i) machine.host.Key(kEnter);
  ResetProgramState();
  CheckLoaded(original);
  std::string now = machine.Read(kFile);
  Require(now == original || now == Joined(NonEmpty(EditorLines(original))),
          "start-up rewrote the filter file with lines lost or changed");

  std::string before = now;
  if (AppendFilterEntry(kAdded) == FilterChange::Done) {
    std::vector<std::string> expected = NonEmpty(EditorLines(before));
    expected.push_back(kAdded);
    Require(machine.Read(kFile) == Joined(expected), "adding a filter lost or changed lines");
  } else {
    Require(machine.Read(kFile) == before, "a filter that was not added changed the file");
  }

  before = machine.Read(kFile);
  if (FilterCount() > 0) {
    if (RemoveFilterEntry(1) == FilterChange::Done)
      Require(machine.Read(kFile) == Joined(ListEntries(kFilterCapacity)),
              "removing a filter wrote another list");
    else
      Require(machine.Read(kFile) == before, "a filter that was not removed changed the file");
  }
  machine.CheckConfinement();
  return 0;
}

}  // namespace corvane::fuzz
