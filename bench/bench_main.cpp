// The one main of the benchmark binary; each bench file only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
