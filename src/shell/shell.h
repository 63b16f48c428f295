#pragma once
// Program entry, main window and main loop, and the state resets.
#include <string>

namespace corvane {

void StartUp();         // start-up sequence: screen, mouse, state, main window
void DrawMainWindow();  // the title box and the six buttons
void MainLoop();        // returns after Quit has run QuitProgram
void QuitProgram();     // pointer hidden, default palette, text screen (once)
// One pass's choice (0 nothing, 1 Back up ... 6 Quit) from its key and the number of
// the main button just clicked: a hotkey wins over the click.
int MainMenuChoice(const std::string& key, int clicked);

void ResetProgramState();  // all program state rebuilt from scratch
void PreBackupReset();     // the reset before a backup; keeps MouseFlag; runs RunBackup
void LoadFilterList();     // FilterList from HomeDir + "SkipDir.Dat"
// Decides HomeDir: empty when the current directory takes a test file, else the
// fallback home "C:\crvn\" (made when missing).
void WriteTest();

}  // namespace corvane
