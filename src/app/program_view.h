#pragma once
// What the backends see of this program: its screen and the few calls they make.
#include "host/host.h"

namespace corvane {

ProgramView ThisProgram();

}  // namespace corvane
