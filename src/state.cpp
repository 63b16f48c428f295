#include "state.h"

namespace corvane {

Machine M;
State S;

}  // namespace corvane
