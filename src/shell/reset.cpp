// The state resets: at start-up and after every backup, and the one before a backup.
#include <optional>
#include <string>

#include "dos/dos.h"
#include "operations.h"
#include "shell/mouse_file.h"
#include "shell/quiet_kill.h"
#include "shell/recovery.h"
#include "shell/shell.h"
#include "state.h"
#include "ui/input.h"

namespace corvane {

namespace {

constexpr const char* kJunkFile = "Junkasdf";

void SetHomeDrive() {
  if (!S.HomeDir.empty()) {
    S.HomeDrive = S.HomeDir.substr(0, 1);
  } else {
    S.HomeDrive.assign(1, ' ');
    CurrentDriveLetter(S.HomeDrive);
  }
}

}  // namespace

void WriteTest() {
  ArmHandler(Handler::HomeDirFallback);
  S.HomeDir.clear();
  try {
    // Written beside the name and dropped, never put in place: a file of the user's
    // that happens to be called so is never emptied or deleted.
    std::optional<TextFile> junk;
    Guarded([&] { junk.emplace(kJunkFile, OpenMode::Replace); });
    Guarded([&] { junk->WriteLine("Junk"); });
    junk->Discard();
  } catch (const WriteTestEnd&) {
  } catch (const DosFailure& failure) {
    // The fallback home could not be made either. Go on with it as set, so the rest
    // of the state is built, and tell the user.
    DisarmHandler();
    ReportFailure(failure);
  }
  DisarmHandler();
}

void ResetProgramState() {
  S = State{};
  WriteTest();
  SetHomeDrive();
  LoadFilterList();
}

void PreBackupReset() {
  // Read back and deleted where it was written, even should the home move meanwhile.
  const std::string mouseFile = S.HomeDir + kMouseFile;
  const bool written = WriteMouseFile(mouseFile, S.MouseFlag);
  S = State{};
  S.PreBackupFlag = 1;
  WriteTest();
  int mouseFlag = 0;
  if (!written || !ReadMouseFile(mouseFile, mouseFlag)) {
    MouseReset(mouseFlag);  // the file failed us: ask the driver again
    MouseShow();
  }
  S.MouseFlag = mouseFlag;
  S.PreBackupFlag = 0;
  SetHomeDrive();
  QuietKill(mouseFile);
  LoadFilterList();
  RunBackup();
}

}  // namespace corvane
