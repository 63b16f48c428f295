// Placeholder until the four-answer question lands.
#include "backup/backup.h"

namespace corvane {

int YesNoCancelAllBox(const std::string&, int) {
  return -1;
}

}  // namespace corvane
