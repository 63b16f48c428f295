// Placeholder until the operations land; each owner removes its line.
#include "operations.h"

namespace corvane {

void RunBackup() {}
void RestoreFiles() {}
void AddFilter(int) {}
void RemoveFilter(int) {}
void HelpViewer() {}
void DialogHelpViewer(const std::string&, int) {}

}  // namespace corvane
