#pragma once
// The dialog "Preparing to back up files": its tables, its input loop and the
// validation that turns its entries into the backup parameters.
#include <string>
#include <vector>

#include "ui/buttons.h"
#include "ui/fields.h"

namespace corvane {

struct BackupDialog {
  FieldTable fields;               // starting directory, file mask, save date, destination
  std::vector<std::string> texts;  // their texts
  int current = 1;
  CheckBoxTable options;  // rows: verify (F6), search all (F5), TEMP (F7), BAK (F8)
  std::vector<std::string> optionLabels;
  ButtonTable buttons;  // Ok, Quit, Help
};

// The tables at set-up: the defaults, today's date, every option on.
BackupDialog DefaultBackupDialog();

enum class DialogEnd { Ok, Quit };
// Shows the dialog and runs its input loop until Ok or Quit.
DialogEnd RunBackupDialog(BackupDialog& dialog);

// Checks the entries in order and sets the backup parameters; makes and test-writes
// the destination. False after a message (the dialog is to be shown again); the
// create and access handlers throw BackupDialogStart, the disk-not-ready handler
// AbandonOperation.
bool ValidateBackup(const BackupDialog& dialog);
// Writes, reads back and deletes TargetDir\junk.
void DestinationWriteTest();

}  // namespace corvane
