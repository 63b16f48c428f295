#pragma once
// The two program-wide structs. M is the machine: the host, the screen, the toolkit's
// and the DOS layer's own state, and the host options; it lives for the whole run.
// S is the program state, discarded and rebuilt by every state reset (S = State{}).
#include <string>
#include <vector>

#include "backup/backup_state.h"
#include "dos/dos_state.h"
#include "filters/filters_state.h"
#include "host/host.h"
#include "restore/restore_state.h"
#include "shell/shell_state.h"
#include "ui/screen.h"
#include "ui/toolkit_state.h"

namespace corvane {

struct Machine {
  Host* host = nullptr;
  Screen screen;
  ToolkitState tk;
  DosState dos;
  std::string printer = "|lp -o raw";  // --printer
  long memoryKB = 65536;               // --memory
  // Host folders that may hold the installed help document, in lookup order.
  std::vector<std::string> dataFolders;
};

struct State : ShellState, BackupState, RestoreState, FiltersState {};

extern Machine M;
extern State S;

}  // namespace corvane
