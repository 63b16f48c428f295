#pragma once
// A generated folder tree for benchmarks: `dirs` folders spread breadth first
// (`fanout` subfolders each) holding `files` files between them, with chosen sizes,
// dates and a share of long host names that DOS shows under aliases. Trees live in
// this run's own scratch folder, made once per shape and removed when the run ends (or
// by the next run, when this one was killed).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {

struct TreeShape {
  int dirs = 2000;
  int files = 100000;
  int fanout = 8;
  std::size_t fileSize = 0;  // file i has fileSize + (i * 7919) % (sizeSpread + 1) bytes
  std::size_t sizeSpread = 0;
  std::time_t dateBase = 852076800;  // 1997-01-01; file i is dated i % dateSpreadDays days later
  int dateSpreadDays = 1000;
  int aliasEvery = 10;  // every n-th file gets a long lower-case name (0: none)
  bool sparse = true;   // sizes without writing the bytes (they read as zeros)
};

// The folder the benchmarks' scratch folders are made in: $TMPDIR or /tmp.
inline std::string ScratchParent() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Removes the scratch folders of runs that ended without removing theirs (killed, or
// stopped by an error): each is named after its run's process.
inline void RemoveScratchOfEndedRuns() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(ScratchParent(), ignored)) {
    std::string name = entry.path().filename();
    if (name.rfind("corvane-bench.", 0) != 0) continue;
    long pid = std::strtol(name.c_str() + 14, nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      fs::remove_all(entry.path(), ignored);
  }
}

// This run's scratch folder, removed with all it holds at exit.
inline const std::string& BenchBase() {
  static const std::string base = [] {
    RemoveScratchOfEndedRuns();
    std::string pattern =
        ScratchParent() + "/corvane-bench." + std::to_string(::getpid()) + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    return pattern;
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(base, ignored);
    }
  } cleanup;
  return base;
}

// A folder of the scratch folder, made empty.
inline std::string FreshFolder(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(BenchBase()) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

// The DOS-style folder names of the tree below its root ("D0001\D0009"), parents first.
inline std::vector<std::string> TreeFolders(const TreeShape& shape) {
  std::vector<std::string> folders = {""};
  for (int i = 1; i < shape.dirs; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%04d", i);
    const std::string& parent = folders[(i - 1) / shape.fanout];
    folders.push_back(parent.empty() ? name : parent + "/" + name);
  }
  return folders;
}

inline std::string ShapeKey(const TreeShape& shape) {
  return std::to_string(shape.dirs) + "-" + std::to_string(shape.files) + "-" +
         std::to_string(shape.fanout) + "-" + std::to_string(shape.fileSize) + "-" +
         std::to_string(shape.sizeSpread) + "-" + std::to_string(shape.dateBase) + "-" +
         std::to_string(shape.dateSpreadDays) + "-" + std::to_string(shape.aliasEvery) +
         (shape.sparse ? "s" : "w");
}

// The host paths of the tree's files, relative to its root, in the order they were made.
inline std::vector<std::string> TreeFiles(const TreeShape& shape) {
  std::vector<std::string> folders = TreeFolders(shape);
  std::vector<std::string> files;
  for (int i = 0; i < shape.files; ++i) {
    const std::string& folder = folders[static_cast<std::size_t>(i) % folders.size()];
    char name[40];
    if (shape.aliasEvery > 0 && i % shape.aliasEvery == 0) {
      std::snprintf(name, sizeof name, "file number %07d.data", i);
    } else {
      std::snprintf(name, sizeof name, "F%07d.DAT", i);
    }
    files.push_back(folder.empty() ? name : folder + "/" + name);
  }
  return files;
}

// Builds the tree in the scratch folder (once per shape and run) and returns its root.
inline std::string MakeBenchTree(const TreeShape& shape) {
  namespace fs = std::filesystem;
  static std::map<std::string, std::string> made;
  std::string key = ShapeKey(shape);
  if (auto it = made.find(key); it != made.end()) return it->second;
  fs::path root = fs::path(BenchBase()) / ("tree-" + key);
  fs::remove_all(root);
  for (const std::string& folder : TreeFolders(shape)) fs::create_directories(root / folder);
  std::vector<std::string> files = TreeFiles(shape);
  std::vector<char> bytes;
  for (int i = 0; i < shape.files; ++i) {
    fs::path path = root / files[static_cast<std::size_t>(i)];
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    std::size_t size =
        shape.fileSize + (static_cast<std::size_t>(i) * 7919) % (shape.sizeSpread + 1);
    bool ok = true;
    if (shape.sparse) {
      ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    } else {
      bytes.assign(size, static_cast<char>('a' + i % 26));
      ok = ::write(fd, bytes.data(), size) == static_cast<ssize_t>(size);
    }
    std::time_t date = shape.dateBase + static_cast<std::time_t>(i % shape.dateSpreadDays) * 86400;
    const timespec times[2] = {{date, 0}, {date, 0}};
    ok = ::futimens(fd, times) == 0 && ok;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path.string());
  }
  return made[key] = root.string();
}

}  // namespace corvane::bench
