// Placeholder until the backup dialog, scan and search land.
#include "backup/backup.h"
#include "operations.h"

namespace corvane {

void RunBackup() {}
StageResult BuildDirTable() { return StageResult::EndBackup; }
StageResult SearchFiles() { return StageResult::EndBackup; }
std::string EntryPath(int, const std::string& name) { return name; }
std::string CollapseBackslashes(std::string text) { return text; }
std::int32_t DaySerial(int, int, int) { return 0; }

}  // namespace corvane
