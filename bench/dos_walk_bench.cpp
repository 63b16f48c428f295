// A directory walk through FindFirst/FindNext over a large tree, beside find(1) on the
// same tree. The cold walk starts without any folder listing cached, as a program's
// first scan does; the warm walk repeats a scan over unchanged folders.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_tree.h"
#include "dos/dos.h"
#include "dos/listing.h"

namespace corvane {
namespace {

const std::string& Tree() {
  static const std::string root = bench::MakeBenchTree(bench::BenchBase(), bench::TreeShape{});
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

void Report(benchmark::State& state, const WalkCount& count) {
  state.counters["files"] = static_cast<double>(count.files);
  state.counters["dirs"] = static_cast<double>(count.dirs);
}

void BM_DosWalkCold(benchmark::State& state) {
  Mount();
  WalkCount count;
  for (auto _ : state) {
    ForgetAllListings();
    count = Walk();
  }
  Report(state, count);
}

void BM_DosWalkNamesCold(benchmark::State& state) {
  Mount();
  WalkCount count;
  for (auto _ : state) {
    ForgetAllListings();
    count = Walk(false);
  }
  Report(state, count);
}

void BM_DosWalkWarm(benchmark::State& state) {
  Mount();
  Walk();
  WalkCount count;
  for (auto _ : state) count = Walk();
  Report(state, count);
}

// The backup's file search: each folder searched for files, each file's date read.
void BM_DosFileDates(benchmark::State& state) {
  Mount();
  WalkCount folders = Walk();
  std::vector<std::string> dirs = {"C:\\"};
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    for (int code = FindFirst(dirs[i] + "*.*", 16); code == 0; code = FindNext()) {
      std::string name = FoundName();
      if ((FoundAttribute() & 0x10) && name != "." && name != "..") {
        dirs.push_back(dirs[i] + name + "\\");
      }
    }
  }
  long dated = 0;
  for (auto _ : state) {
    dated = 0;
    for (const std::string& dir : dirs) {
      for (int code = FindFirst(dir + "*.*", 0); code == 0; code = FindNext()) {
        int month = 0, day = 0, year = 0;
        FileDate(dir + FoundName(), month, day, year);
        dated += month > 0;
      }
    }
  }
  state.counters["files"] = static_cast<double>(dated);
  state.counters["dirs"] = static_cast<double>(folders.dirs);
}

void RunFind(benchmark::State& state, const std::string& arguments) {
  std::string command = "find '" + Tree() + "' " + arguments + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
  }
}

void BM_Find(benchmark::State& state) {
  RunFind(state, "");
}
// find reading every entry's size and time, as the walk does: printed, and only tested (no file is
// that big).
void BM_FindWithSizes(benchmark::State& state) {
  RunFind(state, "-printf '%s %T@\\n'");
}
void BM_FindStatOnly(benchmark::State& state) {
  RunFind(state, "-size +1G");
}

BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FindWithSizes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FindStatOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DosWalkCold)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DosWalkNamesCold)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DosFileDates)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DosWalkWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace corvane
