// A backup's flat folder filling up: per copy, the lookups of its name that miss, the
// entry added, and one lookup of the catalogue's name that stays in the folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dos/folder_entries.h"

namespace corvane {
namespace {

void BM_FolderEntriesFill20000(benchmark::State& state) {
  std::vector<std::string> names;
  for (int folder = 1; folder <= 200; ++folder) {
    for (int file = 1; file <= 100; ++file) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d%04d.DAT", folder % 1000, file);
      names.push_back(name);
    }
  }
  std::shuffle(names.begin(), names.end(), std::mt19937(5));
  for (auto _ : state) {
    FolderEntries entries;
    entries.Insert("FILELIST.CRV", "FILELIST.CRV", false);
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(entries.Find(name));
      benchmark::DoNotOptimize(entries.Find(name));
      benchmark::DoNotOptimize(entries.Find(name));
      entries.Insert(name, name, false);
      benchmark::DoNotOptimize(entries.Find("FILELIST.CRV"));
    }
  }
  state.counters["ns_per_file"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * names.size(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FolderEntriesFill20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
