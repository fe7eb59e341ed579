#include "ravx/hdr/ColorNoiseReduction.h"

#include "ravx/render/KernelSupport.h"
#include "ravx/hdr/GuidedFilter.h"
#include "ravx/render/ParallelFor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ravx {

namespace {
// Below this a pixel is black for chroma purposes: its colour is mostly noise.
constexpr float kFloor = 1e-3f;
} // namespace

void reduceColorNoise(RGBImageData& image)
{
    const int w = image.width(), h = image.height();
    if (w < 2 || h < 2)
        return;
    using kernels::kLumB;
    using kernels::kLumG;
    using kernels::kLumR;
    cv::Mat guide(h, w, CV_32F), cr(h, w, CV_32F), cb(h, w, CV_32F), lum(h, w, CV_32F);
    render::parallelFor(h, [&](int y) {
        const auto* p = image.row(y);
        auto* g = guide.ptr<float>(y);
        auto* r = cr.ptr<float>(y);
        auto* b = cb.ptr<float>(y);
        auto* l = lum.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            const float Y = kLumR * p[x].r + kLumG * p[x].g + kLumB * p[x].b;
            const float base = std::max(Y, 0.0f) + kFloor;
            l[x] = Y;
            g[x] = std::log2(base);
            r[x] = (p[x].r - Y) / base;
            b[x] = (p[x].b - Y) / base;
        }
    });
    const int radius = std::max(4, std::max(w, h) / 500);
    // The guide's own noise would pass into the colour; a light blur takes most of it out
    // while edges of a few pixels' width stay. Steps of a sixth of a stop and more are
    // edges the colour keeps.
    cv::blur(guide, guide, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REFLECT);
    const float eps = 0.16f * 0.16f;
    const cv::Mat smoothR = guidedFilter(guide, cr, radius, eps);
    const cv::Mat smoothB = guidedFilter(guide, cb, radius, eps);
    render::parallelFor(h, [&](int y) {
        auto* p = image.row(y);
        const auto* l = lum.ptr<float>(y);
        const auto* r = smoothR.ptr<float>(y);
        const auto* b = smoothB.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            const float Y = l[x];
            const float base = std::max(Y, 0.0f) + kFloor;
            const float R = Y + r[x] * base, B = Y + b[x] * base;
            p[x] = { R, (Y - kLumR * R - kLumB * B) / kLumG, B };
        }
    });
}

} // namespace ravx
