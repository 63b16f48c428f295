// The backup's directory scan and file search over the shared tree of 2,000
// directories and 100,000 files, beside `find -newermt` over the same tree. The cold
// run starts without any folder listing cached, as a backup's first scan does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "backup/backup.h"
#include "bench_tree.h"
#include "dos/dos.h"
#include "dos/listing.h"
#include "state.h"

namespace corvane {
namespace {

// The files' dates run over 1000 days from 1 January 1997: about a third are dated
// on or after the save date.
constexpr int kSaveMonth = 6, kSaveDay = 1, kSaveYear = 1998;
constexpr const char* kNewerThan = "'1998-05-31 23:59:59'";

const std::string& Tree() {
  static const std::string root = bench::MakeBenchTree(bench::BenchBase(), bench::TreeShape{});
  return root;
}

// A backup of the whole tree; the destination is a drive root, so no room check.
void ScanAndSearch(benchmark::State& state) {
  S = State{};
  S.SourceDrive = "C:";
  S.StartDir = "\\";
  S.FileMask = "*.*";
  S.SaveSerial = DaySerial(kSaveMonth, kSaveDay, kSaveYear);
  S.Destination = "A:\\";
  S.SearchAll = S.LockOutTemp = S.LockOutBak = -1;
  if (BuildDirTable() != StageResult::Continue || SearchFiles() != StageResult::Continue)
    state.SkipWithError("the scan did not complete");
}

void Mount() {
  DriveSpec c;
  c.letter = 'C';
  c.hostDir = Tree();
  MountDrives({c}, Tree());
}

void Report(benchmark::State& state) {
  state.counters["dirs"] = S.DirCount;
  state.counters["files"] = S.FileCount;
}

void BM_BackupScanCold(benchmark::State& state) {
  Mount();
  for (auto _ : state) {
    ForgetAllListings();
    ScanAndSearch(state);
  }
  Report(state);
}

void BM_BackupScanWarm(benchmark::State& state) {
  Mount();
  ScanAndSearch(state);
  for (auto _ : state) ScanAndSearch(state);
  Report(state);
}

void BM_FindNewermt(benchmark::State& state) {
  const std::string command = "find '" + Tree() + "' -type f -newermt " + kNewerThan + " | wc -l";
  long found = 0;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe || std::fscanf(pipe, "%ld", &found) != 1) state.SkipWithError("find failed");
    if (pipe) pclose(pipe);
  }
  state.counters["files"] = static_cast<double>(found);
}

BENCHMARK(BM_FindNewermt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BackupScanCold)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BackupScanWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace corvane
