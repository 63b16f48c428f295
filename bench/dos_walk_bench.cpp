// A directory walk through FindFirst/FindNext over a large tree, beside find(1) on the
// same tree doing the same work. The cold walk starts without any folder listing
// kept, as a program's first scan does; the warm walk repeats a scan over unchanged
// folders.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_tree.h"
#include "dos/dos.h"
#include "dos/listing.h"
#include "paired.h"

namespace corvane {
namespace {

const std::string& Tree() {
  static const std::string root = bench::MakeBenchTree(bench::TreeShape{});
  return root;
}

struct WalkCount {
  long files = 0;
  long dirs = 0;
  double bytes = 0;
};

// Breadth first, as the backup's scan goes: one search per folder, its subfolders
// collected first and searched after it. With sizes, each file's attribute and size are
// read too (a status per file, as `find -size` reads); without, only names and kinds,
// as the backup's directory scan reads them (as plain `find` does).
WalkCount Walk(bool sizes = true) {
  WalkCount count;
  std::vector<std::string> pending = {"C:\\"};
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const std::string dir = pending[i];
    for (int code = FindFirst(dir + "*.*", 16); code == 0; code = FindNext()) {
      std::string name = FoundName();
      if (sizes ? (FoundAttribute() & 0x10) != 0 : FoundIsDirectory()) {
        if (name != "." && name != "..") pending.push_back(dir + name + "\\");
        continue;
      }
      ++count.files;
      if (!sizes) continue;
      std::uint16_t low = 0, high = 0;
      FoundSize(low, high);
      count.bytes += low + 65536.0 * high;
    }
  }
  count.dirs = static_cast<long>(pending.size());
  return count;
}

void Mount() {
  DriveSpec c;
  c.letter = 'C';
  c.hostDir = Tree();
  MountDrives({c}, Tree());
}

// Every folder of the tree, as the walk finds them.
std::vector<std::string> TreeDirs() {
  std::vector<std::string> dirs = {"C:\\"};
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    for (int code = FindFirst(dirs[i] + "*.*", 16); code == 0; code = FindNext()) {
      std::string name = FoundName();
      if (FoundIsDirectory() && name != "." && name != "..") dirs.push_back(dirs[i] + name + "\\");
    }
  }
  return dirs;
}

// The backup's file search alone: each folder searched for files, each file's date read.
long DateEveryFile(const std::vector<std::string>& dirs) {
  long dated = 0;
  for (const std::string& dir : dirs) {
    for (int code = FindFirst(dir + "*.*", 0); code == 0; code = FindNext()) {
      int month = 0, day = 0, year = 0;
      FileDate(dir + FoundName(), month, day, year);
      dated += month > 0;
    }
  }
  return dated;
}

std::vector<std::string> Find(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"find", Tree()});
  return arguments;
}

void RunWalk(benchmark::State& state, bool cold, bool sizes, const std::vector<std::string>& find) {
  Mount();
  WalkCount count = Walk(sizes);
  bench::RunPaired(state, "ratio_vs_find",
                   {.prepareOurs =
                        [&] {
                          if (cold) ForgetAllListings();
                        },
                    .ours = [&] { count = Walk(sizes); },
                    .peer = [&] { bench::RunProgram(find); }});
  state.counters["files"] = static_cast<double>(count.files);
  state.counters["dirs"] = static_cast<double>(count.dirs);
}

// find reading every entry's size and time, as the walk with sizes reads them.
void BM_DosWalkCold(benchmark::State& state) {
  RunWalk(state, true, true, Find({"-printf", "%s %T@\\n"}));
}
void BM_DosWalkNamesCold(benchmark::State& state) {
  RunWalk(state, true, false, Find({}));
}
void BM_DosWalkWarm(benchmark::State& state) {
  RunWalk(state, false, true, Find({"-printf", "%s %T@\\n"}));
}

// The file search over folders whose listings are kept, beside find reading every
// file's time.
void BM_DosFileDates(benchmark::State& state) {
  Mount();
  const std::vector<std::string> dirs = TreeDirs();
  long dated = 0;
  bench::RunPaired(state, "ratio_vs_find",
                   {.ours = [&] { dated = DateEveryFile(dirs); },
                    .peer =
                        [&] {
                          bench::RunProgram(Find({"-type", "f", "-newermt", "2100-01-01"}));
                        }});
  state.counters["files"] = static_cast<double>(dated);
  state.counters["dirs"] = static_cast<double>(dirs.size());
}

BENCHMARK(BM_DosWalkCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_DosWalkNamesCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_DosFileDates)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_DosWalkWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace
}  // namespace corvane
