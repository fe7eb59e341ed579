#include "ravx/core/Resample.h"

#include "ravx/core/ThreadPool.h"

#include <algorithm>
#include <cmath>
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
    std::vector<double> local;
    std::vector<int> localIndex;
    for (int i = 0; i < outLength; ++i) {
        const double centre = origin + (i + 0.5) * scale; // continuous source position
        const int first = int(std::floor(centre - support));
        const int last = int(std::ceil(centre + support));
        local.clear();
        localIndex.clear();
        double sum = 0.0;
        for (int j = first; j <= last; ++j) {
            const double w = lanczos3((j + 0.5 - centre) / stretch);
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
    std::vector<double> w(taps.width);
    for (int i = 0; i < outLength; ++i) {
        const double centre = origin + (i + 0.5) * scale;
        const int first = int(std::floor(centre - support));
        double sum = 0;
        for (int k = 0; k < taps.width; ++k) {
            w[k] = lanczos3((first + k + 0.5 - centre) / stretch);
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

// One output row from one input row, edges repeated.
template <int C> void horizontalRow(const float* row, int inW, const RunTaps& taps, float* o, int outW)
{
    const int width = taps.width, pad = taps.pad;
    thread_local std::vector<float> padded;
    padded.resize(size_t(inW + 2 * pad) * C);
    float* line = padded.data();
    std::copy(row, row + size_t(inW) * C, line + size_t(pad) * C);
    for (int x = 0; x < pad; ++x)
        for (int c = 0; c < C; ++c) {
            line[size_t(x) * C + c] = row[c];
            line[size_t(pad + inW + x) * C + c] = row[size_t(inW - 1) * C + c];
        }
    const float* weights = taps.weight.data();
    const int* first = taps.first.data();
    for (int x = 0; x < outW; ++x) {
        const float* __restrict p = line + size_t(first[x]) * C;
        const float* __restrict w = weights + size_t(x) * width;
        float acc[C] = {};
        for (int k = 0; k < width; ++k)
            for (int c = 0; c < C; ++c)
                acc[c] += w[k] * p[k * C + c];
        for (int c = 0; c < C; ++c)
            o[size_t(x) * C + c] = acc[c];
    }
}

// out(y, x) = Σ w · in(y, ·) around x, every row of `in`.
template <int C> void horizontalPass(const cv::Mat& in, const RunTaps& taps, cv::Mat& out)
{
    parallelForRows(out.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            horizontalRow<C>(in.ptr<float>(y), in.cols, taps, out.ptr<float>(y), out.cols);
    }, 8);
}

// out(y, ·) = Σ w · in(tap(y) − rowBegin, columnBegin …) over contiguous floats.
void verticalPass(const cv::Mat& in, int rowBegin, int columnBegin, const Taps& taps, cv::Mat& out)
{
    const size_t rowFloats = size_t(out.cols) * out.channels();
    const size_t skip = size_t(columnBegin) * out.channels();
    parallelForRows(out.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* o = out.ptr<float>(y);
            const int s = taps.start[y], n = taps.count[y];
            // Blocks of a row keep the accumulator in L1 while the taps stream past.
            constexpr size_t kBlock = 2048;
            for (size_t b = 0; b < rowFloats; b += kBlock) {
                const size_t e = std::min(rowFloats, b + kBlock);
                std::fill(o + b, o + e, 0.0f);
                for (int k = 0; k < n; ++k) {
                    const float w = taps.weight[s + k];
                    const float* row = in.ptr<float>(taps.index[s + k] - rowBegin) + skip;
                    for (size_t i = b; i < e; ++i) // contiguous, no branches: vectorised
                        o[i] += w * row[i];
                }
            }
        }
    }, 4);
}

// Vertical pass into one row buffer, then the horizontal pass from it: no full-size
// intermediate, and the source rows a thread reads stay in its cache for the next row.
template <int C> void shrinkRows(const cv::Mat& src, const Taps& yTaps, const RunTaps& xTaps, cv::Mat& dst)
{
    const size_t rowFloats = size_t(src.cols) * C;
    parallelForRows(dst.rows, [&](int y0, int y1) {
        cv::Mat line(1, src.cols, src.type());
        cv::Mat out;
        for (int y = y0; y < y1; ++y) {
            float* o = line.ptr<float>(0);
            const int s = yTaps.start[y], n = yTaps.count[y];
            constexpr size_t kBlock = 2048;
            for (size_t b = 0; b < rowFloats; b += kBlock) {
                const size_t e = std::min(rowFloats, b + kBlock);
                std::fill(o + b, o + e, 0.0f);
                for (int k = 0; k < n; ++k) {
                    const float w = yTaps.weight[s + k];
                    const float* row = src.ptr<float>(yTaps.index[s + k]);
                    for (size_t i = b; i < e; ++i)
                        o[i] += w * row[i];
                }
            }
            out = dst.row(y);
            horizontalRow<C>(o, src.cols, xTaps, out.ptr<float>(0), dst.cols);
        }
    }, 4);
}

template <int C> void resample(const cv::Mat& src, const cv::Rect2d& region, const Taps& yTaps, cv::Mat& dst)
{
    const auto [rowLo, rowHi] = std::minmax_element(yTaps.index.begin(), yTaps.index.end());
    const int rowBegin = *rowLo, rows = *rowHi + 1 - rowBegin;
    const RunTaps xTaps = makeRunTaps(dst.cols, src.cols, region.x, region.width);
    if (dst.rows < rows) {
        shrinkRows<C>(src, yTaps, xTaps, dst);
    } else {
        cv::Mat tmp(rows, dst.cols, dst.type());
        horizontalPass<C>(src.rowRange(rowBegin, rowBegin + rows), xTaps, tmp);
        verticalPass(tmp, rowBegin, 0, yTaps, dst);
    }
}

} // namespace

void resampleLanczos3(const cv::Mat& src, const cv::Rect2d& region, cv::Mat& dst)
{
    if (src.empty() || dst.empty() || src.depth() != CV_32F || src.channels() != dst.channels())
        return;
    const Taps yTaps = makeTaps(dst.rows, src.rows, region.y, region.height);
    switch (src.channels()) {
    case 1: resample<1>(src, region, yTaps, dst); break;
    case 2: resample<2>(src, region, yTaps, dst); break;
    case 3: resample<3>(src, region, yTaps, dst); break;
    case 4: resample<4>(src, region, yTaps, dst); break;
    default: break;
    }
}

} // namespace ravx
