#pragma once
// A fresh folder under the system's temporary folder, removed with all it holds.
#include <filesystem>
#include <string>

namespace corvane::testing {

class TempFolder {
 public:
  // Under `base` (the system's temporary folder unless given).
  TempFolder();
  explicit TempFolder(const std::filesystem::path& base);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A folder for many small temporary files: the memory file system when the host has
// one, else the temporary folder.
std::filesystem::path FastTempBase();

}  // namespace corvane::testing
