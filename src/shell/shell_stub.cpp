// Placeholder until the main window, the recovery handlers and the state reset land.
#include "shell/recovery.h"
#include "shell/shell.h"
#include "state.h"
#include "ui/input.h"

namespace corvane {

void StartUp() { EnterGraphicsMode(); }
void DrawMainWindow() {}
void MainLoop() {
  for (;;)
    if (KeyPoll() == kEsc) return;
}
void QuitProgram() { LeaveGraphicsMode(); }
void ResetProgramState() { S = State{}; }
void PreBackupReset() {}
void LoadFilterList() {}

void ArmHandler(Handler handler) { S.Armed = handler; }
void DisarmHandler() { S.Armed = Handler::None; }
Handler ArmedHandler() { return S.Armed; }
void RunArmedHandler(const DosFailure& failure) { throw failure; }
void ReportFailure(const DosFailure&) {}

}  // namespace corvane
