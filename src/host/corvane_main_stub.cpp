// Placeholder until the host backends land.
#include "host/corvane_main.h"

namespace corvane {

int CorvaneMain(int, char**) { return 1; }

}  // namespace corvane
