// Placeholder until the sort, catalogue and copy passes land.
#include "backup/backup.h"

namespace corvane {

bool SortBackupList() { return true; }
void CopyPasses() {}
int YesNoCancelAllBox(const std::string&, int) { return -1; }

}  // namespace corvane
