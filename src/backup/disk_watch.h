#pragma once
// A guarded disk operation that also tells whether the armed handler ran for it:
// after a disk-not-ready box the user may have put another disk in the drive, so
// whatever was read from the disk before must be read again.
#include "shell/recovery.h"

namespace corvane {

template <class Operation>
auto GuardedWatch(bool& handlerRan, Operation&& operation) -> decltype(operation()) {
  return Guarded([&] {
    try {
      return operation();
    } catch (const DosFailure&) {
      handlerRan = true;
      throw;
    }
  });
}

}  // namespace corvane
