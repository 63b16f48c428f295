#include "filters/filter_file.h"

#include <vector>

#include "dos/dos.h"
#include "state.h"
#include "ui/msgbox.h"

namespace corvane {

namespace {

FileError Unreadable() {
  return FileError(kErrDeviceIo, "The filter file could not be read to its end");
}

void TellNotSaved(const DosFailure& failure) {
  OkBox({"Unable to save the filter list in " + FilterFilePath() + ".",
         failure.what() + std::string(": the list is unchanged."), ""},
        S.MouseFlag);
}

}  // namespace

std::string FilterFilePath() {
  return S.HomeDir + "SkipDir.dat";
}

bool ReadFilterFile(std::vector<std::string>& lines, bool& emptyLineMet) {
  try {
    TextFile file(FilterFilePath(), OpenMode::Input);
    while (!file.Eof()) {
      std::string line = file.ReadLine();
      if (line.empty())
        emptyLineMet = true;
      else
        lines.push_back(std::move(line));
    }
    file.Close();
    return file.ReadWhole();
  } catch (const DosFailure&) {
    return false;
  }
}

void ReplaceFilterFile(const std::vector<std::string>& lines) {
  TextFile out(FilterFilePath(), OpenMode::Replace);
  for (const std::string& line : lines) out.WriteLine(line);
  out.Close();
}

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
    // Everything the file holds stays, entries beyond the working limit included; a
    // file that cannot be read to its end is not replaced by part of itself.
    std::vector<std::string> lines;
    bool emptyLineMet = false;
    if (FileExists(FilterFilePath()) && !ReadFilterFile(lines, emptyLineMet)) throw Unreadable();
    lines.push_back(path);
    ReplaceFilterFile(lines);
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
    // The list holds only part of such a file: the rest would be lost.
    if (S.FilterFilePartlyRead) throw Unreadable();
    ReplaceFilterFile(lines);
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
