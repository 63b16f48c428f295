// The backup dialog's layout and input loop.
#include "backup/backup_dialog.h"

#include "backup/scan.h"
#include "operations.h"
#include "shell/recovery.h"
#include "state.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace corvane {

namespace {

struct Label {
  const char* text;
  int row, column;
};
constexpr Label kFieldLabels[] = {{"Starting Directory", 5, 4},
                                  {"File Mask", 7, 13},
                                  {"Save date", 9, 13},
                                  {"Destination", 11, 10}};

// The check box rows the keys F5, F6, F7 and F8 invert (numbered from 1).
int OptionOfKey(const std::string& key) {
  if (key == kF5) return 2;
  if (key == kF6) return 1;
  if (key == kF7) return 3;
  if (key == kF8) return 4;
  return 0;
}

// Redraws the whole screen from d, so entries changed earlier appear again. The pointer stays
// hidden until the drawing is done.
void ShowDialog(BackupDialog& d) {
  DisarmHandler();
  HidePointer();
  ClearScreen();
  WriteText("", true);
  SetColour(15);
  CenterText("Preparing to back up files");
  for (const Label& label : kFieldLabels) {
    SetTextPosition(label.row, label.column);
    WriteText(label.text);
  }
  DrawFields(d.fields, d.texts, d.current, S.MouseFlag);
  DrawCheckBoxes(d.options, d.optionLabels);
  DrawButton(20, 25, 8, "Ok", 1);
  DrawButton(52, 25, 8, "Quit", 1);
  DrawButton(36, 25, 8, "Help", 1);
  ShowPointer();
}

}  // namespace

BackupDialog DefaultBackupDialog() {
  BackupDialog d;
  d.fields = {{25, 5, 40}, {25, 7, 12}, {25, 9, 10}, {25, 11, 40}};
  d.texts = {"C:\\", "*.*", TodayText(), "A:\\"};
  d.current = 1;
  d.optionLabels = {"Verify each file before copying (F6)", "Search all subdirectories (F5)",
                    "Lock out TEMP directories (F7)", "Lock out BAK files (F8)"};
  // Rows follow optionLabels, not the order on screen: entry 0, verify, is at row 15 and entry 1,
  // subdirectories, above it at row 13. OptionOfKey therefore maps F5 to 2 and F6 to 1.
  constexpr int kRows[] = {15, 13, 17, 19};
  for (int i = 0; i < 4; ++i)
    d.options.push_back({24, kRows[i], static_cast<int>(d.optionLabels[i].size()), -1});
  d.buttons = {{20, 25, 8, 0}, {52, 25, 8, 0}, {36, 25, 8, 0}};
  return d;
}

// Works on d in place; Quit does not undo what was typed.
DialogEnd RunBackupDialog(BackupDialog& d) {
  ShowDialog(d);
  for (;;) {
    int remembered = d.current;
    std::string k = KeyPoll(PollKind::Waiting);
    int b = PollButtons(d.buttons);
    // A click on Quit or Help becomes its key and takes the same path as the keyboard.
    k = ClickedKey(b, k, {"", kEsc, AltKey('H')});  // Ok is taken after the field picking

    if (k == AltKey('O') || k == kEnter) return DialogEnd::Ok;
    if (k == AltKey('Q') || k == kEsc) return DialogEnd::Quit;
    if (k == AltKey('H') || k == kF1) {
      DialogHelpViewer("crvn.doc", S.MouseFlag);
    } else if (int option = OptionOfKey(k)) {
      CheckBoxRow& row = d.options[option - 1];
      // On is -1 and off is 0, as in the backup parameters.
      row.state = row.state ? 0 : -1;
      HidePointer();
      DrawCheckBoxes(d.options, d.optionLabels);
      ShowPointer();
    } else if (k == kTab) {
      // Fields count from 1: with four of them, 3 goes to 4 and 4 wraps to 1.
      d.current = d.current % static_cast<int>(d.fields.size()) + 1;
    } else if (!k.empty()) {
      EditFieldKey(d.fields, d.texts, d.current, k, S.MouseFlag);
    }

    PickField(d.fields, d.texts, d.current, S.MouseFlag);
    // Catches a move by Tab as well as by PickField, since remembered was taken before the key was
    // read.
    if (d.current != remembered) DrawFields(d.fields, d.texts, d.current, S.MouseFlag);
    ToggleCheckBox(d.options, S.MouseFlag);
    // A clicked Ok leaves only here, after PickField and ToggleCheckBox have run, whereas Enter
    // and Alt+O leave at once.
    if (b == 1) return DialogEnd::Ok;
  }
}

}  // namespace corvane
