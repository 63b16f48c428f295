// Placeholder until the recovery handlers and the state reset land.
#include "shell/recovery.h"
#include "shell/shell.h"
#include "state.h"

namespace corvane {

void ResetProgramState() {
  int mouseFlag = S.MouseFlag;
  S = State{};
  S.MouseFlag = mouseFlag;
}
void PreBackupReset() {}
void LoadFilterList() {}

void ArmHandler(Handler handler) { S.Armed = handler; }
void DisarmHandler() { S.Armed = Handler::None; }
Handler ArmedHandler() { return S.Armed; }
void RunArmedHandler(const DosFailure& failure) { throw failure; }
void ReportFailure(const DosFailure&) {}

}  // namespace corvane
