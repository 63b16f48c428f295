// Placeholder until the filter dialogs land.
#include "filters/filter_file.h"
#include "operations.h"

namespace corvane {

void RemoveFilter(int) {}
}  // namespace corvane
