#pragma once
// Program state of the shell: start-up, main window, state reset, recovery.
#include <string>

#include "shell/recovery.h"
#include "table.h"
#include "ui/buttons.h"

namespace corvane {

inline constexpr int kFilterListRoom = 220;  // entries 1..220
inline constexpr int kFilterCapacity = 200;  // the dialogs and the backup use 1..200

struct ShellState {
  int MouseFlag = 0;
  ButtonTable MainButtons;
  int MenuChoice = 0;
  std::string HomeDir;
  std::string HomeDrive;
  Table<std::string> FilterList = Table<std::string>(kFilterListRoom);
  bool FilterFilePartlyRead = false;  // the list holds what was read before a fault
  int PreBackupFlag = 0;
  std::string TargetDrive;
  std::string TargetDir;
  Handler Armed = Handler::None;
};

}  // namespace corvane
