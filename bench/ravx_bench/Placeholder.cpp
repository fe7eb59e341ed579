#include <benchmark/benchmark.h>

#include "BenchData.h"

// Keeps the program buildable until the engine's cases land beside it.
static void BM_DataFolder(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::dataFolder());
}
BENCHMARK(BM_DataFolder);
