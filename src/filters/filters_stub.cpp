// Placeholder until the filter dialogs land.
#include "filters/filter_file.h"
#include "operations.h"

namespace corvane {

void AddFilter(int) {}
void RemoveFilter(int) {}
bool AppendFilterEntry(const std::string&) { return false; }
void SaveFilterFile() {}

}  // namespace corvane
