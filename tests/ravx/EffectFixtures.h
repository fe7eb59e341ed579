/*
 * Builds an effect from name and value pairs, renders it over an image through the real processor,
 * and reduces images to numbers that tests can compare. The usual path is make, then apply, then
 * either maxDifference against the input or stats on both pictures. The two expect helpers wrap
 * whole checks around that path: one for effects at their defaults, one for tile independence.
 * Every render here turns the cache off, so a result comes from the settings under test and not
 * from an earlier render.
 */
#pragma once

#include "RenderFixtures.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/ImageProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Making an effect with some values, rendering it over an image, and measuring the result.
namespace ravxtest::effects {

using namespace ravx;

using Values = std::vector<std::pair<std::string, float>>;

// Edits a copy of the effect's parameters and hands it back through setParameters, without which
// the changes would not reach the effect. A name that matches no parameter is skipped without a
// failure, so a misspelt name leaves that value at its default. The optional data goes to every
// parameter that declares a kind for it.
inline std::shared_ptr<Effect> make(const std::string& id, const Values& values, const EffectOptionalData& data = std::vector<float> {})
{
    auto e = EffectFactory::instance()->makeEffectWithID(id);
    EXPECT_TRUE(e) << id;
    auto p = e->getCurrentParameters();
    for (auto& q : p) {
        for (const auto& [name, v] : values)
            if (q.name() == name)
                q.setValue(v);
        if (q.optionalDataKind() != OptionalDataKind::None && hasOptionalData(data))
            q.setOptionalData(data);
    }
    e->setParameters(p);
    return e;
}

inline std::shared_ptr<RGBImageData> apply(std::shared_ptr<RGBImageData> image, std::shared_ptr<Effect> effect)
{
    ImageProcessor p;
    p.addLayer(std::make_shared<ImageLayer>(image));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(std::move(effect));
    p.addLayer(layer);
    ImageProcessorSettings s;
    s.useCache = false;
    return ravxtest::render(p, s);
}

// An effect at its defaults is the identity, renders the image unchanged, and its point
// kernel (if it has one; for `pointKindOnly` only on point effects) run on row `y`
// changes nothing either, agreeing with the renderer's skip.
inline void expectDefaultsLeaveTheImageAlone(const std::shared_ptr<RGBImageData>& image, const std::string& id,
                                             int y, bool pointKindOnly)
{
    auto e = make(id, {});
    ASSERT_TRUE(e) << id;
    EXPECT_TRUE(e->isIdentity()) << id;
    EXPECT_LT(ravxtest::maxDifference(*apply(image, e), *image), 1e-6f) << id;
    auto d = EffectFactory::instance()->descriptor(id);
    if (!d->pointKernel || (pointKindOnly && d->kind != EffectKind::Point))
        return;
    const int w = image->width();
    PrepareContext pc;
    pc.canvasSize = { w, image->height() };
    // The kernel gets only a raw pointer to the prepared state, so this local has to outlive the
    // call below.
    auto prepared = d->prepare(e->parameters(), pc);
    const size_t n = size_t(w);
    std::vector<float> r(n), g(n), b(n);
    for (int x = 0; x < w; ++x) {
        const auto& px = image->at(x, y);
        r[size_t(x)] = px.r;
        g[size_t(x)] = px.g;
        b[size_t(x)] = px.b;
    }
    // The kernel works in place on separate channel rows, which is why the row is copied out of
    // the interleaved image first. The tolerance afterwards is wider than for the render because
    // here the arithmetic really runs and may round.
    d->pointKernel(prepared.get(), { r.data(), g.data(), b.data(), w, 0, y }, KernelContext {});
    for (int x = 0; x < w; ++x) {
        const auto& px = image->at(x, y);
        EXPECT_NEAR(r[size_t(x)], px.r, 2e-5f) << id;
        EXPECT_NEAR(g[size_t(x)], px.g, 2e-5f) << id;
        EXPECT_NEAR(b[size_t(x)], px.b, 2e-5f) << id;
    }
}

// A spatial effect rendered in small tiles equals the same effect rendered whole, and it
// does change the picture (so equality is not the identity's).
inline void expectTilesDoNotShow(const std::shared_ptr<RGBImageData>& image, const std::string& id, const Values& values)
{
    ImageProcessor p;
    p.addLayer(std::make_shared<ImageLayer>(image));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(make(id, values));
    p.addLayer(layer);
    ImageProcessorSettings s;
    s.useCache = false;
    // The larger size is meant to hold the test image in one tile; 16 then forces many tile
    // borders through it.
    p.setTileSize(4096);
    auto whole = ravxtest::render(p, s);
    p.setTileSize(16);
    auto tiled = ravxtest::render(p, s);
    ASSERT_TRUE(whole && tiled) << id;
    EXPECT_LT(ravxtest::maxDifference(*whole, *tiled), 1e-4f) << id;
    EXPECT_GT(ravxtest::maxDifference(*whole, *image), 1e-3f) << id;
}

struct Stats {
    double mean = 0, variance = 0, chroma = 0, highFrequency = 0;
};

// The luminance weights add up to 1, so a grey pixel has no chroma, while pure red gives 0.7373 +
// 0.2627 = 1. The first pass must finish before the second, which needs the mean.
inline Stats stats(const RGBImageData& img)
{
    Stats s;
    const double n = double(img.pixelCount());
    for (size_t i = 0; i < img.pixelCount(); ++i) {
        const auto& p = img.data()[i];
        const double y = 0.2627 * p.r + 0.678 * p.g + 0.0593 * p.b;
        s.mean += y / n;
        s.chroma += (std::fabs(p.r - y) + std::fabs(p.b - y)) / n;
    }
    // Border pixels are left out because the Laplacian needs four neighbours, yet the sums are
    // still divided by the full pixel count. Compare these figures only between images of the same
    // size.
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x) {
            auto lum = [&](int xx, int yy) {
                const auto& p = img.at(xx, yy);
                return 0.2627 * p.r + 0.678 * p.g + 0.0593 * p.b;
            };
            const double c = lum(x, y);
            s.variance += (c - s.mean) * (c - s.mean) / n;
            // Zero on flat areas and even ramps. A lone pixel 0.1 above its neighbours gives 0.4,
            // so it adds 0.16 / n at its own place.
            const double lap = 4 * c - lum(x - 1, y) - lum(x + 1, y) - lum(x, y - 1) - lum(x, y + 1);
            s.highFrequency += lap * lap / n;
        }
    return s;
}

} // namespace ravxtest::effects
