#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace bench {

inline double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// CPU time of all threads per iteration, in ms: on a shared machine the wall time mostly
// measures the neighbours, this measures the work.
struct CpuCounter {
    benchmark::State& state;
    double start = processCpuSeconds();
    ~CpuCounter()
    {
        state.counters["cpu_ms_all_threads"] = (processCpuSeconds() - start) * 1000.0 / double(std::max<int64_t>(1, state.iterations()));
    }
};

} // namespace bench
