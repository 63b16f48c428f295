// A backup from its dialog to its last copy.
#include "backup/backup.h"
#include "backup/backup_dialog.h"
#include "backup/scan.h"
#include "operations.h"
#include "shell/recovery.h"
#include "state.h"

namespace corvane {

namespace {

// The dialog until its entries pass; false when the user quit it.
bool SetUp(BackupDialog& dialog) {
  for (;;) {
    try {
      if (RunBackupDialog(dialog) == DialogEnd::Quit) return false;
      if (ValidateBackup(dialog)) return true;
    } catch (const BackupDialogStart&) {
      // The dialog again, with the entries as the user left them.
    }
  }
}

StageResult RunStages() {
  StageResult result = BuildDirTable();
  if (result != StageResult::Continue) return result;
  result = SearchFiles();
  if (result != StageResult::Continue) return result;
  if (SortBackupList()) CopyPasses();
  return StageResult::EndBackup;
}

// Nothing of a backup outlives it.
void EndBackup() {
  DisarmHandler();
  DiscardBackupLists();
  S.DoneBytes = 0;
  S.PercentDone = 0;
}

}  // namespace

void RunBackup() {
  try {
    for (;;) {
      BackupDialog dialog = DefaultBackupDialog();
      if (!SetUp(dialog) || RunStages() != StageResult::BackToSetUp) break;
    }
  } catch (const AbandonOperation&) {
    // The disk-not-ready box was cancelled: the backup ends.
  }
  EndBackup();
}

}  // namespace corvane
