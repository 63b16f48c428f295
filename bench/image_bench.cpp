// A backup that fills a 1440 KB image floppy with 100 files, and a Restore All of it,
// each beside mtools doing the same (mcopy -i of the same files, the filled image then
// synced as the program flushes its own) in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backup_run.h"
#include "bench_host.h"
#include "dos/dos.h"
#include "paired.h"
#include "restore/restore.h"
#include "state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100;

// A folder of the run's scratch folder (removed at exit): the source tree in tree/.
const std::string& Scratch() {
  static const std::string root = [] {
    std::string pattern = bench::BenchBase() + "/image";
    // 100 files of 10 to 16 KB in ten folders, about 1.3 MB: the disk nearly full.
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "D%02d/F%03d.DAT", i % 10, i);
      fs::path file = fs::path(pattern) / "tree" / name;
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          << std::string(10000 + (i * 7919) % 6001, static_cast<char>('a' + i % 26));
      fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 + i));
    }
    return pattern;
  }();
  return root;
}

std::vector<std::string> TreeFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(Scratch() + "/tree")) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  return files;
}

std::string Fresh(const std::string& name) {
  std::string dir = Scratch() + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// C: the tree, A: a floppy drive of 1440 KB images in the folder `floppies`.
void Mount(const std::string& floppies) {
  bench::MountBackupTo(Scratch() + "/tree", {'A', floppies, false, true, 1440, DiskKind::Images});
}

// The host calls of its copy passes.
std::uint64_t BackUpToImage() {
  bench::BackupCalls calls = bench::BackUpMounted();
  if (calls.files != kFiles) throw std::runtime_error("not every file was listed");
  FlushDisks();
  return calls.copyPasses;
}

void McopyInto(const std::string& image) {
  std::vector<std::string> argv = {"mcopy", "-m", "-i", image};
  for (const std::string& file : TreeFiles()) argv.push_back(file);
  argv.push_back("::/");
  bench::RunProgram(argv);
}

void BM_BackupFillsAnImage(benchmark::State& state) {
  bench::AnsweringHost host("\r");
  std::string image = Scratch() + "/mtools.img";
  std::uint64_t calls = 0;
  bench::RunPaired(state, "ratio_vs_mcopy",
                   {.prepareOurs =
                        [&] {
                          Mount(Fresh("floppies"));
                          M.host = &host;
                        },
                    .ours = [&] { calls = BackUpToImage(); },
                    .preparePeer =
                        [&] {
                          fs::remove(image);
                          bench::RunProgram({"mformat", "-C", "-f", "1440", "-i", image, "::"});
                        },
                    // The backup ends with the image on the disk itself (the program
                    // flushes it when it ends): mtools' image too.
                    .peer =
                        [&] {
                          McopyInto(image);
                          bench::RunProgram({"sync", image});
                        }});
  state.counters["files"] = kFiles;
  state.counters["host_calls_per_file"] = static_cast<double>(calls) / kFiles;
}

void BM_RestoreAllFromAnImage(benchmark::State& state) {
  bench::AnsweringHost host("\r");
  std::string floppies = Scratch() + "/restore-floppies";
  std::string image = Scratch() + "/restore-mtools.img";
  // The disk to restore from, made once by a backup; mtools reads the same files from
  // an image it filled itself.
  Mount(Fresh("restore-floppies"));
  M.host = &host;
  BackUpToImage();
  fs::remove(image);
  bench::RunProgram({"mformat", "-C", "-f", "1440", "-i", image, "::"});
  McopyInto(image);
  bench::RunPaired(state, "ratio_vs_mcopy",
                   {.prepareOurs =
                        [&] {
                          for (int d = 0; d < 10; ++d) {
                            fs::remove_all(Scratch() + "/tree/D0" + std::to_string(d));
                          }
                          Mount(floppies);
                          M.host = &host;
                          S.RestoreSource = "A:\\";
                          S.TargetDrive = "A";
                        },
                    .ours =
                        [] {
                          if (!LoadCatalog()) throw std::runtime_error("no catalogue");
                          for (int n = 1; n <= S.RestoreList.Size(); ++n) RestoreOneFile(n);
                          FlushDisks();
                        },
                    .preparePeer = [&] { Fresh("mtools-out"); },
                    .peer =
                        [&] {
                          bench::RunProgram({"mcopy", "-m", "-n", "-i", image, "::/*",
                                             Scratch() + "/mtools-out"});
                        }});
  if (TreeFiles().size() != kFiles) state.SkipWithError("the restore missed files");
  state.counters["files"] = kFiles;
}

BENCHMARK(BM_BackupFillsAnImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_RestoreAllFromAnImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
}  // namespace corvane
