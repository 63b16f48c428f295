#pragma once
// The operations the main window starts; each owns the screen until it returns.
#include <string>

namespace corvane {

void RunBackup();                                                       // backup/
void RestoreFiles();                                                    // restore/
void AddFilter(int mouseFlag);                                          // filters/
void RemoveFilter(int mouseFlag);                                       // filters/
void HelpViewer();                                                      // help/
void DialogHelpViewer(const std::string& documentName, int mouseFlag);  // help/

}  // namespace corvane
