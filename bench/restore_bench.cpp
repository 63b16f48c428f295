// The restore: Restore All of a backup of 20,000 small files into an empty tree,
// beside `cp -r --preserve=timestamps` of the same tree into an empty folder (the same
// folders and files made on the same file system); the catalogue load over 20,000
// records; one restored 4 MB file beside the plain copy it replaces. Restore All also
// counts the DOS layer's host calls per restored file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "backup_run.h"
#include "bench_tree.h"
#include "dos/dos.h"
#include "dos/host_calls.h"
#include "paired.h"
#include "restore/restore.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 20000;
constexpr std::size_t kFileBytes = 4 << 20;

// C: holds a backup (SAVE\FILELIST.CRV and SAVE\BIG.DAT) and the restored file's place.
const std::string& Folder() {
  static const std::string dir = [] {
    std::string made = bench::FreshFolder("restore");
    fs::create_directories(made + "/SAVE");
    fs::create_directories(made + "/OUT");
    std::ofstream catalogue(made + "/SAVE/FILELIST.CRV", std::ios::binary);
    for (int r = 1; r <= kRecords; ++r) {
      char line[80];
      std::snprintf(line, sizeof line, "C:\\DATA\\DIR%03d\\FILE%04d.TXT\r\nF%07d.CVN\r\n", r % 200,
                    r, r);
      catalogue << line;
    }
    std::ofstream(made + "/SAVE/BIG.DAT", std::ios::binary) << std::string(kFileBytes, 'b');
    return made;
  }();
  return dir;
}

void Mounted() {
  M = Machine{};
  S = State{};
  MountDrives({DriveSpec{'C', Folder()}}, Folder());
  S.RestoreSource = "C:\\SAVE\\";
  S.TargetDrive = "C";
}

void BM_LoadCatalog(benchmark::State& state) {
  Mounted();
  for (auto _ : state) {
    if (!LoadCatalog()) state.SkipWithError("no catalogue");
    benchmark::DoNotOptimize(S.RestoreList.Size());
  }
  state.counters["records"] = S.RestoreList.Size();
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);

void BM_RestoreOneFile(benchmark::State& state) {
  Mounted();
  S.RestoreList.Rows() = {{"C:\\OUT\\BIG.DAT", "BIG.DAT"}};
  for (auto _ : state) RestoreOneFile(1);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_RestoreOneFile)->Unit(benchmark::kMillisecond);

void BM_PlainCopyFile(benchmark::State& state) {
  Mounted();
  for (auto _ : state) benchmark::DoNotOptimize(CopyFile("C:\\SAVE\\BIG.DAT", "C:\\OUT\\BIG.DAT"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_PlainCopyFile)->Unit(benchmark::kMillisecond);

// Restore All from a backup of the small-file tree (D:) into an empty C:: the host calls
// of the DOS layer per restored file.
double RestoreAll(const std::string& backup, const std::string& target) {
  M = Machine{};
  S = State{};
  MountDrives({{'C', target, false, false, 1440}, {'D', backup, false, false, 1440}}, target);
  S.RestoreSource = "D:\\";
  S.TargetDrive = "D";
  if (!LoadCatalog()) throw std::runtime_error("no catalogue");
  const std::uint64_t start = sys::Calls();
  for (int n = 1; n <= S.RestoreList.Size(); ++n) RestoreOneFile(n);
  return static_cast<double>(sys::Calls() - start) / S.RestoreList.Size();
}

void BM_RestoreAll20000SmallFiles(benchmark::State& state) {
  const std::string tree = bench::MakeBenchTree(bench::SmallFiles());
  const std::string backup = bench::FreshFolder("restore-backup");
  bench::BackUpAll(tree, backup);
  std::string target;
  double callsPerFile = 0;
  bench::RunPaired(
      state, "ratio_vs_cp",
      {.prepareOurs = [&] { target = bench::FreshFolder("restore-target"); },
       .ours = [&] { callsPerFile = RestoreAll(backup, target); },
       .preparePeer = [&] { target = bench::FreshFolder("cp-target"); },
       .peer =
           [&] {
             bench::RunProgram({"cp", "-r", "--preserve=timestamps", tree, target + "/C"});
           }});
  state.counters["files"] = S.RestoreList.Size();
  state.counters["calls_per_file"] = callsPerFile;
  for (const char* folder : {"restore-backup", "restore-target", "cp-target"})
    fs::remove_all(bench::BenchBase() + "/" + folder);
}
BENCHMARK(BM_RestoreAll20000SmallFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
}  // namespace corvane
