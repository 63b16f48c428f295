// The restore's catalogue load over 20,000 records, and one restored 4 MB file
// (scratch copy and rename) beside the plain copy it replaces.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "restore/restore.h"
#include "state.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

constexpr int kRecords = 20000;
constexpr std::size_t kFileBytes = 4 << 20;

// C: holds the backup (FILELIST.CRV and BIG.DAT) and the restored file's place.
const std::string& Folder() {
  static const std::string root = [] {
    std::string dir =
        (fs::temp_directory_path() / ("corvane-restore-bench-" + std::to_string(getpid())))
            .string();
    fs::create_directories(dir + "/SAVE");
    fs::create_directories(dir + "/OUT");
    std::ofstream catalogue(dir + "/SAVE/FILELIST.CRV", std::ios::binary);
    for (int r = 1; r <= kRecords; ++r) {
      char line[80];
      std::snprintf(line, sizeof line, "C:\\DATA\\DIR%03d\\FILE%04d.TXT\r\nF%07d.CVN\r\n", r % 200,
                    r, r);
      catalogue << line;
    }
    std::ofstream(dir + "/SAVE/BIG.DAT", std::ios::binary) << std::string(kFileBytes, 'b');
    std::atexit([] { fs::remove_all(root); });
    return dir;
  }();
  return root;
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

}  // namespace
