// The Restore command and its first dialog, which asks where the backup is.
#include <string>
#include <vector>

#include "operations.h"
#include "restore/restore.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/fields.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

namespace {

struct SourceButton {
  const char* label;
  int column;
};
// The order must match the keys passed to ClickedKey: Ok is Enter, Quit is Esc, Help is Alt+H,
// whatever their places on the screen.
constexpr SourceButton kSourceButtons[] = {{"Ok", 20}, {"Quit", 52}, {"Help", 36}};
constexpr int kSourceButtonRow = 25;
constexpr int kSourceButtonWidth = 8;

}  // namespace

void RestoreFiles() {
  if (!AskRestoreSource()) return;
  // A reload reads the catalogue again from the same source without repeating the dialog.
  while (LoadCatalog()) {
    if (RunRestoreList() == ListEnd::Done) return;
  }
}

bool AskRestoreSource() {
  if (S.MouseFlag) MouseHide();
  ClearScreen();
  SetTextPosition(2, 1);
  SetColour(15);
  CenterText("Preparing to restore files");
  ButtonTable buttons;
  for (const SourceButton& b : kSourceButtons) {
    buttons.push_back({b.column, kSourceButtonRow, kSourceButtonWidth, 0});
    DrawButton(b.column, kSourceButtonRow, kSourceButtonWidth, b.label, 1);
  }
  const FieldTable fields = {{35, 5, 20}};
  std::vector<std::string> texts = {"A:\\"};
  int current = 1;
  SetTextPosition(5, fields[0].column - 16);
  WriteText("Backup source");
  DrawFields(fields, texts, current, S.MouseFlag);
  if (S.MouseFlag) MouseShow();

  for (;;) {
    std::string key = KeyPoll(PollKind::Waiting);
    // A click becomes a key here, so mouse and keyboard share the branches below.
    key = ClickedKey(PollButtons(buttons), key, {kEnter, kEsc, AltKey('H')});
    if (key == AltKey('O') || key == kEnter) break;
    if (key == AltKey('H') || key == kF1) {
      DialogHelpViewer("crvn.doc", S.MouseFlag);
    } else if (key == AltKey('Q') || key == kEsc) {
      // Leaves before RestoreSource and TargetDrive are set, so both keep their earlier values.
      return false;
    } else if (!key.empty()) {
      EditFieldKey(fields, texts, current, key, S.MouseFlag);
    }
    PickField(fields, texts, current, S.MouseFlag);
  }

  S.RestoreSource = texts[0];
  // File names are appended directly to this path, so it must end in a backslash: "A:" becomes
  // "A:\", and an empty entry becomes "\". The empty test comes first because back() needs a
  // character.
  if (S.RestoreSource.empty() || S.RestoreSource.back() != '\\') S.RestoreSource += '\\';
  // The disk-not-ready box names this drive while the catalogue is loaded.
  S.TargetDrive.assign(1, DriveLetterOf(S.RestoreSource));
  return true;
}

}  // namespace corvane
