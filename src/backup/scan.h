#pragma once
// The pieces of the backup's set-up, directory scan and file search that are worth
// reaching on their own: entry forms, the date field, the totals line, the walk.
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

// The pointer hidden or shown around a drawing, when the mouse is in use.
void HidePointer();
void ShowPointer();
// A line of the progress screen, centred on the current row, the pointer hidden.
void ProgressLine(const std::string& text);

// ---- Directory table entries ----------------------------------------------------------

// SourceDrive, then "\" unless the entry begins with one, then the entry: the form in
// which directories are compared with the filter list and the destination.
std::string FilterPath(int entry);
// Entry 1 for a starting directory: \DOS gives DOS, "\" stays "\".
std::string FirstEntryForm(const std::string& startDir);
// The entry of subdirectory `name` of `parent`: the two joined by "\", a leading "\"
// dropped, doubled backslashes reduced.
std::string SubdirEntryForm(const std::string& parent, const std::string& name);

// ---- The walk ---------------------------------------------------------------------------

enum class WalkEnd { Complete, Esc, Refused };

// The box for a walk that found more directories than the limit (2000): the backup's
// scan and Add Filter's stop with it.
void TellDirectoryLimit(int limit);

// Breadth first over numbered directories 1..count, count growing as the visitor adds
// to it. Before each directory a busy key poll (Esc stops the walk; other keys are
// dropped); then the subdirectories of pattern(w) are listed in DOS order with one
// search open at a time (it runs to its end before the visitor is called, so the
// visitor may search too), and each name other than "." and ".." goes to
// subdir(w, name), which returns false to stop the walk. Directory 1 is visited even
// when count is 0; the walk never visits beyond `limit`.
WalkEnd WalkDirectories(const int& count, int limit, const std::function<std::string(int)>& pattern,
                        const std::function<bool(int, const std::string&)>& subdir);

// ---- Set-up ---------------------------------------------------------------------------

// Today from the program's clock as MM-DD-YYYY.
std::string TodayText();
// The save date field: "/" counts as "-", month-day-year, a year below 1900 has 1900
// added. False when the text is not in that form or a part does not fit 16 bits.
bool ParseSaveDate(const std::string& text, std::int32_t& serial);

// ---- Search -----------------------------------------------------------------------------

// `value` rounded, right-aligned in `width` characters with commas between groups of
// three digits; too long for the field, it is written whole after "%".
std::string GroupedNumber(double value, int width);
// Empties the file list and the directory table, with their counts and totals.
void DiscardBackupLists();
// Appends a file to BackupList: its name split by position into NamePart (characters
// 1..8) and ExtPart (9..12), its directory entry and size, not yet asked about.
void AppendBackupFile(const std::string& name, int dirEntry, double size);
// The totals line as written from column 16.
std::string TotalsText(int files, double bytes);
// Highest file list entry for a memory budget in KB: (bytes - 80000) / 24 - 1, rounded
// to the nearest integer, halves to even.
long long MaxFilesFor(long long memoryKB);

}  // namespace corvane
