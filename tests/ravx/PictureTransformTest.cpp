#include "EffectFixtures.h"
#include "ravx/effects/library/PictureTransform.h"
#include "ravx/processor/BrushController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

// Soft round dots (σ 1.2 px) of `value` on a dark ground, centred on the given canvas points.
std::shared_ptr<RGBImageData> dots(int w, int h, const std::vector<_Point<float>>& centres)
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0.05f;
            for (const auto& c : centres) {
                const float dx = float(x) + 0.5f - c.x, dy = float(y) + 0.5f - c.y;
                v += 0.9f * std::exp(-(dx * dx + dy * dy) / (2 * 1.2f * 1.2f));
            }
            image->at(x, y) = { v, v, v };
        }
    return image;
}

// Centroid of the brightness above the ground within `radius` of `near`, in canvas points.
_Point<float> dotAt(const RGBImageData& image, const _Point<float>& near, float radius = 6)
{
    double sx = 0, sy = 0, sw = 0;
    for (int y = std::max(0, int(near.y - radius)); y < std::min(image.height(), int(near.y + radius) + 1); ++y)
        for (int x = std::max(0, int(near.x - radius)); x < std::min(image.width(), int(near.x + radius) + 1); ++x) {
            const double w = std::max(0.0, double(image.at(x, y).g) - 0.1);
            sx += w * (x + 0.5);
            sy += w * (y + 0.5);
            sw += w;
        }
    return sw > 0 ? _Point<float> { float(sx / sw), float(sy / sw) } : _Point<float> { -1, -1 };
}

// A grid of one-pixel lines every 8 pixels with a bright mark in the top-left corner.
std::shared_ptr<RGBImageData> markedGrid(int w, int h)
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float line = (x % 8 == 3 || y % 8 == 3) ? 0.8f : 0.2f;
            const bool mark = x >= 4 && x < 10 && y >= 5 && y < 9;
            image->at(x, y) = mark ? PixelRGB<float> { 1.0f, 0.1f, 0.1f } : PixelRGB<float> { line, line * 0.9f, line * 0.7f };
        }
    return image;
}

std::unique_ptr<ImageProcessor> document(const std::shared_ptr<RGBImageData>& image, const Values& values)
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(image));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(make("RAVXLensCorrectionEffect", values));
    p->addLayer(layer);
    return p;
}

ImageProcessorSettings uncached(const _Rect<float>& roi = {}, const _Size<int>& fit = {})
{
    ImageProcessorSettings s;
    s.roi = roi;
    s.fitSize = fit;
    s.useCache = false;
    return s;
}

} // namespace

TEST(PictureTransform, EachControlMovesThePictureAsItSays)
{
    // 120 × 80 canvas, centre (60, 40); half sizes 60 and 40.
    const std::vector<_Point<float>> marks { { 30, 20 }, { 90, 20 }, { 30, 60 }, { 90, 60 }, { 60, 40 } };
    const auto photo = dots(120, 80, marks);
    struct Case {
        const char* what;
        Values values;
        std::vector<_Point<float>> expected; // where each mark is shown
    };
    const float up = std::exp2(0.25f); // aspect ±50: one side stretched by 2^(½·½)
    const Case cases[] = {
        // Keystone: w = 1 + 0.4·v·dy/40; the top (dy < 0) is divided by less, so it widens.
        { "vertical", { { "Vertical", 50 } },
          { { 60 - 30 / 0.9f, 40 - 20 / 0.9f }, { 60 + 30 / 0.9f, 40 - 20 / 0.9f }, { 60 - 30 / 1.1f, 40 + 20 / 1.1f },
            { 60 + 30 / 1.1f, 40 + 20 / 1.1f }, { 60, 40 } } },
        { "horizontal", { { "Horizontal", 50 } },
          { { 60 - 30 / 1.1f, 40 - 20 / 1.1f }, { 60 + 30 / 0.9f, 40 - 20 / 0.9f }, { 60 - 30 / 1.1f, 40 + 20 / 1.1f },
            { 60 + 30 / 0.9f, 40 + 20 / 0.9f }, { 60, 40 } } },
        // Clockwise on screen: what was left of the centre goes above it.
        { "rotate", { { "Rotate", 90 } }, { { 80, 10 }, { 80, 70 }, { 40, 10 }, { 40, 70 }, { 60, 40 } } },
        { "aspect taller", { { "Aspect", 50 } },
          { { 30, 40 - 20 * up }, { 90, 40 - 20 * up }, { 30, 40 + 20 * up }, { 90, 40 + 20 * up }, { 60, 40 } } },
        { "aspect wider", { { "Aspect", -50 } },
          { { 60 - 30 * up, 20 }, { 60 + 30 * up, 20 }, { 60 - 30 * up, 60 }, { 60 + 30 * up, 60 }, { 60, 40 } } },
        { "scale", { { "Scale", 150 } }, { { 15, 10 }, { 105, 10 }, { 15, 70 }, { 105, 70 }, { 60, 40 } } },
        // 100 moves by half the canvas: right and down.
        { "offset", { { "OffsetX", -25 }, { "OffsetY", 25 } },
          { { 15, 30 }, { 75, 30 }, { 15, 70 }, { 75, 70 }, { 45, 50 } } },
        // Out of range (a stored state from elsewhere): brought to the range's end.
        { "scale below its range", { { "Scale", 0 } }, { { 45, 30 }, { 75, 30 }, { 45, 50 }, { 75, 50 }, { 60, 40 } } },
    };
    for (const auto& c : cases) {
        auto shown = apply(photo, make("RAVXLensCorrectionEffect", c.values));
        ASSERT_TRUE(shown) << c.what;
        const auto transform = PictureTransform::fromParameters(make("RAVXLensCorrectionEffect", c.values)->parameters(),
                                                                { 120, 80 });
        for (size_t i = 0; i < marks.size(); ++i) {
            const _Point<float> found = dotAt(*shown, c.expected[i]);
            EXPECT_NEAR(found.x, c.expected[i].x, 0.2f) << c.what << " mark " << i;
            EXPECT_NEAR(found.y, c.expected[i].y, 0.2f) << c.what << " mark " << i;
            _Point<float> model;
            ASSERT_TRUE(transform.toShown(marks[i], model));
            EXPECT_NEAR(model.x, c.expected[i].x, 1e-3f) << c.what << " mark " << i;
            EXPECT_NEAR(model.y, c.expected[i].y, 1e-3f) << c.what << " mark " << i;
        }
    }
}

TEST(PictureTransform, AQuarterTurnCarriesTheMarkedCornerPixelForPixel)
{
    const auto grid = markedGrid(64, 64);
    auto turned = apply(grid, make("RAVXLensCorrectionEffect", { { "Rotate", 90 } }));
    auto back = apply(grid, make("RAVXLensCorrectionEffect", { { "Rotate", -90 } }));
    ASSERT_TRUE(turned && back);
    float worst = 0, worstBack = 0;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            // Clockwise: pixel (i, j) goes to (63 − j, i); the other way to (j, 63 − i).
            const auto& a = grid->at(i, j);
            const auto& b = turned->at(63 - j, i);
            const auto& c = back->at(j, 63 - i);
            worst = std::max({ worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b) });
            worstBack = std::max({ worstBack, std::fabs(a.r - c.r), std::fabs(a.g - c.g), std::fabs(a.b - c.b) });
        }
    EXPECT_LT(worst, 1e-4f);
    EXPECT_LT(worstBack, 1e-4f);
    // The red mark left the top-left corner for the top-right one.
    EXPECT_GT(turned->at(56, 6).r, 0.9f);
    EXPECT_LT(turned->at(6, 6).r, 0.9f);
}

TEST(PictureTransform, ZeroValuesLeaveThePictureAlone)
{
    const auto grid = markedGrid(50, 36);
    // At their defaults the transform controls make the effect nothing at all.
    Values zero { { "Vertical", 0 }, { "Horizontal", 0 }, { "Rotate", 0 }, { "Aspect", 0 }, { "Scale", 100 },
                  { "OffsetX", 0 }, { "OffsetY", 0 } };
    EXPECT_TRUE(make("RAVXLensCorrectionEffect", zero)->isIdentity());
    EXPECT_TRUE(PictureTransform::fromParameters(make("RAVXLensCorrectionEffect", zero)->parameters(), { 50, 36 }).isIdentity());
    // With the effect at work for another reason (a vignette), the resampling itself
    // neither shifts nor softens: the vignette's gain alone changes the pixels.
    zero.push_back({ "Vignette", 40 });
    auto vignetted = apply(grid, make("RAVXLensCorrectionEffect", zero));
    auto flatVignette = apply(dots(50, 36, {}), make("RAVXLensCorrectionEffect", { { "Vignette", 40 } }));
    ASSERT_TRUE(vignetted && flatVignette);
    float worst = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 50; ++x) {
            const float gain = flatVignette->at(x, y).g / 0.05f;
            worst = std::max(worst, std::fabs(vignetted->at(x, y).g - grid->at(x, y).g * gain));
        }
    EXPECT_LT(worst, 1e-4f);
}

TEST(PictureTransform, WhatFallsOffThePictureIsBlack)
{
    const auto grid = markedGrid(64, 48);
    auto smaller = apply(grid, make("RAVXLensCorrectionEffect", { { "Scale", 50 } }));
    ASSERT_TRUE(smaller);
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 63, 47 }, { 10, 24 }, { 32, 5 } })
        EXPECT_EQ(smaller->at(x, y).g, 0.0f) << x << "," << y;
    EXPECT_GT(smaller->at(32, 24).g, 0.1f);
    // Past the keystone's horizon nothing lands, and nothing there is read either.
    auto steep = apply(grid, make("RAVXLensCorrectionEffect", { { "Vertical", -100 }, { "Scale", 50 } }));
    ASSERT_TRUE(steep);
    for (size_t i = 0; i < steep->pixelCount(); ++i)
        ASSERT_TRUE(std::isfinite(steep->data()[i].g));
}

TEST(PictureTransform, LensCorrectionComesBeforeTheTransformInOneResampling)
{
    // The transform places the corrected picture: distortion then a quarter turn equals the
    // quarter turn of the distortion's result.
    const std::vector<_Point<float>> marks { { 12, 14 }, { 50, 20 }, { 20, 52 } };
    const auto photo = dots(64, 64, marks);
    auto corrected = apply(photo, make("RAVXLensCorrectionEffect", { { "Distortion", 60 } }));
    auto both = apply(photo, make("RAVXLensCorrectionEffect", { { "Distortion", 60 }, { "Rotate", 90 } }));
    ASSERT_TRUE(corrected && both);
    for (const auto& m : marks) {
        const _Point<float> c = dotAt(*corrected, m, 8);
        ASSERT_GT(std::hypot(c.x - m.x, c.y - m.y), 0.3f); // the distortion did move it
        const _Point<float> t = dotAt(*both, { 64 - c.y, c.x }, 4);
        EXPECT_NEAR(t.x, 64 - c.y, 0.1f);
        EXPECT_NEAR(t.y, c.x, 0.1f);
    }
    // One resampling keeps a fine pattern sharper than two chained warps do.
    const auto grid = markedGrid(64, 64);
    auto once = apply(grid, make("RAVXLensCorrectionEffect", { { "Distortion", 20 }, { "Rotate", 7 } }));
    ImageProcessor chained;
    chained.addLayer(std::make_shared<ImageLayer>(grid));
    for (const Values& v : { Values { { "Distortion", 20 } }, Values { { "Rotate", 7 } } }) {
        auto layer = std::make_shared<AdjustmentLayer>();
        layer->addEffect(make("RAVXLensCorrectionEffect", v));
        chained.addLayer(layer);
    }
    auto twice = ravxtest::render(chained, uncached());
    ASSERT_TRUE(once && twice);
    EXPECT_GT(stats(*once).highFrequency, stats(*twice).highFrequency * 1.05);
}

TEST(PictureTransform, TilesRegionsAndCropsAgreeWithAWholeRender)
{
    const Values values { { "Vertical", 40 }, { "Horizontal", -25 }, { "Rotate", 25 }, { "Aspect", 20 }, { "Scale", 120 },
                          { "OffsetX", 10 }, { "OffsetY", -15 }, { "Distortion", 20 }, { "DefringeOn", 1 } };
    struct Case {
        _Rect<float> roi;
        _Size<int> fit;
    };
    const Case cases[] = {
        { {}, {} }, { {}, { 50, 50 } }, { { 13, 9, 40, 30 }, {} }, { { 13, 9, 40, 30 }, { 25, 25 } }, { {}, { 200, 200 } },
    };
    for (const bool cropped : { false, true })
        for (const auto& c : cases) {
            auto doc = document(ravxtest::patternImage(97, 71), values);
            if (cropped)
                doc->setCropDescription({ 0.13f, { 10, 8, 70, 50 } });
            doc->setTileSize(4096);
            auto whole = ravxtest::render(*doc, uncached(c.roi, c.fit));
            ASSERT_TRUE(whole);
            for (const int tile : { 16, 45 }) {
                doc->setTileSize(tile);
                auto tiled = ravxtest::render(*doc, uncached(c.roi, c.fit));
                ASSERT_TRUE(tiled);
                if (whole->width() > tile) {
                    EXPECT_GT(doc->renderer().lastTileCount(), 1);
                }
                EXPECT_LT(ravxtest::maxDifference(*whole, *tiled), 1e-4f)
                    << "roi " << c.roi.x << "," << c.roi.y << " fit " << c.fit.width << " tile " << tile << " crop " << cropped;
            }
            // A region rendered alone is that part of the whole render.
            if (c.roi.width == 0 && c.fit.width == 0) {
                auto part = ravxtest::render(*doc, uncached({ 20, 12, 30, 25 }));
                ASSERT_TRUE(part);
                float worst = 0;
                for (int y = 0; y < 25; ++y)
                    for (int x = 0; x < 30; ++x) {
                        const auto& a = part->at(x, y);
                        const auto& b = whole->at(x + 20, y + 12);
                        worst = std::max({ worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b) });
                    }
                EXPECT_LT(worst, 1e-4f) << "crop " << cropped;
            }
        }
}

TEST(PictureTransform, ACropShowsTheTransformedCanvasUnderIt)
{
    // The turn brings pixels from outside the crop into it: they are the canvas's own, not
    // the crop's edge repeated.
    auto doc = document(ravxtest::patternImage(97, 71), { { "Rotate", 30 }, { "Vertical", 30 }, { "Scale", 80 } });
    doc->setCropDescription({ 0.0f, { 30, 20, 40, 30 } });
    auto cropped = ravxtest::render(*doc, uncached());
    ImageProcessorSettings whole = uncached();
    whole.applyCrop = false;
    auto all = ravxtest::render(*doc, whole);
    ASSERT_TRUE(cropped && all);
    ASSERT_EQ(cropped->size(), (_Size<int> { 40, 30 }));
    float worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const auto& a = cropped->at(x, y);
            const auto& b = all->at(x + 30, y + 20);
            worst = std::max({ worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b) });
        }
    EXPECT_LT(worst, 1e-4f);
}

TEST(PictureTransform, AChangeBelowIsReportedWhereTheTransformShowsIt)
{
    // A masked layer under a turned, shifted picture: a stroke at the canvas's left shows
    // up elsewhere, and the reported rectangle must hold every pixel that changed.
    ImageProcessor p;
    p.addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(160, 120)));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(make("RAVXDevelopCommonEffectID", { { "Exposure", 1.5f } }));
    p.addLayer(layer);
    auto top = std::make_shared<AdjustmentLayer>();
    top->addEffect(make("RAVXLensCorrectionEffect", { { "Rotate", 90 }, { "OffsetX", 20 }, { "Distortion", 15 } }));
    p.addLayer(top);
    layer->createMaskWithSize({ 160, 120 }, 0.0f);
    layer->maskStore()->mutableRaster().at(0, 0) = 1.0f;
    layer->maskStore()->rasterChanged({ 0, 0, 1, 1 });
    ImageProcessorSettings s;
    s.fitSize = { 80, 60 };
    ASSERT_TRUE(p.startProcessing(s));
    const auto before = p.getLastResult();
    ASSERT_TRUE(layer->workingMask());
    layer->getWorkingMaskUpdateRect();

    BrushController brush(layer, p.canvasSize());
    brush.beginStroke();
    EXPECT_TRUE(brush.paint({ 0.3f, 0.35f }, { 0.05f, 1.0f, 0.3f }));
    EXPECT_TRUE(brush.paint({ 0.33f, 0.35f }, { 0.05f, 1.0f, 0.3f }));
    brush.endStroke();
    const _Rect<int> working = layer->getWorkingMaskUpdateRect();
    ASSERT_FALSE(working.isEmpty());
    const _Rect<int> update = p.getResultImageUpdateRectForUpdateRectInLayer(layer, working, s.roi, s.fitSize);
    ASSERT_FALSE(update.isEmpty());
    EXPECT_LT(update.width * update.height, 80 * 60 / 3);

    ImageProcessorSettings fresh = s;
    fresh.useCache = false;
    ASSERT_TRUE(p.startProcessing(fresh));
    const auto after = p.getLastResult();
    int changed = 0;
    for (int y = 0; y < after->height(); ++y)
        for (int x = 0; x < after->width(); ++x) {
            const auto& a = after->at(x, y);
            const auto& b = before->at(x, y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 1e-6f) {
                ++changed;
                EXPECT_TRUE(x >= update.x && y >= update.y && x < update.right() && y < update.bottom()) << x << "," << y;
            }
        }
    EXPECT_GT(changed, 10);
    // Refreshing only the rectangle over the previous result gives the full render.
    ImageProcessorSettings partial = s;
    partial.updateRect = update;
    ASSERT_TRUE(p.startProcessing(partial));
    EXPECT_LT(ravxtest::maxDifference(*p.getLastResult(), *after), 1e-5f);
}

TEST(Defringe, TakesPurpleAndGreenOffEdgesOnly)
{
    // A dark bar on white with a purple fringe on its left edge and a green one on its right,
    // and a purple patch far from any edge, which is colour, not a fringe.
    constexpr int w = 80, h = 40;
    auto photo = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            PixelRGB<float> p = x >= 30 && x < 40 ? PixelRGB<float> { 0.03f, 0.03f, 0.03f } : PixelRGB<float> { 0.9f, 0.9f, 0.9f };
            if (x == 28 || x == 29)
                p = { 0.5f, 0.15f, 0.7f };
            if (x == 40 || x == 41)
                p = { 0.2f, 0.5f, 0.2f };
            if (x >= 60 && x < 76 && y >= 10 && y < 30) // soft-edged purple patch
                p = { 0.55f, 0.4f, 0.6f };
            photo->at(x, y) = p;
        }
    // Soften the patch's own borders so that only the bar has strong edges.
    for (int y = 8; y < 32; ++y)
        for (int x = 58; x < 78; ++x) {
            const float inX = std::clamp(std::min(float(x) - 58.0f, 77.0f - float(x)) / 4.0f, 0.0f, 1.0f);
            const float inY = std::clamp(std::min(float(y) - 8.0f, 31.0f - float(y)) / 4.0f, 0.0f, 1.0f);
            const float k = inX * inY;
            photo->at(x, y) = { 0.9f + (0.55f - 0.9f) * k, 0.9f + (0.4f - 0.9f) * k, 0.9f + (0.6f - 0.9f) * k };
        }
    auto cleaned = apply(photo, make("RAVXLensCorrectionEffect", { { "DefringeOn", 1 } }));
    ASSERT_TRUE(cleaned);
    const auto chroma = [](const PixelRGB<float>& p) { return std::max({ p.r, p.g, p.b }) - std::min({ p.r, p.g, p.b }); };
    const auto luma = [](const PixelRGB<float>& p) { return 0.2627f * p.r + 0.678f * p.g + 0.0593f * p.b; };
    for (const int x : { 28, 29, 40, 41 }) {
        const auto& before = photo->at(x, 20);
        const auto& after = cleaned->at(x, 20);
        EXPECT_LT(chroma(after), 0.1f * chroma(before)) << "column " << x;
        EXPECT_NEAR(luma(after), luma(before), 1e-4f) << "column " << x;
    }
    EXPECT_NEAR(chroma(cleaned->at(68, 20)), chroma(photo->at(68, 20)), 1e-4f); // colour away from edges stays
    EXPECT_NEAR(cleaned->at(10, 20).g, photo->at(10, 20).g, 1e-6f);              // grey stays
}

TEST(PictureTransform, AStrongShrinkOfAFineCheckerShowsNoMoire)
{
    // One-pixel checker: any shrink that only point-samples it shows bands or flat wrong greys.
    const int w = 160, h = 120;
    auto checker = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = (x + y) % 2 ? 0.8f : 0.2f;
            checker->at(x, y) = { v, v, v };
        }
    const Values cases[] = { { { "Scale", 50 } }, { { "Scale", 55 }, { "Rotate", 30 } },
                             { { "Scale", 60 }, { "Vertical", -100 } }, { { "Scale", 60 }, { "Aspect", -100 } } };
    for (const Values& values : cases) {
        auto shown = apply(checker, make("RAVXLensCorrectionEffect", values));
        ASSERT_TRUE(shown);
        // The middle of the canvas lies on the shrunk picture in every case.
        double sum = 0, sum2 = 0;
        int n = 0;
        for (int y = h / 2 - 12; y < h / 2 + 12; ++y)
            for (int x = w / 2 - 16; x < w / 2 + 16; ++x) {
                const double v = shown->at(x, y).g;
                sum += v;
                sum2 += v * v;
                ++n;
            }
        const double mean = sum / n, deviation = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
        EXPECT_NEAR(mean, 0.5, 0.03) << values.front().first << " " << values.back().first;
        EXPECT_LT(deviation, 0.05) << values.front().first << " " << values.back().first;
    }
}
