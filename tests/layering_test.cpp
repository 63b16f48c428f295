// The folders of src/ form one stack: each includes only its own headers and those
// of the folders below it, and only the host adapters reach SDL and libpng.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The folders each folder may include besides its own. "" is the headers at the top of
// src/ (the program-wide state and small shared tables), open to all but the host.
const std::map<std::string, std::set<std::string>>& Allowed() {
  static const std::set<std::string> kOperations = {"shell", "backup", "restore", "filters", "help",
                                                    "ui",    "dos",    "host",    ""};
  static const std::map<std::string, std::set<std::string>> allowed = {
      {"host", {}},
      {"dos", {"host", ""}},
      {"ui", {"host", ""}},
      {"shell", kOperations},
      {"backup", kOperations},
      {"restore", kOperations},
      {"filters", kOperations},
      {"help", kOperations},
      {"app", {"shell", "backup", "restore", "filters", "help", "ui", "dos", "host", ""}},
      {"", {"shell", "backup", "restore", "filters", "help", "ui", "dos", "host", ""}},
  };
  return allowed;
}

// The folder of a path under src/ ("" for a file at the top).
std::string FolderOf(const fs::path& relative) {
  auto first = relative.begin();
  return std::next(first) == relative.end() ? std::string() : first->string();
}

struct Include {
  std::string file;
  int line;
  std::string target;  // as written between the quotes or angle brackets
  bool system;
};

// The target of an #include line, with whether it is a system one; false for other lines.
bool ParseInclude(const std::string& line, std::string& target, bool& system) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return false;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
  at = line.find_first_of("<\"", at + 7);
  if (at == std::string::npos) return false;
  system = line[at] == '<';
  std::size_t end = line.find(system ? '>' : '"', at + 1);
  if (end == std::string::npos) return false;
  target = line.substr(at + 1, end - at - 1);
  return true;
}

std::vector<Include> IncludesUnder(const fs::path& src) {
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string text, target;
    bool system = false;
    for (int line = 1; std::getline(in, text); ++line)
      if (ParseInclude(text, target, system))
        found.push_back({fs::relative(entry.path(), src).string(), line, target, system});
  }
  return found;
}

const fs::path kSrc = fs::path(CORVANE_SOURCE_DIR) / "src";

TEST(Layering, EveryFolderOfSrcHasItsPlaceInTheStack) {
  for (const auto& entry : fs::directory_iterator(kSrc))
    if (entry.is_directory()) {
      EXPECT_TRUE(Allowed().count(entry.path().filename().string()))
          << entry.path() << " is a folder the stack does not know";
    }
}

TEST(Layering, FoldersIncludeOnlyFoldersBelowThem) {
  std::vector<Include> includes = IncludesUnder(kSrc);
  ASSERT_GT(includes.size(), 100u);
  for (const Include& inc : includes) {
    if (inc.system) continue;
    std::string from = FolderOf(inc.file), to = FolderOf(inc.target);
    if (from == to) continue;
    const auto& allowed = Allowed().at(from);
    EXPECT_TRUE(allowed.count(to))
        << inc.file << ":" << inc.line << " includes " << inc.target << ": "
        << (from.empty() ? "src/" : from + "/") << " may not use "
        << (to.empty() ? "the top of src/" : to + "/");
  }
}

TEST(Layering, OnlyTheHostAdaptersReachSdlAndLibpng) {
  for (const Include& inc : IncludesUnder(kSrc)) {
    if (!inc.system) continue;
    bool machine = inc.target.rfind("SDL", 0) == 0 || inc.target == "png.h";
    if (machine) {
      EXPECT_EQ(FolderOf(inc.file), "host")
          << inc.file << ":" << inc.line << " includes <" << inc.target << ">";
    }
  }
}

}  // namespace
}  // namespace corvane
