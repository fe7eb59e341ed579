/*
 * Builds synthetic pictures and single-parameter effects, renders them through an ImageProcessor
 * and measures how far two results lie apart. Tests typically feed a pattern into a layer, render
 * it twice by different routes and compare the largest channel difference with a tolerance.
 */
#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/ImageProcessor.h"

#include <cmath>
#include <memory>

namespace ravxtest {

// A smooth but varied fixture: ramps, a sine pattern and a hard edge, values in 0..1.
inline std::shared_ptr<ravx::RGBImageData> patternImage(int w, int h, int seed = 0)
{
    // Both sides must be at least 2, as the ramps divide by w - 1 and h - 1.
    auto img = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float s = 0.5f + 0.5f * std::sin(0.37f * float(x + seed) + 0.21f * float(y));
            const float edge = (x + seed) % 23 < 11 ? 0.15f : 0.85f;
            // The seed shifts only the sine and the edge, so red stays the same ramp; green peaks
            // at 0.6 + 0.2 * 0.85 = 0.77.
            img->at(x, y) = { float(x) / float(w - 1), 0.6f * s + 0.2f * edge, float(y) / float(h - 1) * edge };
        }
    return img;
}

inline float maxDifference(const ravx::RGBImageData& a, const ravx::RGBImageData& b)
{
    // Images of different sizes yield a huge value, so an upper tolerance check fails.
    if (a.size() != b.size())
        return 1e30f;
    float d = 0;
    for (size_t i = 0; i < a.pixelCount(); ++i) {
        d = std::max(d, std::fabs(a.data()[i].r - b.data()[i].r));
        d = std::max(d, std::fabs(a.data()[i].g - b.data()[i].g));
        d = std::max(d, std::fabs(a.data()[i].b - b.data()[i].b));
    }
    return d;
}

inline std::shared_ptr<ravx::RGBImageData> render(ravx::ImageProcessor& p, ravx::ImageProcessorSettings s = {})
{
    if (!p.startProcessing(s))
        return nullptr;
    // Copied into a new image object, so callers don't hold the processor's own last result.
    return std::make_shared<ravx::RGBImageData>(*p.getLastResult());
}

// An effect of the catalogue with its first parameter set.
inline std::shared_ptr<ravx::Effect> effectWithFirstValue(const char* id, float value)
{
    auto e = ravx::EffectFactory::instance()->makeEffectWithID(id);
    auto p = e->getCurrentParameters();
    // Unchecked: the id must yield an effect with at least one parameter.
    p[0].setValue(value);
    e->setParameters(p);
    return e;
}

} // namespace ravxtest
