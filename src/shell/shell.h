#pragma once
// Program entry, main window and main loop, and the state resets.
namespace corvane {

void StartUp();         // start-up sequence: screen, mouse, state, main window
void DrawMainWindow();  // the title box and the six buttons
void MainLoop();        // returns on Quit
void QuitProgram();     // pointer hidden, default palette, text screen

void ResetProgramState();  // all program state rebuilt from scratch
void PreBackupReset();     // the reset before a backup; keeps MouseFlag; runs RunBackup
void LoadFilterList();     // FilterList from HomeDir + "SkipDir.Dat"
// Decides HomeDir: empty when the current directory takes a test file, else the
// fallback home "C:\crvn\" (made when missing).
void WriteTest();

}  // namespace corvane
