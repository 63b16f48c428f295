// Placeholder until the catalogue and copy passes land.
#include "backup/backup.h"

namespace corvane {

void CopyPasses() {}
int YesNoCancelAllBox(const std::string&, int) {
  return -1;
}

}  // namespace corvane
