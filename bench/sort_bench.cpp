// The largest-first sort of the file list against the exchange procedure it reproduces.
#include <benchmark/benchmark.h>

#include <random>

#include "backup/size_sort.h"
#include "ui/input.h"

namespace corvane {
namespace {

BackupListArrays RandomList(int count) {
  std::mt19937 random(7);
  BackupListArrays list;
  list.NamePart.assign(count, {});
  list.ExtPart.assign(count, {});
  list.FileDir.assign(count, 0);
  list.Asked.assign(count, 0);
  // File sizes as a disk holds them: mostly small, many alike, a few large.
  std::lognormal_distribution<double> spread(8.0, 2.5);
  for (int k = 0; k < count; ++k) {
    list.FileSize.push_back(static_cast<double>(static_cast<long long>(spread(random))));
    list.FileDir[k] = static_cast<std::int16_t>(k % 2000);
  }
  return list;
}

void BM_SortLargestFirst(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    BackupListArrays list = RandomList(count);
    state.ResumeTiming();
    SortLargestFirst(list, count, [] { return KeyPoll(PollKind::Busy) != kEsc; });
    benchmark::DoNotOptimize(list.FileSize.data());
  }
}
BENCHMARK(BM_SortLargestFirst)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The procedure as written: a key poll before each of its n(n-1)/2 comparisons.
void BM_ExchangeProcedure(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    BackupListArrays list = RandomList(count);
    state.ResumeTiming();
    for (int i = 0; i < count; ++i)
      for (int j = count - 1; j >= i + 1; --j) {
        if (KeyPoll(PollKind::Busy) == kEsc) return;
        if (list.FileSize[j] > list.FileSize[i]) ExchangeEntries(list, i, j);
      }
    benchmark::DoNotOptimize(list.FileSize.data());
  }
}
BENCHMARK(BM_ExchangeProcedure)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
