// Placeholder until the help viewers land.
#include "operations.h"

namespace corvane {

void HelpViewer() {}
void DialogHelpViewer(const std::string&, int) {}

}  // namespace corvane
