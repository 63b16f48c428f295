// Placeholder until the main window lands.
#include "shell/shell.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

void StartUp() {
  EnterGraphicsMode();
}
void DrawMainWindow() {}
void MainLoop() {
  for (;;)
    if (KeyPoll() == kEsc) return;
}
void QuitProgram() {
  LeaveGraphicsMode();
}

}  // namespace corvane
