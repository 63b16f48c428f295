/*
 * Shows the main window and turns keys and button clicks into operations. StartUp must run before
 * MainLoop, because DrawMainWindow fills the button table that the loop polls. Each pass reduces
 * key and click to one choice and runs it through RunOperation, which keeps an abandoned or failed
 * operation from ending the loop. Since a backup resets the program state, the window and mouse
 * are set up again after it.
 */
#include <string>
#include <vector>

#include "operations.h"
#include "shell/recovery.h"
#include "shell/shell.h"
#include "state.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace corvane {

namespace {

struct MainButton {
  const char* label;
  int row;
  int hotkey;
};
// The order must match Choice, because a clicked button's number is used directly as the choice:
// Restore is the second button and kRestore is 2. The last figure is the position of the hotkey
// letter in the label, so 8 in "Remove Filter" marks the F that ChoiceOfKey expects.
constexpr MainButton kMainButtons[] = {{"Back up", 8, 1},     {"Restore", 11, 1},
                                       {"Add Filter", 14, 1}, {"Remove Filter", 17, 8},
                                       {"Help", 20, 1},       {"Quit", 23, 1}};
constexpr int kMainColumn = 32;
constexpr int kMainWidth = 17;

enum Choice { kNothing, kBackUp, kRestore, kAddFilter, kRemoveFilter, kHelp, kQuit };

// The choice a key stands for, or 0.
int ChoiceOfKey(const std::string& key) {
  if (key == AltKey('B')) return kBackUp;
  if (key == AltKey('R')) return kRestore;
  if (key == AltKey('A')) return kAddFilter;
  if (key == AltKey('F')) return kRemoveFilter;
  if (key == AltKey('H') || key == kF1) return kHelp;
  if (key == AltKey('Q') || key == kEsc) return kQuit;
  return kNothing;
}

// Runs one operation of the main window, then what follows it. An operation that is
// abandoned, or that meets a failure nobody handled, simply ends.
template <class Operation, class Afterwards>
void RunOperation(Operation&& operation, Afterwards&& afterwards) {
  try {
    operation();
  } catch (const AbandonOperation&) {
    // The throw may have skipped the operation's own disarming; a handler left armed would answer
    // for failures in a later operation.
    DisarmHandler();
  } catch (const DosFailure& failure) {
    DisarmHandler();
    ReportFailure(failure);
  }
  // Outside the try, so it follows success, abandonment and a reported failure alike, but a
  // failure of its own is not caught here.
  afterwards();
}

void RestartAfterBackup() {
  // Must come first: it replaces S, which clears MouseFlag and the button table. The mouse reset
  // and the redraw then fill them again.
  ResetProgramState();
  MouseReset(S.MouseFlag);
  MouseShow();
  DrawMainWindow();
}

void ShowNoFilters() {
  OkBox(
      {"There are currently", "0 subdirectories in the filter list.", "No filters to remove.", ""},
      S.MouseFlag);
}

}  // namespace

int MainMenuChoice(const std::string& key, int clicked) {
  int choice = ChoiceOfKey(key);
  return choice ? choice : clicked;
}

void StartUp() {
  EnterGraphicsMode();
  SetPaletteEntry(7, {0, 0, 0});
  SetPaletteEntry(0, {40, 40, 40});
  MouseReset(S.MouseFlag);
  MouseShow();
  ResetProgramState();
  // Repeated because ResetProgramState has just set MouseFlag back to 0.
  MouseReset(S.MouseFlag);
  MouseShow();
  DrawMainWindow();
}

void DrawMainWindow() {
  ClearScreen();
  SetColour(15);
  // The window is redrawn after most operations; without clearing, each redraw would add six more
  // buttons to the table.
  S.MainButtons.clear();
  for (const MainButton& b : kMainButtons)
    S.MainButtons.push_back({kMainColumn, b.row, kMainWidth, 0});

  if (S.MouseFlag) MouseHide();
  ClearScreen();
  WriteText("", true);
  const std::string title = " Corvane ";
  // As long as the title, so the corners line up with the sides: 9 characters between them, 11 in
  // all.
  const std::string rule(title.size(), char(205));
  CenterText(char(201) + rule + char(187));
  CenterText(char(186) + title + char(186));
  CenterText(char(200) + rule + char(188));
  for (const MainButton& b : kMainButtons)
    DrawButton(kMainColumn, b.row, kMainWidth, b.label, b.hotkey);
  if (S.MouseFlag) MouseShow();
}

void MainLoop() {
  for (;;) {
    S.MenuChoice = kNothing;
    const std::string key = KeyPoll(PollKind::Waiting);
    S.MenuChoice = MainMenuChoice(key, PollButtons(S.MainButtons));

    switch (S.MenuChoice) {
      case kBackUp:
        RunOperation(PreBackupReset, RestartAfterBackup);
        break;
      case kRestore:
        RunOperation(RestoreFiles, DrawMainWindow);
        break;
      case kAddFilter:
        RunOperation([] { AddFilter(S.MouseFlag); }, DrawMainWindow);
        break;
      case kRemoveFilter:
        RunOperation(
            [] {
              // The size is tested first, so entry 1 is not asked of an empty table. Loading fills
              // the list from entry 1, so an empty first entry means no filters.
              if (S.FilterList.Size() == 0 || S.FilterList(1).empty())
                ShowNoFilters();
              else
                RemoveFilter(S.MouseFlag);
            },
            DrawMainWindow);
        break;
      case kHelp:
        // The viewer puts back the screen under its own window.
        RunOperation(HelpViewer, [] {});
        break;
      case kQuit:
        QuitProgram();
        return;
      default:
        break;
    }
  }
}

void QuitProgram() {
  if (!M.screen.graphics) return;  // already on the text screen
  if (S.MouseFlag) MouseHide();
  RestoreDefaultPalette();
  LeaveGraphicsMode();
}

}  // namespace corvane
