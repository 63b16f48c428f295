#pragma once
// The five recovery handlers. Each returns when the failed operation is to run again
// and throws its recovery point otherwise. Their own work is not guarded: a failure
// in it passes out as a DosFailure.
namespace corvane {

void HomeDirFallbackHandler();  // the current directory cannot be written
void DiskNotReadyHandler();
void PrinterNotReadyHandler();
void CreateDirHandler();
// The create handler's box alone, for a destination directory that cannot be made
// where no return to the dialog is possible.
void TellUnableToCreate();
void AccessDirHandler();

}  // namespace corvane
