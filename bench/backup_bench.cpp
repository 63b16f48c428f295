// Whole backups (directory scan, file search, sort and copy passes) of a tree to a
// host folder, beside `cp -r --preserve=timestamps` of the same tree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backup/backup.h"
#include "bench_tree.h"
#include "dos/dos.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

bench::TreeShape SmallFiles() {
  bench::TreeShape shape;
  shape.dirs = 200;
  shape.files = 20000;
  shape.fileSize = 500;
  shape.sizeSpread = 3000;
  shape.aliasEvery = 0;
  shape.sparse = false;
  return shape;
}

bench::TreeShape LargeFiles() {
  bench::TreeShape shape;
  shape.dirs = 8;
  shape.files = 64;
  shape.fileSize = std::size_t{16} << 20;  // 64 x 16 MiB = 1 GiB
  shape.aliasEvery = 0;
  shape.sparse = false;
  return shape;
}

double TreeBytes(const std::string& root) {
  double bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) bytes += static_cast<double>(entry.file_size());
  return bytes;
}

std::string FreshTarget(const std::string& name) {
  fs::path target = fs::path(bench::BenchBase()) / name;
  fs::remove_all(target);
  fs::create_directories(target);
  return target.string();
}

// C: is the tree, D: an empty folder; every file of the tree is backed up to D:\.
void Backup(const std::string& tree, const std::string& target) {
  M = Machine{};
  S = State{};
  MountDrives({{'C', tree, false, false, 1440}, {'D', target, false, false, 1440}}, tree);
  S.SourceDrive = "C:";
  S.StartDir = "\\";
  S.FileMask = "*.*";
  S.SaveSerial = DaySerial(1, 1, 1980);
  S.Destination = "D:\\";
  S.DestDrive = S.TargetDrive = "D";
  S.TargetDir = "D:";
  S.VerifyEach = 0;
  S.LockOutTemp = 0;
  S.LockOutBak = 0;
  if (BuildDirTable() != StageResult::Continue || SearchFiles() != StageResult::Continue ||
      !SortBackupList())
    throw std::runtime_error("the backup stopped before its copies");
  CopyPasses();
}

void RunBackups(benchmark::State& state, const bench::TreeShape& shape) {
  std::string tree = bench::MakeBenchTree(bench::BenchBase(), shape);
  for (auto _ : state) {
    state.PauseTiming();
    std::string target = FreshTarget("backup-target");
    state.ResumeTiming();
    Backup(tree, target);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TreeBytes(tree)));
}

void RunCp(benchmark::State& state, const bench::TreeShape& shape) {
  std::string tree = bench::MakeBenchTree(bench::BenchBase(), shape);
  for (auto _ : state) {
    state.PauseTiming();
    std::string target = FreshTarget("cp-target");
    std::string command = "cp -r --preserve=timestamps '" + tree + "' '" + target + "/copy'";
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TreeBytes(tree)));
}

void BM_Backup20000SmallFiles(benchmark::State& state) {
  RunBackups(state, SmallFiles());
}
void BM_Cp20000SmallFiles(benchmark::State& state) {
  RunCp(state, SmallFiles());
}
void BM_Backup1GiBIn64Files(benchmark::State& state) {
  RunBackups(state, LargeFiles());
}
void BM_Cp1GiBIn64Files(benchmark::State& state) {
  RunCp(state, LargeFiles());
}

BENCHMARK(BM_Backup20000SmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cp20000SmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Backup1GiBIn64Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Cp1GiBIn64Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace corvane
