#pragma once
// The stages of a backup, run one after another by RunBackup.
#include <cstdint>
#include <string>

namespace corvane {

// How a stage ends: on to the next stage, the backup over, or back to the dialog's
// set-up with its defaults.
enum class StageResult { Continue, EndBackup, BackToSetUp };

StageResult BuildDirTable();  // the directories to search
StageResult SearchFiles();    // the file list, totals and room check
bool SortBackupList();        // largest first; false when Esc stopped it
void CopyPasses();            // the copies, disk after disk

// SourceDrive + "\" + DirTable(i) + "\" + name, with doubled backslashes reduced.
std::string EntryPath(int entry, const std::string& name);
std::string CollapseBackslashes(std::string text);

// Day number of a date, for comparing dates.
std::int32_t DaySerial(int month, int day, int year);

// "Copy " questions: -1 Yes, 0 No, 1 Cancel, 2 All.
int YesNoCancelAllBox(const std::string& prompt, int mouseFlag);

}  // namespace corvane
