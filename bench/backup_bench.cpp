// Whole backups (directory scan, file search, sort and copy passes) of a tree to a
// host folder, each beside cp of the same files on the same file system: into a tree
// (`cp -r --preserve=timestamps`) and into one flat folder, the layout a backup makes.
// Also the host calls a backup makes per copied file, by the DOS layer's own counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "backup_run.h"
#include "bench_tree.h"
#include "dos/host_calls.h"
#include "paired.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

double TreeBytes(const std::string& root) {
  double bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) bytes += static_cast<double>(entry.file_size());
  return bytes;
}

void CpTree(const std::string& tree, const std::string& target) {
  bench::RunProgram({"cp", "-r", "--preserve=timestamps", tree, target + "/copy"});
}

void RunBackupVsCp(benchmark::State& state, const bench::TreeShape& shape, bool flat) {
  const std::string tree = bench::MakeBenchTree(shape);
  const std::vector<std::string> files = bench::TreeFiles(shape);
  std::string target;
  bench::RunPaired(
      state, "ratio_vs_cp",
      {.prepareOurs = [&] { target = bench::FreshFolder("backup-target"); },
       .ours = [&] { bench::BackUpAll(tree, target); },
       .preparePeer = [&] { target = bench::FreshFolder("cp-target"); },
       .peer = [&] { flat ? bench::CpFlat(tree, files, target) : CpTree(tree, target); }});
  fs::remove_all(bench::BenchBase() + "/backup-target");
  fs::remove_all(bench::BenchBase() + "/cp-target");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TreeBytes(tree)));
}

void BM_Backup20000SmallFiles(benchmark::State& state) {
  RunBackupVsCp(state, bench::SmallFiles(), false);
}
void BM_Backup20000SmallFilesVsFlatCp(benchmark::State& state) {
  RunBackupVsCp(state, bench::SmallFiles(), true);
}
void BM_Backup1GiBIn64Files(benchmark::State& state) {
  RunBackupVsCp(state, bench::LargeFiles(), false);
}

// Host calls per copied file over a whole backup of 1,000 small files, the scan and
// the search included, and those of the copy passes alone.
void BM_BackupHostCalls(benchmark::State& state) {
  bench::TreeShape shape = bench::SmallFiles();
  shape.dirs = 10;
  shape.files = 1000;
  const std::string tree = bench::MakeBenchTree(shape);
  double perFile = 0, copyPerFile = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string target = bench::FreshFolder("calls-target");
    state.ResumeTiming();
    bench::BackupCalls calls = bench::BackUpAll(tree, target);
    perFile = static_cast<double>(calls.total) / calls.files;
    copyPerFile = static_cast<double>(calls.copyPasses) / calls.files;
  }
  fs::remove_all(bench::BenchBase() + "/calls-target");
  state.counters["calls_per_file"] = perFile;
  state.counters["copy_calls_per_file"] = copyPerFile;
}

BENCHMARK(BM_Backup20000SmallFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Backup20000SmallFilesVsFlatCp)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_Backup1GiBIn64Files)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BackupHostCalls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace corvane
