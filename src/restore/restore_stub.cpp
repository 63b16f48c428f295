// Placeholder until the restore lands.
#include "operations.h"

namespace corvane {

void RestoreFiles() {}

}  // namespace corvane
