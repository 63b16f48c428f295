#include "filters/filter_file.h"

#include <vector>

#include "dos/dos.h"
#include "state.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

std::string FilterFilePath() {
  return S.HomeDir + "SkipDir.dat";
}
std::string NewFilterFilePath() {
  return S.HomeDir + "SKIPDIR.NEW";
}

// The lines of the filter file as it stands (none when it does not exist).
std::vector<std::string> FileLines() {
  std::vector<std::string> lines;
  if (!FileExists(FilterFilePath())) return lines;
  TextFile in(FilterFilePath(), OpenMode::Input);
  while (!in.Eof()) lines.push_back(in.ReadLine());
  return lines;
}

// Replaces the filter file by these lines. The new file is written completely beside
// the old one and then renamed over it, so a failure leaves the old file whole.
void ReplaceFile(const std::vector<std::string>& lines) {
  try {
    {
      TextFile out(NewFilterFilePath(), OpenMode::Output);
      for (const std::string& line : lines) out.WriteLine(line);
      out.Close();
    }
    Name(NewFilterFilePath(), FilterFilePath());
  } catch (const DosFailure&) {
    try {
      if (FileExists(NewFilterFilePath())) Kill(NewFilterFilePath());
    } catch (const DosFailure&) {
      // The scratch file stays; the filter file itself is untouched.
    }
    throw;
  }
}

void TellNotSaved(const DosFailure& failure) {
  OkBox({"Unable to save the filter list in " + FilterFilePath() + ".",
         failure.what() + std::string(": the list is unchanged."), ""},
        S.MouseFlag);
}

}  // namespace

int FilterCount() {
  int count = 0;
  while (count < kFilterCapacity && !S.FilterList(count + 1).empty()) ++count;
  return count;
}

FilterChange AppendFilterEntry(const std::string& path) {
  int slot = 0;
  for (int i = 1; i <= kFilterCapacity && !slot; ++i)
    if (S.FilterList(i).empty()) slot = i;
  if (!slot) return FilterChange::ListFull;
  try {
    // Everything the file holds stays, entries beyond the working limit included.
    std::vector<std::string> lines = FileLines();
    lines.push_back(path);
    ReplaceFile(lines);
  } catch (const DosFailure& failure) {
    TellNotSaved(failure);
    return FilterChange::NotSaved;
  }
  S.FilterList(slot) = path;
  return FilterChange::Done;
}

bool SaveFilterFile() {
  std::vector<std::string> lines;
  for (int i = 1; i <= kFilterCapacity; ++i)
    if (!S.FilterList(i).empty()) lines.push_back(S.FilterList(i));
  try {
    ReplaceFile(lines);
  } catch (const DosFailure& failure) {
    TellNotSaved(failure);
    return false;
  }
  return true;
}

FilterChange RemoveFilterEntry(int n) {
  int count = FilterCount();
  if (n < 1 || n > count) return FilterChange::Done;
  std::string removed = S.FilterList(n);
  for (int i = n; i < count; ++i) S.FilterList(i) = S.FilterList(i + 1);
  S.FilterList(count).clear();
  if (SaveFilterFile()) return FilterChange::Done;
  // Put the entry back where it was, so the list still matches the file.
  for (int i = count; i > n; --i) S.FilterList(i) = S.FilterList(i - 1);
  S.FilterList(n) = removed;
  return FilterChange::NotSaved;
}

}  // namespace corvane
