#pragma once

// The wait of each step of a case a user makes, kept so the case reports its median and 95th
// percentile (a drag that is smooth on average but stalls one frame in twenty feels stalled).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Times kept beside the iteration's own, reported as `<prefix>p50_ms` and `<prefix>p95_ms`.
class StepPercentiles {
public:
    StepPercentiles(benchmark::State& state, std::string prefix)
        : m_state(state)
        , m_prefix(std::move(prefix))
    { }
    ~StepPercentiles()
    {
        if (m_ms.empty())
            return;
        std::sort(m_ms.begin(), m_ms.end());
        m_state.counters[m_prefix + "p50_ms"] = at(0.5);
        m_state.counters[m_prefix + "p95_ms"] = at(0.95);
    }
    StepPercentiles(const StepPercentiles&) = delete;
    StepPercentiles& operator=(const StepPercentiles&) = delete;

    void add(double seconds) { m_ms.push_back(seconds * 1e3); }

private:
    // Nearest rank: the smallest time that at least `share` of the steps did not exceed.
    double at(double share) const
    {
        const auto rank = size_t(std::ceil(share * double(m_ms.size())));
        return m_ms[std::clamp<size_t>(rank, 1, m_ms.size()) - 1];
    }

    benchmark::State& m_state;
    std::string m_prefix;
    std::vector<double> m_ms;
};

// The iteration's own time, reported as `p50_ms` and `p95_ms`.
class StepTimes {
public:
    explicit StepTimes(benchmark::State& state)
        : m_state(state)
        , m_percentiles(state, {})
    { }
    void add(double seconds)
    {
        m_state.SetIterationTime(seconds);
        m_percentiles.add(seconds);
    }

private:
    benchmark::State& m_state;
    StepPercentiles m_percentiles;
};

// Fails the run before its first iteration. The run still counts its full iterations (the loop
// ends at once), so the repetitions agree and Google Benchmark 1.7's statistics do not abort the
// program over one failed repetition.
inline void skipRun(benchmark::State& state, const char* why)
{
    state.SkipWithError(why);
    for (auto _ : state) { }
}

} // namespace bench
