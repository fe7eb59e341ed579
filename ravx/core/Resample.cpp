#include "ravx/core/Resample.h"

#include "ravx/core/CpuFeatures.h"
#include "ravx/core/ThreadPool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace ravx {

namespace {

constexpr double kLobes = 3.0;

double lanczos3(double x)
{
    x = std::fabs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= kLobes)
        return 0.0;
    const double px = M_PI * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// The kernel over one output's tap positions, kept for the next output: when its positions are
// the same numbers (a shrink by a whole factor gives every output the same ones), so are its
// values, without the sines that are most of a plan's time.
class KernelRow {
public:
    const std::vector<double>& of(const std::vector<double>& positions)
    {
        if (positions != m_positions) {
            m_positions = positions;
            m_values.resize(positions.size());
            for (size_t k = 0; k < positions.size(); ++k)
                m_values[k] = lanczos3(positions[k]);
        }
        return m_values;
    }

private:
    std::vector<double> m_positions, m_values;
};

// For each output index, the source taps (edge-clamped, merged) and their normalised weights.
struct Taps {
    std::vector<int> start;  // into index/weight
    std::vector<int> count;
    std::vector<int> index;
    std::vector<float> weight;
};

Taps makeTaps(int outLength, int srcLength, double origin, double length)
{
    Taps taps;
    taps.start.resize(outLength);
    taps.count.resize(outLength);
    const double scale = length / outLength;           // source pixels per output pixel
    const double stretch = std::max(1.0, scale);       // kernel widening when shrinking
    const double support = kLobes * stretch;
    std::vector<double> local, positions;
    std::vector<int> localIndex;
    KernelRow kernel;
    for (int i = 0; i < outLength; ++i) {
        const double centre = origin + (i + 0.5) * scale; // continuous source position
        const int first = int(std::floor(centre - support));
        const int last = int(std::ceil(centre + support));
        local.clear();
        localIndex.clear();
        positions.clear();
        for (int j = first; j <= last; ++j)
            positions.push_back((j + 0.5 - centre) / stretch);
        const std::vector<double>& values = kernel.of(positions);
        double sum = 0.0;
        for (int j = first; j <= last; ++j) {
            const double w = values[size_t(j - first)];
            if (w == 0.0)
                continue;
            const int clamped = std::clamp(j, 0, srcLength - 1);
            if (!localIndex.empty() && localIndex.back() == clamped)
                local.back() += w;
            else {
                localIndex.push_back(clamped);
                local.push_back(w);
            }
            sum += w;
        }
        if (localIndex.empty() || std::fabs(sum) < 1e-12) {
            localIndex.assign(1, std::clamp(int(std::floor(centre)), 0, srcLength - 1));
            local.assign(1, 1.0);
            sum = 1.0;
        }
        taps.start[i] = int(taps.index.size());
        taps.count[i] = int(localIndex.size());
        for (size_t k = 0; k < localIndex.size(); ++k) {
            taps.index.push_back(localIndex[k]);
            taps.weight.push_back(float(local[k] / sum));
        }
    }
    return taps;
}

// Horizontal taps as contiguous runs: output x reads `width` neighbours from `first[x]`
// (an index into a row padded by `pad` edge pixels on each side), zero-weighted beyond its own.
struct RunTaps {
    int width = 0, pad = 0;
    std::vector<int> first;
    std::vector<float> weight; // width per output
};

RunTaps makeRunTaps(int outLength, int srcLength, double origin, double length)
{
    RunTaps taps;
    const double scale = length / outLength, stretch = std::max(1.0, scale), support = kLobes * stretch;
    taps.width = int(std::ceil(2 * support)) + 2;
    taps.first.resize(outLength);
    taps.weight.assign(size_t(outLength) * taps.width, 0.0f);
    int lowest = 0, highest = srcLength - 1;
    std::vector<double> w(taps.width), positions(taps.width);
    KernelRow kernel;
    for (int i = 0; i < outLength; ++i) {
        const double centre = origin + (i + 0.5) * scale;
        const int first = int(std::floor(centre - support));
        for (int k = 0; k < taps.width; ++k)
            positions[size_t(k)] = (first + k + 0.5 - centre) / stretch;
        const std::vector<double>& values = kernel.of(positions);
        double sum = 0;
        for (int k = 0; k < taps.width; ++k) {
            w[k] = values[size_t(k)];
            sum += w[k];
        }
        if (std::fabs(sum) < 1e-12) {
            std::fill(w.begin(), w.end(), 0.0);
            w[0] = sum = 1.0;
        }
        for (int k = 0; k < taps.width; ++k)
            taps.weight[size_t(i) * taps.width + k] = float(w[k] / sum);
        taps.first[i] = first;
        lowest = std::min(lowest, first);
        highest = std::max(highest, first + taps.width - 1);
    }
    taps.pad = std::max(-lowest, highest - (srcLength - 1));
    for (int& f : taps.first)
        f += taps.pad;
    return taps;
}

// o[i] = Σ weights[k] · rows[k][i] over i in [b, e), the products added in the order of k from
// zero: thirty-two values at a time held in registers across all of the (at most kMaxRuns) runs,
// multiplies and adds as they stand, as the baseline build does them. Answers where it stopped.
constexpr int kMaxRuns = 64;
__attribute__((target("avx2"))) size_t weightedSumsAvx2(const float* const* rows, const float* weights, int n,
                                                        size_t b, size_t e, float* o)
{
    if (n > kMaxRuns)
        return b;
    size_t i = b;
    for (; i + 32 <= e; i += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
        for (int k = 0; k < n; ++k) {
            const __m256 w = _mm256_broadcast_ss(weights + k);
            const float* p = rows[k] + i;
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, _mm256_loadu_ps(p)));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, _mm256_loadu_ps(p + 8)));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, _mm256_loadu_ps(p + 16)));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, _mm256_loadu_ps(p + 24)));
        }
        _mm256_storeu_ps(o + i, a0);
        _mm256_storeu_ps(o + i + 8, a1);
        _mm256_storeu_ps(o + i + 16, a2);
        _mm256_storeu_ps(o + i + 24, a3);
    }
    return i;
}

// Horizontal taps that are the same for every output, each output `step` source pixels on from
// the one before (a shrink by a whole factor from the source's origin, as an export to half
// size): split into its `step` phases, a row gives every tap one contiguous run of values.
struct PhasedTaps {
    int step = 0;             // 0: the taps are not of that kind
    size_t phaseLength = 0;   // values in each phase of the padded row
    std::vector<float> weight;
    std::vector<size_t> run;  // tap k's run of values for outputs 0, 1, … from the phases' start
};

PhasedTaps makePhasedTaps(const RunTaps& taps, int outLength, int srcLength)
{
    PhasedTaps phased;
    if (outLength < 2)
        return phased;
    const int step = taps.first[1] - taps.first[0];
    const size_t width = size_t(taps.width);
    if (step < 1)
        return phased;
    for (int x = 1; x < outLength; ++x)
        if (taps.first[size_t(x)] != taps.first[0] + step * x
            || std::memcmp(&taps.weight[size_t(x) * width], &taps.weight[0], width * sizeof(float)) != 0)
            return phased;
    phased.step = step;
    phased.phaseLength = size_t((srcLength + 2 * taps.pad + step - 1) / step);
    phased.weight.assign(taps.weight.begin(), taps.weight.begin() + ptrdiff_t(width));
    for (size_t k = 0; k < width; ++k) {
        const int j = taps.first[0] + int(k);
        phased.run.push_back(size_t(j % step) * phased.phaseLength + size_t(j / step));
    }
    return phased;
}

// One row of one channel through phased taps into `out`: the row's phases (edges repeated as
// the padded row has them), then each output's taps summed in their order, as the lanes pass
// sums them.
__attribute__((target_clones("avx2", "default"))) void phasedRow(const float* line, int inW, int pad,
                                                                 const PhasedTaps& taps, int outW, float* __restrict acc,
                                                                 std::vector<float>& scratch)
{
    const bool avx2 = hasAvx2();
    const int step = taps.step;
    const size_t phaseLength = taps.phaseLength;
    scratch.resize(phaseLength * size_t(step));
    float* __restrict phases = scratch.data();
    for (int q = 0; q < step; ++q) {
        float* __restrict phase = phases + size_t(q) * phaseLength;
        // Phase values i whose source x = step·i + q − pad lies inside the row: [lo, hi).
        const int lo = std::min(int(phaseLength), std::max(0, (pad - q + step - 1) / step));
        const int top = inW - 1 + pad - q;
        const int hi = top < 0 ? lo : std::max(lo, std::min(int(phaseLength), top / step + 1));
        for (int i = 0; i < lo; ++i)
            phase[i] = line[0];
        const float* from = line + (q - pad);
        if (step == 2)
            for (int i = lo; i < hi; ++i)
                phase[i] = from[2 * i];
        else
            for (int i = lo; i < hi; ++i)
                phase[i] = from[step * i];
        for (int i = hi; i < int(phaseLength); ++i)
            phase[i] = line[inW - 1];
    }
    const float* runs[kMaxRuns];
    const int n = int(taps.weight.size());
    for (int k = 0; k < std::min(n, kMaxRuns); ++k)
        runs[k] = phases + taps.run[size_t(k)];
    const int done = avx2 ? int(weightedSumsAvx2(runs, taps.weight.data(), n, 0, size_t(outW), acc)) : 0;
    for (int x = done; x < outW; ++x) {
        float a = 0.0f;
        for (size_t k = 0; k < taps.weight.size(); ++k)
            a += taps.weight[k] * phases[taps.run[k] + size_t(x)];
        acc[x] = a;
    }
}

// Floats [b, e) of output row y's vertical pass (rows of `src` from `srcFirst` on) into `o`:
// short enough that the accumulator stays in L1 while the taps stream past. The hot loops are
// also built for AVX2 and chosen when the processor has it: multiplies and adds as they stand
// (no fused multiply-add), so either build gives the same values.
constexpr size_t kBlock = 2048;

__attribute__((target_clones("avx2", "default"))) void verticalBlock(const cv::Mat& src, int srcFirst, const Taps& yTaps,
                                                                     int y, size_t b0, size_t e, float* o)
{
    const bool avx2 = hasAvx2();
    const int s = yTaps.start[size_t(y)], n = yTaps.count[size_t(y)];
    size_t b = b0;
    if (avx2 && n <= kMaxRuns) {
        const float* rows[kMaxRuns];
        for (int k = 0; k < n; ++k)
            rows[k] = src.ptr<float>(yTaps.index[size_t(s + k)] - srcFirst);
        b = weightedSumsAvx2(rows, &yTaps.weight[size_t(s)], n, b0, e, o);
    }
    if (b == e)
        return;
    std::fill(o + b, o + e, 0.0f);
    for (int k = 0; k < n; ++k) {
        const float w = yTaps.weight[size_t(s + k)];
        const float* row = src.ptr<float>(yTaps.index[size_t(s + k)] - srcFirst);
        for (size_t i = b; i < e; ++i) // contiguous, no branches: vectorised
            o[i] += w * row[i];
    }
}

// Output rows y and y + 1 of the vertical pass together, over floats [b, e) into o0 and o1, when
// the taps of each are a run of consecutive source rows (all but the edges): each source row is
// loaded once for both, and each row's sums still run in the order of its taps. Answers where
// it stopped (b when the taps are not of that kind).
__attribute__((target("avx2"))) size_t verticalPairAvx2(const cv::Mat& src, int srcFirst, const Taps& yTaps, int y,
                                                        size_t b, size_t e, float* o0, float* o1)
{
    const int s0 = yTaps.start[size_t(y)], n0 = yTaps.count[size_t(y)];
    const int s1 = yTaps.start[size_t(y + 1)], n1 = yTaps.count[size_t(y + 1)];
    const int a0 = yTaps.index[size_t(s0)], a1 = yTaps.index[size_t(s1)];
    for (int k = 0; k < n0; ++k)
        if (yTaps.index[size_t(s0 + k)] != a0 + k)
            return b;
    for (int k = 0; k < n1; ++k)
        if (yTaps.index[size_t(s1 + k)] != a1 + k)
            return b;
    if (a1 < a0)
        return b;
    const int last = std::max(a0 + n0, a1 + n1);
    const float* w0 = &yTaps.weight[size_t(s0)];
    const float* w1 = &yTaps.weight[size_t(s1)];
    size_t i = b;
    for (; i + 32 <= e; i += 32) {
        __m256 p0 = _mm256_setzero_ps(), p1 = _mm256_setzero_ps(), p2 = _mm256_setzero_ps(), p3 = _mm256_setzero_ps();
        __m256 q0 = _mm256_setzero_ps(), q1 = _mm256_setzero_ps(), q2 = _mm256_setzero_ps(), q3 = _mm256_setzero_ps();
        for (int j = a0; j < last; ++j) {
            const float* p = src.ptr<float>(j - srcFirst) + i;
            const __m256 v0 = _mm256_loadu_ps(p), v1 = _mm256_loadu_ps(p + 8);
            const __m256 v2 = _mm256_loadu_ps(p + 16), v3 = _mm256_loadu_ps(p + 24);
            if (j < a0 + n0) {
                const __m256 w = _mm256_broadcast_ss(w0 + (j - a0));
                p0 = _mm256_add_ps(p0, _mm256_mul_ps(w, v0));
                p1 = _mm256_add_ps(p1, _mm256_mul_ps(w, v1));
                p2 = _mm256_add_ps(p2, _mm256_mul_ps(w, v2));
                p3 = _mm256_add_ps(p3, _mm256_mul_ps(w, v3));
            }
            if (j >= a1 && j < a1 + n1) {
                const __m256 w = _mm256_broadcast_ss(w1 + (j - a1));
                q0 = _mm256_add_ps(q0, _mm256_mul_ps(w, v0));
                q1 = _mm256_add_ps(q1, _mm256_mul_ps(w, v1));
                q2 = _mm256_add_ps(q2, _mm256_mul_ps(w, v2));
                q3 = _mm256_add_ps(q3, _mm256_mul_ps(w, v3));
            }
        }
        _mm256_storeu_ps(o0 + i, p0);
        _mm256_storeu_ps(o0 + i + 8, p1);
        _mm256_storeu_ps(o0 + i + 16, p2);
        _mm256_storeu_ps(o0 + i + 24, p3);
        _mm256_storeu_ps(o1 + i, q0);
        _mm256_storeu_ps(o1 + i + 8, q1);
        _mm256_storeu_ps(o1 + i + 16, q2);
        _mm256_storeu_ps(o1 + i + 24, q3);
    }
    return i;
}

// The vertical pass of `rows` output rows from first + y on, over floats [b, e), into lines[r]:
// two rows at a time where they can share their loads.
void verticalRows(const cv::Mat& src, int srcFirst, const Taps& yTaps, int y, int rows, size_t b, size_t e,
                  float* const* lines)
{
    const bool avx2 = hasAvx2();
    int r = 0;
    for (; avx2 && r + 2 <= rows; r += 2) {
        const size_t done = verticalPairAvx2(src, srcFirst, yTaps, y + r, b, e, lines[r], lines[r + 1]);
        if (done < e) {
            verticalBlock(src, srcFirst, yTaps, y + r, done, e, lines[r]);
            verticalBlock(src, srcFirst, yTaps, y + r + 1, done, e, lines[r + 1]);
        }
    }
    for (; r < rows; ++r)
        verticalBlock(src, srcFirst, yTaps, y + r, b, e, lines[r]);
}

// out(y, ·) = Σ w · in(tap(first + y) − rowBegin, …) over contiguous floats.
void verticalPass(const cv::Mat& in, int rowBegin, const Taps& taps, int first, cv::Mat& out)
{
    const size_t rowFloats = size_t(out.cols) * out.channels();
    parallelForRows(out.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (size_t b = 0; b < rowFloats; b += kBlock)
                verticalBlock(in, rowBegin, taps, first + y, b, std::min(rowFloats, b + kBlock), out.ptr<float>(y));
    }, 4);
}

// Rows resampled side by side in the horizontal pass: each sample of `kLanes` rows lies in
// one short vector, so every tap is one vector multiply-add whatever the channel count.
constexpr int kLanes = 8;

// The horizontal pass of `rows` (≤ kLanes) vertically resampled rows at once. The lines are
// interleaved sample by sample with their edges repeated; every output sums its taps in the
// order of the taps, as a row on its own would. Output x's samples start at out[r][x · outStep].
template <int C>
inline __attribute__((always_inline)) void horizontalLanesOf(const float* const* lines, int rows, int inW,
                                                             const RunTaps& taps, float* const* out, int outW,
                                                             int outStep, std::vector<float>& lanes)
{
    const int width = taps.width, pad = taps.pad;
    const size_t samples = size_t(inW + 2 * pad) * C;
    lanes.resize(samples * kLanes);
    float* __restrict q = lanes.data();
    for (int r = 0; r < kLanes; ++r) {
        const float* line = lines[std::min(r, rows - 1)];
        for (int x = 0; x < inW + 2 * pad; ++x) {
            const float* p = line + size_t(std::clamp(x - pad, 0, inW - 1)) * C;
            for (int c = 0; c < C; ++c)
                q[(size_t(x) * C + c) * kLanes + r] = p[c];
        }
    }
    const float* weights = taps.weight.data();
    const int* first = taps.first.data();
    for (int x = 0; x < outW; ++x) {
        const float* __restrict p = q + size_t(first[x]) * C * kLanes;
        const float* __restrict w = weights + size_t(x) * width;
        float acc[C][kLanes] = {};
        for (int k = 0; k < width; ++k)
            for (int c = 0; c < C; ++c)
                for (int r = 0; r < kLanes; ++r)
                    acc[c][r] += w[k] * p[(k * C + c) * kLanes + r];
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < C; ++c)
                out[r][size_t(x) * size_t(outStep) + c] = acc[c][r];
    }
}

// Built for AVX2 beside the baseline and chosen at load time. A multiversioned function cannot
// be a template (clang), so the channel count is a value here and each body is inlined.
__attribute__((target_clones("avx2", "default"))) void horizontalLanes(int channels, const float* const* lines, int rows,
                                                                        int inW, const RunTaps& taps, float* const* out,
                                                                        int outW, int outStep, std::vector<float>& lanes)
{
    switch (channels) {
    case 1: return horizontalLanesOf<1>(lines, rows, inW, taps, out, outW, outStep, lanes);
    case 2: return horizontalLanesOf<2>(lines, rows, inW, taps, out, outW, outStep, lanes);
    case 3: return horizontalLanesOf<3>(lines, rows, inW, taps, out, outW, outStep, lanes);
    default: return horizontalLanesOf<4>(lines, rows, inW, taps, out, outW, outStep, lanes);
    }
}

// out(y, x) = Σ w · in(y, ·) around x, every row of `in`, kLanes rows at a time.
template <int C> void horizontalPass(const cv::Mat& in, const RunTaps& taps, cv::Mat& out)
{
    parallelForRows(out.rows, [&](int y0, int y1) {
        thread_local std::vector<float> lanes;
        const float* rows[kLanes];
        float* outs[kLanes];
        for (int y = y0; y < y1; y += kLanes) {
            const int n = std::min(kLanes, y1 - y);
            for (int r = 0; r < n; ++r) {
                rows[r] = in.ptr<float>(y + r);
                outs[r] = out.ptr<float>(y + r);
            }
            horizontalLanes(C, rows, n, in.cols, taps, outs, out.cols, C, lanes);
        }
    }, kLanes);
}

// Vertical pass into row buffers, then the horizontal pass from them, kLanes rows at a time:
// no full-size intermediate.
// Output rows first … first + dst.rows; `src` holds source rows from `srcFirst` on.
template <int C>
void shrinkRows(const cv::Mat& src, int srcFirst, const Taps& yTaps, const RunTaps& xTaps, int first, cv::Mat& dst)
{
    const size_t rowFloats = size_t(src.cols) * C;
    parallelForRows(dst.rows, [&](int y0, int y1) {
        // Kept per thread: buffers this large would otherwise be fresh pages for every piece.
        thread_local std::vector<float> lines, lanes;
        lines.resize(rowFloats * kLanes);
        const float* in[kLanes];
        float* out[kLanes];
        for (int y = y0; y < y1; y += kLanes) {
            const int rows = std::min(kLanes, y1 - y);
            for (int r = 0; r < rows; ++r) {
                in[r] = lines.data() + rowFloats * size_t(r);
                out[r] = dst.ptr<float>(y + r);
            }
            // Block by block across the rows: the few dozen source rows they share stay in cache.
            float* vertical[kLanes];
            for (int r = 0; r < rows; ++r)
                vertical[r] = lines.data() + rowFloats * size_t(r);
            for (size_t b = 0; b < rowFloats; b += kBlock)
                verticalRows(src, srcFirst, yTaps, first + y, rows, b, std::min(rowFloats, b + kBlock), vertical);
            horizontalLanes(C, in, rows, src.cols, xTaps, out, dst.cols, C, lanes);
        }
    }, kLanes);
}

// The same from a band held as planes (`planes[c]` one channel's rows), into `dst` interleaved:
// each plane's rows pass vertically, then horizontally into their channel of the output rows
// (through a row per channel, interleaved once all are made, when the taps are phased).
void shrinkPlanes(const cv::Mat* planes, int channels, int srcFirst, const Taps& yTaps, const RunTaps& xTaps,
                  const PhasedTaps& phased, int first, cv::Mat& dst)
{
    const int cols = planes[0].cols;
    const size_t rowFloats = size_t(cols), outFloats = size_t(dst.cols);
    parallelForRows(dst.rows, [&](int y0, int y1) {
        thread_local std::vector<float> lines, lanes, channelRows;
        lines.resize(rowFloats * kLanes);
        if (phased.step)
            channelRows.resize(outFloats * size_t(channels) * kLanes);
        const float* in[kLanes];
        float* out[kLanes];
        for (int y = y0; y < y1; y += kLanes) {
            const int rows = std::min(kLanes, y1 - y);
            for (int c = 0; c < channels; ++c) {
                for (int r = 0; r < rows; ++r) {
                    in[r] = lines.data() + rowFloats * size_t(r);
                    out[r] = dst.ptr<float>(y + r) + c;
                }
                float* vertical[kLanes];
                for (int r = 0; r < rows; ++r)
                    vertical[r] = lines.data() + rowFloats * size_t(r);
                for (size_t b = 0; b < rowFloats; b += kBlock)
                    verticalRows(planes[c], srcFirst, yTaps, first + y, rows, b, std::min(rowFloats, b + kBlock), vertical);
                if (phased.step)
                    for (int r = 0; r < rows; ++r)
                        phasedRow(in[r], cols, xTaps.pad, phased, dst.cols,
                                  channelRows.data() + outFloats * size_t(r * channels + c), lanes);
                else
                    horizontalLanes(1, in, rows, cols, xTaps, out, dst.cols, channels, lanes);
            }
            if (phased.step)
                for (int r = 0; r < rows; ++r) {
                    cv::Mat made[4];
                    for (int c = 0; c < channels; ++c)
                        made[c] = cv::Mat(1, dst.cols, CV_32FC1, channelRows.data() + outFloats * size_t(r * channels + c));
                    cv::Mat row = dst.row(y + r);
                    cv::merge(made, size_t(channels), row);
                }
        }
    }, kLanes);
}

// The source rows [lo, hi) that output rows [y0, y1) read.
std::pair<int, int> tapRows(const Taps& taps, int y0, int y1)
{
    int lo = INT_MAX, hi = INT_MIN;
    for (int y = y0; y < y1; ++y)
        for (int k = 0; k < taps.count[size_t(y)]; ++k) {
            const int i = taps.index[size_t(taps.start[size_t(y)] + k)];
            lo = std::min(lo, i);
            hi = std::max(hi, i + 1);
        }
    return lo < hi ? std::make_pair(lo, hi) : std::make_pair(0, 0);
}

template <int C>
void resampleBand(const cv::Mat& src, int srcFirst, const Taps& yTaps, const RunTaps& xTaps, bool shrink, int first,
                  cv::Mat& dst)
{
    if (shrink) {
        shrinkRows<C>(src, srcFirst, yTaps, xTaps, first, dst);
        return;
    }
    const auto [lo, hi] = tapRows(yTaps, first, first + dst.rows);
    cv::Mat tmp(hi - lo, dst.cols, dst.type());
    horizontalPass<C>(src.rowRange(lo - srcFirst, hi - srcFirst), xTaps, tmp);
    verticalPass(tmp, lo, yTaps, first, dst);
}

} // namespace

struct Lanczos3Resampler::Plan {
    Taps y;
    RunTaps x;
    PhasedTaps phased; // x's taps, when they are uniform
    int sourceRows = 0, sourceCols = 0, outputRows = 0, outputCols = 0;
    bool shrink = false; // vertical pass first, row by row
};

Lanczos3Resampler::Lanczos3Resampler(cv::Size source, const cv::Rect2d& region, cv::Size output)
{
    if (source.width <= 0 || source.height <= 0 || output.width <= 0 || output.height <= 0)
        return;
    auto plan = std::make_shared<Plan>();
    plan->y = makeTaps(output.height, source.height, region.y, region.height);
    plan->x = makeRunTaps(output.width, source.width, region.x, region.width);
    plan->phased = makePhasedTaps(plan->x, output.width, source.width);
    plan->sourceRows = source.height;
    plan->sourceCols = source.width;
    plan->outputRows = output.height;
    plan->outputCols = output.width;
    const auto [lo, hi] = tapRows(plan->y, 0, output.height);
    plan->shrink = output.height < hi - lo;
    m_plan = std::move(plan);
}

std::pair<int, int> Lanczos3Resampler::sourceRows(int y0, int y1) const
{
    if (!m_plan)
        return { 0, 0 };
    return tapRows(m_plan->y, std::max(0, y0), std::min(m_plan->outputRows, y1));
}

bool Lanczos3Resampler::resampleRows(const cv::Mat& band, int bandFirst, int first, cv::Mat& dst) const
{
    if (!m_plan || band.empty() || dst.empty() || band.depth() != CV_32F || band.channels() != dst.channels()
        || band.cols != m_plan->sourceCols || dst.cols != m_plan->outputCols || first < 0
        || first + dst.rows > m_plan->outputRows)
        return false;
    const auto [lo, hi] = sourceRows(first, first + dst.rows);
    if (lo < bandFirst || hi > bandFirst + band.rows)
        return false;
    const Plan& p = *m_plan;
    switch (band.channels()) {
    case 1: resampleBand<1>(band, bandFirst, p.y, p.x, p.shrink, first, dst); return true;
    case 2: resampleBand<2>(band, bandFirst, p.y, p.x, p.shrink, first, dst); return true;
    case 3: resampleBand<3>(band, bandFirst, p.y, p.x, p.shrink, first, dst); return true;
    case 4: resampleBand<4>(band, bandFirst, p.y, p.x, p.shrink, first, dst); return true;
    default: return false;
    }
}

bool Lanczos3Resampler::resampleRows(const std::vector<cv::Mat>& planes, int bandFirst, int first, cv::Mat& dst) const
{
    if (!m_plan || planes.empty() || planes.size() > 4 || int(planes.size()) != dst.channels() || dst.empty()
        || dst.depth() != CV_32F)
        return false;
    for (const cv::Mat& plane : planes)
        if (plane.type() != CV_32FC1 || plane.size() != planes[0].size())
            return false;
    const Plan& p = *m_plan;
    if (planes[0].cols != p.sourceCols || dst.cols != p.outputCols || first < 0 || first + dst.rows > p.outputRows)
        return false;
    const auto [lo, hi] = sourceRows(first, first + dst.rows);
    if (lo < bandFirst || hi > bandFirst + planes[0].rows)
        return false;
    if (p.shrink) {
        shrinkPlanes(planes.data(), int(planes.size()), bandFirst, p.y, p.x, p.phased, first, dst);
        return true;
    }
    // Enlarging reads each source row for several output rows: it runs on the rows interleaved.
    cv::Mat band;
    cv::merge(planes, band);
    return resampleRows(band, bandFirst, first, dst);
}

void resampleLanczos3(const cv::Mat& src, const cv::Rect2d& region, cv::Mat& dst)
{
    if (src.empty() || dst.empty() || src.depth() != CV_32F || src.channels() != dst.channels())
        return;
    Lanczos3Resampler(src.size(), region, dst.size()).resampleRows(src, 0, 0, dst);
}

} // namespace ravx
