/*
 * Lists the folders for the program's data: the user's own first, then the absolute XDG_DATA_DIRS
 * entries in order, then one relative to the executable.
 */
#include "app/data_folders.h"

#include <cstdlib>
#include <filesystem>

#include "app/options.h"

namespace corvane {

namespace fs = std::filesystem;

std::vector<std::string> DataFolders(const std::string& executable) {
  std::vector<std::string> folders = {DataHome() + "/corvane"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = list.find(':', start);
    // Without a further colon, npos - start still covers the rest, so substr takes the whole tail.
    std::string dir = list.substr(start, colon - start);
    // Relative entries are invalid and skipped.
    if (!dir.empty() && dir[0] == '/')
      folders.push_back((fs::path(dir) / "corvane").lexically_normal().string());
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // /opt/x/bin/corvane gives /opt/x/share/corvane; duplicates of earlier entries stay.
  if (!executable.empty())
    folders.push_back((fs::path(executable).parent_path() / ".." / "share" / "corvane")
                          .lexically_normal()
                          .string());
  return folders;
}

std::string ExecutablePath() {
  std::error_code ec;
  // On failure the empty result makes DataFolders leave out the executable's folder.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace corvane
