// The backup's directory scan and file search over a generated tree of 2,000
// directories and 100,000 files, beside `find -newermt` over the same tree.
// (The binary's one main is in poll_bench.cpp.)
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backup/backup.h"
#include "dos/dos.h"
#include "state.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

constexpr int kDirectories = 2000;  // the starting directory included
constexpr int kFiles = 100000;

// Every tenth file is new (1 June 2020), the rest old (1 June 1990); the save date
// lies between.
constexpr long kOldTime = 644198400;
constexpr long kNewTime = 1590969600;
constexpr const char* kSaveDate = "2000-01-01";

// Directories five wide level by level, the files spread evenly over all of them.
const std::string& Tree() {
  static const std::string root = [] {
    std::string dir =
        (fs::temp_directory_path() / ("corvane-scan-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    std::vector<std::string> dirs = {dir};
    for (int i = 1; i < kDirectories; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "D%04d", i);
      dirs.push_back(dirs[(i - 1) / 5] + "/" + name);
      fs::create_directory(dirs.back());
    }
    for (int f = 0; f < kFiles; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "F%05d.TXT", f);
      std::string path = dirs[f % kDirectories] + "/" + name;
      std::ofstream(path) << "x";
      long t = f % 10 == 0 ? kNewTime : kOldTime;
      utimbuf times{t, t};
      utime(path.c_str(), &times);
    }
    std::atexit([] { fs::remove_all(root); });
    return dir;
  }();
  return root;
}

// The parameters of a backup of the whole tree since 1 January 2000.
void SetUpBackup() {
  S = State{};
  S.SourceDrive = "C:";
  S.StartDir = "\\";
  S.FileMask = "*.*";
  S.SaveSerial = DaySerial(1, 1, 2000);
  S.Destination = "A:\\";  // a drive root: no room check
}

void BM_BackupScanAndSearch(benchmark::State& state) {
  const std::string& root = Tree();
  MountDrives({DriveSpec{'C', root}}, root);
  for (auto _ : state) {
    SetUpBackup();
    if (BuildDirTable() != StageResult::Continue || SearchFiles() != StageResult::Continue)
      state.SkipWithError("the scan did not complete");
    benchmark::DoNotOptimize(S.FileCount);
  }
  state.counters["dirs"] = S.DirCount;
  state.counters["files"] = S.FileCount;
}
BENCHMARK(BM_BackupScanAndSearch)->Unit(benchmark::kMillisecond);

// The directory walk alone, to tell its share from the search's.
void BM_BackupWalkOnly(benchmark::State& state) {
  const std::string& root = Tree();
  MountDrives({DriveSpec{'C', root}}, root);
  for (auto _ : state) {
    SetUpBackup();
    if (BuildDirTable() != StageResult::Continue) state.SkipWithError("the walk did not complete");
  }
  state.counters["dirs"] = S.DirCount;
}
BENCHMARK(BM_BackupWalkOnly)->Unit(benchmark::kMillisecond);

void BM_FindNewermt(benchmark::State& state) {
  const std::string command = "find '" + Tree() + "' -type f -newermt " + kSaveDate + " | wc -l";
  long found = 0;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe || std::fscanf(pipe, "%ld", &found) != 1) state.SkipWithError("find failed");
    if (pipe) pclose(pipe);
  }
  state.counters["files"] = static_cast<double>(found);
}
BENCHMARK(BM_FindNewermt)->Unit(benchmark::kMillisecond);

}  // namespace
