#pragma once
// Deleting a file of the program's own that may or may not be there.
#include <string>

#include "dos/dos.h"

namespace corvane {

// Deletes the file; a file that is missing or cannot be deleted is left as it is.
inline void QuietKill(const std::string& path) {
  try {
    Kill(path);
  } catch (const DosFailure&) {
  }
}

}  // namespace corvane
