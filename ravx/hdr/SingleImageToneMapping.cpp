#include "ravx/hdr/SingleImageToneMapping.h"

#include "ravx/render/KernelSupport.h"
#include "ravx/hdr/GuidedFilter.h"
#include "ravx/render/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ravx {

namespace {
constexpr float kFloor = 1e-4f;    // linear; keeps the log of black finite
// The base's spread about its log-average keeps 0.7 of itself, more above (highlights come
// down about half a stop) than below (shadows open about a stop): the slope of the base's
// curve runs smoothly from 0.6 in deep shadow to 0.8 in bright light.
constexpr float kCompression = 0.7f, kCompressionSwing = 0.1f;
constexpr float kDetailGain = 1.15f;
} // namespace

void toneMapSingleImage(RGBImageData& image)
{
    const int w = image.width(), h = image.height();
    if (w < 2 || h < 2)
        return;
    using kernels::kLumB;
    using kernels::kLumG;
    using kernels::kLumR;
    cv::Mat logLum(h, w, CV_32F);
    std::vector<double> rowSum(size_t(h), 0.0);
    render::parallelFor(h, [&](int y) {
        const auto* p = image.row(y);
        auto* l = logLum.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            l[x] = std::log2(std::max(kLumR * p[x].r + kLumG * p[x].g + kLumB * p[x].b, 0.0f) + kFloor);
            rowSum[size_t(y)] += l[x];
        }
    });
    double total = 0;
    for (const double s : rowSum)
        total += s;
    const float anchor = float(total / (double(w) * double(h)));
    // Edges of a stop and more bound the base, so that halos stay off them.
    const cv::Mat base = guidedFilter(logLum, logLum, std::max(2, std::max(w, h) / 50), 1.0f);
    render::parallelFor(h, [&](int y) {
        auto* p = image.row(y);
        const auto* l = logLum.ptr<float>(y);
        const auto* b = base.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            const float t = b[x] - anchor;
            const float mapped = anchor + kCompression * t + kCompressionSwing * std::log(std::cosh(t))
                + (l[x] - b[x]) * kDetailGain;
            // Luminance changes by the ratio, channels keep their proportions; two stops
            // at most either way, so that the noise of near-black is not raised with it.
            const float before = std::exp2(l[x]) - kFloor, after = std::exp2(mapped) - kFloor;
            const float k = before > 1e-7f ? std::clamp(after / before, 0.25f, 4.0f) : 1.0f;
            p[x] = { p[x].r * k, p[x].g * k, p[x].b * k };
        }
    });
}

} // namespace ravx
