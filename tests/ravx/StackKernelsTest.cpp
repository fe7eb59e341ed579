// The standard stack's kernels: box means against the direct mean, the AVX2 and baseline roads
// against each other, and filters whose point runs share one pass against the same effects
// run in turn on one layer.
#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/ImageProcessor.h"
#include "ravx/render/ImagePyramid.h"
#include "ravx/render/KernelSupport.h"
#include "ravx/render/Sampler.h"

#include <cmath>
#include <vector>

using namespace ravx;

namespace {

using ravxtest::effects::make;

// The filters of the editor's standard stack and the sun rays, one effect each, in order.
std::vector<std::shared_ptr<Effect>> standardEffects()
{
    return {
        make("RAVXExposureEffect", { { "Exposure", 0.3f } }),
        make("RAVXContrastEffect", { { "Contrast", 20 } }),
        make("RAVXHighlightsEffect", { { "Highlights", -30 }, { "Shadows", 25 }, { "Whites", 10 }, { "Blacks", -10 } }),
        make("RAVXSaturationEffect", { { "Saturation", 20 }, { "Vibrance", 15 } }),
        make("RAVXWhiteBalanceEffect", { { "Temperature", 15 }, { "Tint", 5 } }),
        make("RAVXStructureEffect", { { "Amount", 40 } }),
        make("RAVXVignetteEffect", { { "Amount", 40 } }),
        make("RAVXSharpenEffect", { { "Amount", 40 } }),
        make("RAVXSunLightRaysEffect", { { "Amount", 60 }, { "X", 30 }, { "Y", 20 } }),
    };
}

// The image with each effect as a filter of its own (the adjust list's stack), or with all of
// them on one adjustment layer above it.
std::unique_ptr<ImageProcessor> stackDocument(const std::vector<std::shared_ptr<Effect>>& effects, bool asFilters)
{
    auto doc = std::make_unique<ImageProcessor>();
    doc->addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(301, 203)));
    if (asFilters) {
        for (const auto& e : effects) {
            auto filter = std::make_shared<AdjustmentLayer>();
            filter->setLevel(1);
            filter->addEffect(e);
            doc->addLayer(filter);
        }
    } else {
        auto layer = std::make_shared<AdjustmentLayer>();
        for (const auto& e : effects)
            layer->addEffect(e);
        doc->addLayer(layer);
    }
    doc->setTileSize(64);
    return doc;
}

ImageProcessorSettings preview(bool cache)
{
    ImageProcessorSettings s;
    s.fitSize = { 240, 240 };
    s.useCache = cache;
    return s;
}

struct BaselineRoads {
    explicit BaselineRoads(bool on) { kernels::setBaselineRoadsOnly(on); }
    ~BaselineRoads() { kernels::setBaselineRoadsOnly(false); }
};

} // namespace

TEST(StackKernels, BoxMeanEqualsTheDirectMeanOnBothRoads)
{
    struct Case {
        int radius;
        _Rect<int> rect;
    };
    // Narrow, odd and tall rectangles: rows left over from the four side by side, and running
    // sums over hundreds of rows.
    const Case cases[] = {
        { 1, { 0, 0, 5, 3 } }, { 3, { -7, 4, 33, 17 } }, { 17, { 10, -20, 130, 61 } }, { 40, { 0, 0, 9, 700 } },
        { 5, { 3, 3, 257, 6 } },
    };
    for (const bool baseline : { true, false })
        for (const bool squares : { false, true }) {
            const BaselineRoads roads(baseline);
            for (const Case& c : cases) {
                render::PlanarImage in(render::inflate(c.rect, c.radius), 1);
                for (int y = in.rect().y; y < in.rect().bottom(); ++y)
                    for (int x = in.rect().x; x < in.rect().right(); ++x)
                        *in.at(0, x, y) = 0.5f + 0.45f * std::sin(0.731f * float(x) + 0.017f * float(x * y) + 1.3f * float(y));
                render::PlanarImage out(c.rect, 1), tmp;
                if (squares)
                    kernels::boxMeanOfSquares(in, 0, out, 0, c.radius, tmp);
                else
                    kernels::boxMean(in, 0, out, 0, c.radius, tmp);
                float worst = 0;
                for (int y = c.rect.y; y < c.rect.bottom(); ++y)
                    for (int x = c.rect.x; x < c.rect.right(); ++x) {
                        double sum = 0;
                        for (int v = -c.radius; v <= c.radius; ++v)
                            for (int u = -c.radius; u <= c.radius; ++u) {
                                const float value = *in.at(0, x + u, y + v);
                                sum += squares ? value * value : value;
                            }
                        const double side = 2.0 * c.radius + 1;
                        worst = std::max(worst, float(std::fabs(sum / (side * side) - *out.at(0, x, y))));
                    }
                EXPECT_LT(worst, 1e-6f) << "radius " << c.radius << " height " << c.rect.height << " baseline "
                                        << baseline << " squares " << squares;
            }
        }
}

TEST(StackKernels, BothRoadsRenderTheStandardStackAlike)
{
    for (const bool asFilters : { true, false }) {
        auto doc = stackDocument(standardEffects(), asFilters);
        std::shared_ptr<RGBImageData> wide, baseline;
        wide = ravxtest::render(*doc, preview(false));
        {
            const BaselineRoads roads(true);
            baseline = ravxtest::render(*doc, preview(false));
        }
        ASSERT_TRUE(wide && baseline);
        EXPECT_LT(ravxtest::maxDifference(*wide, *baseline), 1e-5f) << "as filters " << asFilters;
    }
}

// Point filters next to each other run as one pass over each row, except where a composite
// between them is kept for the next step: every step equals a render from scratch and the
// same effects on one layer.
TEST(StackKernels, PointFiltersInOnePassEqualTheEffectsInTurn)
{
    const auto effects = standardEffects();
    auto doc = stackDocument(effects, true);
    ASSERT_TRUE(ravxtest::render(*doc, preview(true)));
    struct Step {
        size_t effect;
        const char* parameter;
        float value;
        int resumedFrom;
    };
    // Saturation sits between two point filters, the vignette between two neighbourhood ones.
    const Step steps[] = {
        { 3, "Saturation", 30, -1 }, { 3, "Saturation", 35, 3 }, { 0, "Exposure", 0.5f, -1 },
        { 0, "Exposure", 0.6f, 0 },  { 6, "Amount", 55, 0 },     { 6, "Amount", 60, 6 },
        { 8, "X", 70, 6 },           { 8, "X", 75, 8 },
    };
    for (const Step& s : steps) {
        auto params = effects[s.effect]->getCurrentParameters();
        for (auto& p : params)
            if (p.name() == s.parameter)
                p.setValue(s.value);
        effects[s.effect]->setParameters(params);
        auto stepped = ravxtest::render(*doc, preview(true));
        ASSERT_TRUE(stepped);
        EXPECT_EQ(doc->renderer().lastResumedFilter(), s.resumedFrom) << s.parameter << " " << s.value;
        ImageProcessor fresh(*doc);
        auto expected = ravxtest::render(fresh, preview(false));
        auto inTurn = ravxtest::render(*stackDocument(effects, false), preview(false));
        ASSERT_TRUE(expected && inTurn);
        EXPECT_LT(ravxtest::maxDifference(*stepped, *expected), 1e-6f) << s.parameter << " " << s.value;
        EXPECT_LT(ravxtest::maxDifference(*stepped, *inTurn), 1e-6f) << s.parameter << " " << s.value;
    }
}

TEST(StackKernels, InterleavedRowsOnBothRoadsKeepEveryValueInPlace)
{
    for (const bool baseline : { true, false }) {
        const BaselineRoads roads(baseline);
        for (const int n : { 0, 1, 7, 8, 9, 23, 64 }) {
            const size_t count = static_cast<size_t>(n);
            std::vector<float> r(count), g(count), b(count), rgb(3 * count + 1, -1.0f);
            for (int x = 0; x < n; ++x) {
                r[size_t(x)] = float(x);
                g[size_t(x)] = 1000.0f + float(x);
                b[size_t(x)] = 2000.0f + float(x);
            }
            kernels::interleaveRgb(r.data(), g.data(), b.data(), rgb.data(), n);
            for (int x = 0; x < n; ++x) {
                EXPECT_EQ(rgb[3 * size_t(x)], r[size_t(x)]) << n << " " << x;
                EXPECT_EQ(rgb[3 * size_t(x) + 1], g[size_t(x)]) << n << " " << x;
                EXPECT_EQ(rgb[3 * size_t(x) + 2], b[size_t(x)]) << n << " " << x;
            }
            EXPECT_EQ(rgb.back(), -1.0f) << "written past the row, " << n;
            // And back to planar rows.
            std::vector<float> r2(count + 1, -1.0f), g2(count + 1, -1.0f), b2(count + 1, -1.0f);
            kernels::deinterleaveRgb(rgb.data(), r2.data(), g2.data(), b2.data(), n);
            for (int x = 0; x < n; ++x) {
                EXPECT_EQ(r2[size_t(x)], r[size_t(x)]) << n << " " << x;
                EXPECT_EQ(g2[size_t(x)], g[size_t(x)]) << n << " " << x;
                EXPECT_EQ(b2[size_t(x)], b[size_t(x)]) << n << " " << x;
            }
            EXPECT_TRUE(r2.back() == -1.0f && g2.back() == -1.0f && b2.back() == -1.0f) << "written past the row, " << n;
        }
    }
}

// A row's last values (fewer than eight) take the curve's eight-wide arithmetic too: a pixel
// gives the same value wherever a tile's row ends, and both roads agree.
TEST(StackKernels, CurveRowsGiveEachPixelItsValueWhereverTheRowEnds)
{
    auto curve = make("RAVXCurveEffect", {}, std::vector<float> { 0.5f, 0, 0, 0.25f, 0.2f, 0.75f, 0.82f, 1, 1 });
    const EffectDescriptor& d = curve->descriptor();
    ASSERT_TRUE(d.pointKernel && d.prepare);
    const auto prepared = d.prepare(curve->parameters(), PrepareContext {});
    constexpr int kWidth = 41;
    std::vector<float> source[3];
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < kWidth; ++x) // below black, inside, and beyond white
            source[c].push_back(-0.1f + 1.4f * std::fmod(0.37f * float(x) + 0.21f * float(c), 1.0f));
    const auto run = [&](int from, int n) {
        std::vector<float> r(source[0].begin() + from, source[0].begin() + from + n);
        std::vector<float> g(source[1].begin() + from, source[1].begin() + from + n);
        std::vector<float> b(source[2].begin() + from, source[2].begin() + from + n);
        d.pointKernel(prepared.get(), { r.data(), g.data(), b.data(), n, from, 0 }, KernelContext {});
        return std::vector<std::vector<float>> { r, g, b };
    };
    std::vector<std::vector<float>> baseline;
    {
        const BaselineRoads roads(true);
        baseline = run(0, kWidth);
    }
    const auto whole = run(0, kWidth);
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_NEAR(whole[size_t(c)][size_t(x)], baseline[size_t(c)][size_t(x)], 1e-6f) << c << " " << x;
    for (const int from : { 0, 3, 8, 13 })
        for (const int n : { 1, 5, 7, 9, 15, 17 }) {
            const auto part = run(from, n);
            for (int c = 0; c < 3; ++c)
                for (int x = 0; x < n; ++x)
                    EXPECT_EQ(part[size_t(c)][size_t(x)], whole[size_t(c)][size_t(from + x)]) << from << " " << n << " " << x;
        }
}

// The source sampled at a scale (no rotation) gives the same values on both roads, to rounding
// (the wide road blends rows before columns), and the same coverage: smaller and larger than
// the picture, rows not a multiple of eight wide, areas beyond its edge, with and without the
// coverage plane.
TEST(StackKernels, ScaledSamplingGivesTheSameValuesOnBothRoads)
{
    struct Case {
        _Size<int> out;
        _Rect<float> roi;
        _Rect<int> area;
    };
    const _Size<int> picture { 301, 203 };
    const Case cases[] = {
        { { 177, 119 }, { 0, 0, 301, 203 }, { 0, 0, 177, 119 } },      // a lower level of the pyramid
        { { 90, 61 }, { 0, 0, 301, 203 }, { -9, -5, 110, 75 } },       // and beyond every edge
        { { 602, 406 }, { 0, 0, 301, 203 }, { 591, 3, 17, 9 } },       // enlarged, past the right edge
        { { 100, 100 }, { 37.5f, 20.25f, 150, 150 }, { 3, 0, 1, 40 } }, // one column, a fraction of the picture
        { { 240, 162 }, { 0, 0, 301, 203 }, { 5, 7, 233, 31 } },
    };
    render::ImagePyramid pyramid(std::make_shared<Image>(std::make_shared<ImageSource>(ravxtest::patternImage(picture.width, picture.height))));
    render::Placement place;
    place.textureSize = picture;
    for (const Case& c : cases) {
        const auto mapping = render::makeMapping(c.roi, c.out, picture, CropDescriptionNone);
        for (const int planes : { 3, 4 }) {
            render::PlanarImage wide(c.area, planes), baseline(c.area, planes);
            render::sampleImage(pyramid, place, mapping, wide, c.area);
            {
                const BaselineRoads roads(true);
                render::sampleImage(pyramid, place, mapping, baseline, c.area);
            }
            float worst = 0;
            int coverageDiffers = 0;
            for (int p = 0; p < planes; ++p)
                for (int y = c.area.y; y < c.area.bottom(); ++y)
                    for (int x = c.area.x; x < c.area.right(); ++x) {
                        const float a = *wide.at(p, x, y), b = *baseline.at(p, x, y);
                        if (p == 3)
                            coverageDiffers += a != b;
                        else
                            worst = std::max(worst, std::fabs(a - b));
                    }
            EXPECT_LT(worst, 1e-6f) << c.out.width << "x" << c.out.height << " area x " << c.area.x << " planes " << planes;
            EXPECT_EQ(coverageDiffers, 0) << c.out.width << "x" << c.out.height << " area x " << c.area.x;
        }
    }
}

// A plane grown to a larger rectangle keeps its pixels where they lie, moved in its own memory
// or copied into new memory.
TEST(StackKernels, PlanesGrowKeepingTheirPixels)
{
    struct Case {
        _Rect<int> from, to;
        bool reserveFirst;
    };
    const Case cases[] = {
        { { 5, 7, 9, 4 }, { 0, 0, 40, 30 }, true },    // in place, to a wider stride
        { { 5, 7, 9, 4 }, { 0, 0, 40, 30 }, false },   // new memory
        { { -3, 2, 33, 5 }, { -3, 2, 33, 9 }, true },  // taller only
        { { 0, 0, 16, 16 }, { -20, -1, 37, 18 }, true },
    };
    for (const Case& c : cases) {
        render::PlanarImage image;
        if (c.reserveFirst)
            image.reset(c.to, 3);
        image.reset(c.from, 3);
        for (int p = 0; p < 3; ++p)
            for (int y = c.from.y; y < c.from.bottom(); ++y)
                for (int x = c.from.x; x < c.from.right(); ++x)
                    *image.at(p, x, y) = float(p * 10000 + y * 100 + x);
        image.growTo(c.to);
        EXPECT_EQ(image.rect(), c.to);
        for (int p = 0; p < 3; ++p)
            for (int y = c.from.y; y < c.from.bottom(); ++y)
                for (int x = c.from.x; x < c.from.right(); ++x)
                    ASSERT_EQ(*image.at(p, x, y), float(p * 10000 + y * 100 + x)) << p << " " << x << " " << y;
    }
}
