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

template <int C>
void horizontalPass(const cv::Mat& src, int rowBegin, int rowCount, const Taps& taps, cv::Mat& tmp)
{
    const int outW = tmp.cols;
    parallelForRows(rowCount, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* in = src.ptr<float>(rowBegin + y);
            float* out = tmp.ptr<float>(y);
            for (int x = 0; x < outW; ++x) {
                float acc[C] = {};
                const int s = taps.start[x], n = taps.count[x];
                for (int k = 0; k < n; ++k) {
                    const float w = taps.weight[s + k];
                    const float* p = in + size_t(taps.index[s + k]) * C;
                    for (int c = 0; c < C; ++c)
                        acc[c] += w * p[c];
                }
                for (int c = 0; c < C; ++c)
                    out[size_t(x) * C + c] = acc[c];
            }
        }
    }, 8);
}

void verticalPass(const cv::Mat& tmp, int rowBegin, const Taps& taps, cv::Mat& dst)
{
    const size_t rowFloats = size_t(dst.cols) * dst.channels();
    parallelForRows(dst.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* out = dst.ptr<float>(y);
            std::fill(out, out + rowFloats, 0.0f);
            const int s = taps.start[y], n = taps.count[y];
            for (int k = 0; k < n; ++k) {
                const float w = taps.weight[s + k];
                const float* in = tmp.ptr<float>(taps.index[s + k] - rowBegin);
                for (size_t i = 0; i < rowFloats; ++i) // contiguous, no branches: vectorised
                    out[i] += w * in[i];
            }
        }
    }, 4);
}

} // namespace

void resampleLanczos3(const cv::Mat& src, const cv::Rect2d& region, cv::Mat& dst)
{
    if (src.empty() || dst.empty() || src.depth() != CV_32F || src.channels() != dst.channels())
        return;
    const Taps xTaps = makeTaps(dst.cols, src.cols, region.x, region.width);
    const Taps yTaps = makeTaps(dst.rows, src.rows, region.y, region.height);
    // Only the source rows the vertical taps reach go through the horizontal pass.
    const int rowBegin = *std::min_element(yTaps.index.begin(), yTaps.index.end());
    const int rowEnd = *std::max_element(yTaps.index.begin(), yTaps.index.end()) + 1;
    cv::Mat tmp(rowEnd - rowBegin, dst.cols, dst.type());
    switch (src.channels()) {
    case 1: horizontalPass<1>(src, rowBegin, tmp.rows, xTaps, tmp); break;
    case 2: horizontalPass<2>(src, rowBegin, tmp.rows, xTaps, tmp); break;
    case 3: horizontalPass<3>(src, rowBegin, tmp.rows, xTaps, tmp); break;
    case 4: horizontalPass<4>(src, rowBegin, tmp.rows, xTaps, tmp); break;
    default: return;
    }
    verticalPass(tmp, rowBegin, yTaps, dst);
}

} // namespace ravx
