#pragma once
// Recovery handlers and recovery points. At most one handler is armed at a time.
// Each file, disk or printer operation of an armed stretch runs through Guarded():
// a failure goes to the armed handler, which either has the operation run again or
// resumes at a recovery point by throwing it. A failure with no handler armed passes
// through unchanged; the main loop reports it and ends the operation in progress.
#include <utility>

#include "dos/dos.h"

namespace corvane {

enum class Handler { None, HomeDirFallback, DiskNotReady, PrinterNotReady, CreateDir, AccessDir };

void ArmHandler(Handler handler);  // replaces whatever was armed
void DisarmHandler();
Handler ArmedHandler();

// Recovery points, thrown by the handlers and caught where the point is.
struct WriteTestEnd {};
struct AbandonOperation {};
struct BackupDialogStart {};
struct PrintingDone {};

// Runs the armed handler for this failure: returns when the failed operation is to
// run again, throws a recovery point otherwise; with no handler armed, throws the
// failure on.
void RunArmedHandler(const DosFailure& failure);

// Runs one guarded operation, again as often as the armed handler asks.
template <class Operation>
auto Guarded(Operation&& operation) -> decltype(operation()) {
  for (;;) {
    try {
      return operation();
    } catch (const DosFailure& failure) {
      RunArmedHandler(failure);
    }
  }
}

// Runs a sub-operation that the disk-not-ready handler may abandon: it ends at once
// and its caller goes on. True when it was abandoned.
template <class Operation>
bool Abandonable(Operation&& operation) {
  try {
    operation();
    return false;
  } catch (const AbandonOperation&) {
    return true;
  }
}

// Tells the user, in an OkBox, of a failure that no handler dealt with.
void ReportFailure(const DosFailure& failure);

}  // namespace corvane
