/*
 * Makes uniquely named folders for tests, deletes them on destruction and picks a base folder for
 * them.
 */
#include "support/temp_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

namespace corvane::testing {

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

TempFolder::TempFolder(const std::filesystem::path& base) {
  std::string pattern = (base / "corvane-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path FastTempBase() {
  // Worked out on the first call and kept for the process.
  static const std::filesystem::path base = [] {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    return std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0
               ? shm
               : std::filesystem::temp_directory_path();
  }();
  return base;
}

}  // namespace corvane::testing
