/*
 * Turns a failed disk, printer or directory operation into a message or a fallback, and then into
 * a retry or a recovery point. Only the disk and printer questions can lead to a retry, by
 * returning to Guarded.
 */
#include "shell/handlers.h"

#include "dos/dos.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {

void HomeDirFallbackHandler() {
  // Set before the directory is made, so WriteTest can go on with this home even when MkDir fails.
  S.HomeDir = "C:\\crvn\\";
  if (!DirExists("C:\\crvn")) MkDir("c:\\crvn");
  throw WriteTestEnd{};  // the pre-backup and the start-up reset each catch their own
}

void DiskNotReadyHandler() {
  Beep();
  int result = 0;
  OkCancelBox({"Disk not ready in " + S.TargetDrive + ".", "Fix situation, then press",
               "ENTER to continue or Esc to cancel operation.", ""},
              S.MouseFlag, result);
  SelectDrive(S.HomeDrive);
  if (result != 0) throw AbandonOperation{};
}

void PrinterNotReadyHandler() {
  if (YesNoBox("Printer not ready. Retry?", S.MouseFlag) == 0) throw PrintingDone{};
}

void TellUnableToCreate() {
  OkBox({"Unable to create subdirectory", S.TargetDir,
         "Name is probably an invalid or illegal name.", ""},
        S.MouseFlag);
}

void CreateDirHandler() {
  TellUnableToCreate();
  throw BackupDialogStart{};
}

void AccessDirHandler() {
  OkBox({"Unable to access subdirectory", S.TargetDir,
         "Name is probably an invalid or illegal name.", ""},
        S.MouseFlag);
  throw BackupDialogStart{};
}

}  // namespace corvane
