// The backup's directory scan and file search over the shared tree of 2,000
// directories and 100,000 files, beside find over the same tree: with every file's
// date read (`find -newermt`), and names only, with a mask that matches nothing
// (`find -name`). A cold run starts without any folder listing kept, as a backup's
// first scan does; a warm one repeats a scan over unchanged folders.
#include <benchmark/benchmark.h>

#include <string>

#include "backup/backup.h"
#include "bench_host.h"
#include "bench_tree.h"
#include "dos/dos.h"
#include "dos/listing.h"
#include "paired.h"
#include "state.h"

namespace corvane {
namespace {

// The files' dates run over 1000 days from 1 January 1997: about a third are dated
// on or after the save date.
constexpr int kSaveMonth = 6, kSaveDay = 1, kSaveYear = 1998;
constexpr const char* kNewerThan = "1998-05-31 23:59:59";

const std::string& Tree() {
  static const std::string root = bench::MakeBenchTree(bench::TreeShape{});
  return root;
}

void Mount() {
  M = Machine{};
  DriveSpec c;
  c.letter = 'C';
  c.hostDir = Tree();
  MountDrives({c}, Tree());
}

// A backup of the whole tree up to its sort; the destination is a drive root, so no
// room check. A mask that matches nothing ends it at the search's "No files" box.
int ScanAndSearch(const std::string& mask) {
  S = State{};
  S.SourceDrive = "C:";
  S.StartDir = "\\";
  S.FileMask = mask;
  S.SaveSerial = DaySerial(kSaveMonth, kSaveDay, kSaveYear);
  S.Destination = "A:\\";
  S.SearchAll = S.LockOutTemp = S.LockOutBak = -1;
  if (BuildDirTable() != StageResult::Continue) throw std::runtime_error("the scan stopped");
  int dirs = S.DirCount;
  SearchFiles();
  return dirs;
}

void RunScanVsFind(benchmark::State& state, const std::string& mask, bool cold,
                   const std::vector<std::string>& find) {
  bench::AnsweringHost host("\r");  // Ok to the box of a search that finds nothing
  Mount();
  M.host = &host;
  int dirs = ScanAndSearch(mask);
  bench::RunPaired(state, "ratio_vs_find",
                   {.prepareOurs =
                        [&] {
                          if (cold) ForgetAllListings();
                        },
                    .ours = [&] { ScanAndSearch(mask); },
                    .peer = [&] { bench::RunProgram(find); }});
  state.counters["dirs"] = dirs;
  state.counters["files"] = S.FileCount;
  M.host = nullptr;
}

void BM_BackupScanCold(benchmark::State& state) {
  RunScanVsFind(state, "*.*", true, {"find", Tree(), "-type", "f", "-newermt", kNewerThan});
}
void BM_BackupScanWarm(benchmark::State& state) {
  RunScanVsFind(state, "*.*", false, {"find", Tree(), "-type", "f", "-newermt", kNewerThan});
}
void BM_BackupScanNamesCold(benchmark::State& state) {
  RunScanVsFind(state, "*.ZZZ", true, {"find", Tree(), "-name", "*.ZZZ"});
}

BENCHMARK(BM_BackupScanCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_BackupScanWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_BackupScanNamesCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace
}  // namespace corvane
