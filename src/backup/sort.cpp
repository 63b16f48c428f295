#include "backup/backup.h"
#include "backup/scan.h"
#include "backup/size_sort.h"
#include "state.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

bool SortBackupList() {
  CenterText("Sorting file list.");
  ShowPointer();
  // Esc stops the sort; any other key is dropped.
  return SortLargestFirst(S.BackupList, S.FileCount,
                          [] { return KeyPoll(PollKind::Busy) != kEsc; });
}

}  // namespace corvane
