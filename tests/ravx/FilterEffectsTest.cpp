// The further filters of the catalogue: tone looks, colour tools, haze and grain.
#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "RenderFixtures.h"

#include <cmath>
#include <functional>
#include <tuple>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

// Ids swept by the defaults test below, where each filter given no values has to leave the picture
// unchanged. RAVXRemoveColorCastEffect stays out of the list because it corrects at its default,
// so the sweep would fail on it.
const char* const kFilters[] = {
    "RAVXHSLEffect",      "RAVXDehazeEffect",    "RAVXColorBalanceEffect", "RAVXChannelMixerEffect",
    "RAVXGlowEffect",     "RAVXFilmGrainEffect", "RAVXMatteLookEffect",    "RAVXFogEffect",
    "RAVXHighKeyEffect",  "RAVXLowKeyEffect",
};

// The weights add up to 1, so the luma of a grey pixel is its own value.
double luma(const PixelRGB<float>& p) { return 0.2627 * p.r + 0.678 * p.g + 0.0593 * p.b; }
// Largest channel minus smallest, 0 for a grey. It is not divided by brightness, so darkening a
// colour lowers it too, which is why the desaturation check below looks at luma as well.
double chroma(const PixelRGB<float>& p) { return std::max({ p.r, p.g, p.b }) - std::min({ p.r, p.g, p.b }); }

std::shared_ptr<RGBImageData> filled(int w, int h, const std::function<PixelRGB<float>(int, int)>& f)
{
    auto img = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->at(x, y) = f(x, y);
    return img;
}

// Four swatches side by side, 16 pixels each: red, blue, grey, dark green.
const PixelRGB<float> kSwatches[] = { { 0.6f, 0.08f, 0.06f }, { 0.05f, 0.1f, 0.6f }, { 0.3f, 0.3f, 0.3f }, { 0.02f, 0.08f, 0.03f } };
// The width is tied to the table: 64 columns divided by 16 give indices 0 to 3. A wider picture
// needs a further swatch for each 16 columns, or the lookup would read past the end.
std::shared_ptr<RGBImageData> swatches()
{
    return filled(64, 8, [](int x, int) { return kSwatches[x / 16]; });
}
// Samples the middle of swatch i, at columns 8, 24, 40 and 56 of row 4, as far as possible from
// the neighbouring swatches.
PixelRGB<float> swatch(const RGBImageData& img, int i) { return img.at(i * 16 + 8, 4); }

// Sums in double, so that small differences between means survive. The image must hold at least
// one pixel, since the sum is divided by the count.
double meanOf(const RGBImageData& img, const std::function<double(const PixelRGB<float>&)>& f)
{
    double s = 0;
    for (size_t i = 0; i < img.pixelCount(); ++i)
        s += f(img.data()[i]);
    return s / double(img.pixelCount());
}

} // namespace

TEST(FilterEffects, DefaultsLeaveTheImageAlone)
{
    auto image = ravxtest::patternImage(40, 30);
    for (const char* id : kFilters)
        expectDefaultsLeaveTheImageAlone(image, id, 9, true);
    // The luminosity switch of the colour balance alone changes nothing.
    EXPECT_TRUE(make("RAVXColorBalanceEffect", { { "PreserveLuminosity", 0 } })->isIdentity());
}

TEST(FilterEffects, HSLMovesOnlyTheChosenHues)
{
    auto image = swatches();
    // Each call starts again from the untouched swatches, so settings are tested one at a time and
    // do not add up.
    auto out = [&](const Values& v) { return apply(image, make("RAVXHSLEffect", v)); };
    auto moreRed = out({ { "RedSaturation", 100 } });
    EXPECT_GT(chroma(swatch(*moreRed, 0)), chroma(swatch(*image, 0)) * 1.05);
    auto lessRed = out({ { "RedSaturation", -100 } });
    // The red swatch's chroma is 0.6 - 0.06 = 0.54, so less than 0.027 may remain. Turning the
    // swatch black would pass this too, hence the next check: its luma of about 0.215 has to
    // survive within 0.03.
    EXPECT_LT(chroma(swatch(*lessRed, 0)), chroma(swatch(*image, 0)) * 0.05);
    EXPECT_NEAR(luma(swatch(*lessRed, 0)), luma(swatch(*image, 0)), 0.03);
    // Red turned towards yellow gains green; blue and grey are untouched.
    auto turned = out({ { "RedHue", 100 } });
    EXPECT_GT(swatch(*turned, 0).g, swatch(*image, 0).g + 0.03f);
    auto darkerBlue = out({ { "BlueLuminance", -100 } });
    EXPECT_LT(luma(swatch(*darkerBlue, 1)), luma(swatch(*image, 1)) * 0.6);
    // Grey has no hue, so a setting for one hue must not shift it, whether it changes saturation,
    // hue or luminance.
    for (const auto* img : { moreRed.get(), turned.get(), darkerBlue.get() }) {
        EXPECT_NEAR(swatch(*img, 2).r, swatch(*image, 2).r, 1e-4f);
        EXPECT_NEAR(swatch(*img, 2).b, swatch(*image, 2).b, 1e-4f);
    }
    // The coloured swatches must not leak into each other either: a red setting leaves blue alone,
    // and a blue setting leaves red alone.
    EXPECT_NEAR(swatch(*moreRed, 1).b, swatch(*image, 1).b, 1e-4f);
    EXPECT_NEAR(swatch(*darkerBlue, 0).r, swatch(*image, 0).r, 1e-4f);
}

TEST(FilterEffects, MainParametersMovePixelsTheRightWay)
{
    auto image = ravxtest::patternImage(64, 48);
    const Stats base = stats(*image);
    // Mean of each pixel's smallest channel. It rises when blacks are lifted or a veil is laid
    // over the picture.
    auto low = [&](const RGBImageData& o) { return meanOf(o, [](const PixelRGB<float>& p) { return std::min({ p.r, p.g, p.b }); }); };
    // Signed, so one measure serves both ways: up for the shift to red, down for the shift to
    // blue.
    auto warmth = [](const PixelRGB<float>& p) { return double(p.r - p.b); };
    struct Case {
        const char* id;
        Values values;
        // Receives the output alone. The source picture and its statistics come in by reference
        // capture, so they have to outlive the table.
        std::function<bool(const RGBImageData&)> expectation;
        const char* what;
    };
    // RedFromBlue at 100 is expected to add all of blue to red: a pixel with r 0.3 and b 0.2
    // should come out with red near 0.5. The mean of r + b, less a margin of 0.001, is the floor.
    // Several rows join two conditions so that the wrong effect cannot pass: grain must raise fine
    // detail and still hold the mean within 0.01.
    const Case cases[] = {
        { "RAVXColorBalanceEffect", { { "MidtonesCyanRed", 100 } }, [&](const RGBImageData& o) { return meanOf(o, warmth) > meanOf(*image, warmth) + 0.03 && std::fabs(stats(o).mean - base.mean) < 0.005; }, "warmer, same luminance" },
        { "RAVXColorBalanceEffect", { { "HighlightsYellowBlue", 100 } }, [&](const RGBImageData& o) { return meanOf(o, warmth) < meanOf(*image, warmth) - 0.02; }, "bluer highlights" },
        { "RAVXChannelMixerEffect", { { "RedFromBlue", 100 } }, [&](const RGBImageData& o) { return meanOf(o, [](const PixelRGB<float>& p) { return double(p.r); }) > meanOf(*image, [](const PixelRGB<float>& p) { return double(p.r + p.b) - 0.001; }); }, "red gains blue" },
        { "RAVXChannelMixerEffect", { { "Monochrome", 1 } }, [&](const RGBImageData& o) { return stats(o).chroma < 1e-5; }, "grey" },
        { "RAVXGlowEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return stats(o).mean > base.mean * 1.05; }, "brighter" },
        { "RAVXFilmGrainEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return stats(o).highFrequency > base.highFrequency * 1.2 && std::fabs(stats(o).mean - base.mean) < 0.01; }, "grainy, same brightness" },
        { "RAVXMatteLookEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return low(o) > low(*image) + 0.02 && stats(o).variance < base.variance; }, "lifted blacks, flatter" },
        { "RAVXFogEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return stats(o).variance < base.variance * 0.5 && stats(o).highFrequency < base.highFrequency * 0.5 && low(o) > low(*image) + 0.05; }, "veiled" },
        { "RAVXHighKeyEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return stats(o).mean > base.mean * 1.2; }, "brighter" },
        { "RAVXLowKeyEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return stats(o).mean < base.mean * 0.8; }, "darker" },
        { "RAVXHighKeyEffect", { { "Amount", 50 }, { "Saturation", -100 } }, [&](const RGBImageData& o) { return stats(o).chroma < 1e-4; }, "pastel to grey" },
    };
    for (const auto& c : cases) {
        auto out = apply(image, make(c.id, c.values));
        ASSERT_TRUE(out);
        EXPECT_TRUE(c.expectation(*out)) << c.id << ": " << c.what;
    }
    // Glow spills light from a bright spot into the dark around it, and not far.
    auto spot = filled(96, 96, [](int x, int y) { const bool in = std::abs(x - 48) < 4 && std::abs(y - 48) < 4; return PixelRGB<float> { in ? 1.0f : 0.02f, in ? 1.0f : 0.02f, in ? 1.0f : 0.02f }; });
    // The lit square covers columns and rows 45 to 51. Column 56 is five past its edge and must
    // rise from 0.02 to above 0.03, while (4, 4), 41 columns and rows away, must keep its 0.02.
    auto glow = apply(spot, make("RAVXGlowEffect", { { "Amount", 100 }, { "Radius", 100 } }));
    EXPECT_GT(glow->at(56, 48).g, 0.03f);
    EXPECT_NEAR(glow->at(4, 4).g, 0.02f, 1e-4f);
    // The tone looks keep black black and white white.
    auto ends = filled(8, 2, [](int x, int) { return x < 4 ? PixelRGB<float> { 0, 0, 0 } : PixelRGB<float> { 1, 1, 1 }; });
    // Column 1 lies in the black half and column 6 in the white one. The table above asks both
    // looks to move the mean by a fifth; here they must do so without shifting the end points.
    for (const char* id : { "RAVXHighKeyEffect", "RAVXLowKeyEffect" }) {
        auto o = apply(ends, make(id, { { "Amount", 100 } }));
        EXPECT_NEAR(o->at(1, 1).g, 0.0f, 1e-4f) << id;
        EXPECT_NEAR(o->at(6, 1).g, 1.0f, 1e-3f) << id;
    }
}

TEST(FilterEffects, DehazeAndColourCastWorkFromTheWholeImage)
{
    // A scene under a bluish-white veil: dehaze restores contrast and takes the veil's floor out.
    auto scene = ravxtest::patternImage(64, 48);
    // Halving the scene leaves a quarter of its variance, and the offsets lift black to (0.45,
    // 0.47, 0.5), with blue raised the most.
    auto hazy = filled(64, 48, [&](int x, int y) {
        const auto& p = scene->at(x, y);
        return PixelRGB<float> { 0.5f * p.r + 0.45f, 0.5f * p.g + 0.47f, 0.5f * p.b + 0.5f };
    });
    auto low = [](const RGBImageData& o) { return meanOf(o, [](const PixelRGB<float>& p) { return std::min({ p.r, p.g, p.b }); }); };
    auto clear = apply(hazy, make("RAVXDehazeEffect", { { "Amount", 100 } }));
    EXPECT_GT(stats(*clear).variance, stats(*hazy).variance * 1.5);
    EXPECT_LT(low(*clear), low(*hazy) - 0.1);
    // A negative Amount runs the filter the other way and adds haze, so this starts from the clear
    // scene.
    auto hazier = apply(scene, make("RAVXDehazeEffect", { { "Amount", -100 } }));
    EXPECT_LT(stats(*hazier).variance, stats(*scene).variance * 0.5);

    // Remove colour cast corrects at its default: a warm cast over greys is taken out,
    // and an image with no cast stays as it is.
    EXPECT_FALSE(make("RAVXRemoveColorCastEffect", {})->isIdentity());
    EXPECT_TRUE(make("RAVXRemoveColorCastEffect", { { "Amount", 0 } })->isIdentity());
    auto greys = filled(48, 8, [](int x, int) { const float v = 0.1f + 0.02f * float(x); return PixelRGB<float> { v, v, v }; });
    // A grey of 0.4 becomes (0.5, 0.4, 0.28), a chroma of 0.22 where there was none. The cast is
    // one fixed gain per channel.
    auto warm = filled(48, 8, [&](int x, int y) { const auto& p = greys->at(x, y); return PixelRGB<float> { p.r * 1.25f, p.g, p.b * 0.7f }; });
    auto fixedWarm = apply(warm, make("RAVXRemoveColorCastEffect", {}));
    EXPECT_LT(stats(*fixedWarm).chroma, stats(*warm).chroma * 0.1);
    EXPECT_NEAR(stats(*fixedWarm).mean, stats(*warm).mean, stats(*warm).mean * 0.02);
    // Half strength has to land in between: more than twice the colour that the full correction
    // leaves, but less than 0.8 of the cast's. A filter that took Amount as a mere switch would
    // fail one of the two.
    auto half = apply(warm, make("RAVXRemoveColorCastEffect", { { "Amount", 50 } }));
    EXPECT_GT(stats(*half).chroma, stats(*fixedWarm).chroma * 2);
    EXPECT_LT(stats(*half).chroma, stats(*warm).chroma * 0.8);
    EXPECT_LT(ravxtest::maxDifference(*apply(greys, make("RAVXRemoveColorCastEffect", {})), *greys), 1e-4f);
}

TEST(FilterEffects, FilmGrainIsTheSameInEveryRenderAndFollowsItsSeed)
{
    // A flat picture, so whatever varies in the output is the grain itself.
    auto grey = std::make_shared<RGBImageData>(_Size<int> { 64, 48 }, PixelRGB<float> { 0.2f, 0.2f, 0.2f });
    auto a = apply(grey, make("RAVXFilmGrainEffect", { { "Amount", 80 } }));
    auto b = apply(grey, make("RAVXFilmGrainEffect", { { "Amount", 80 } }));
    // Exactly 0, not nearly: grain drawn from a running random state would differ between the two
    // renders.
    EXPECT_EQ(ravxtest::maxDifference(*a, *b), 0.0f);
    EXPECT_GT(ravxtest::maxDifference(*a, *grey), 0.01f);
    auto other = apply(grey, make("RAVXFilmGrainEffect", { { "Amount", 80 }, { "Seed", 7 } }));
    EXPECT_GT(ravxtest::maxDifference(*a, *other), 0.01f);
    // Grain stays neutral: it changes brightness, not colour.
    EXPECT_LT(stats(*a).chroma, 1e-5);
}

TEST(FilterEffects, SpatialFiltersDoNotShowTheTiles)
{
    auto image = ravxtest::patternImage(90, 70);
    // Filters whose result depends on more than the pixel's own value: the tests above show glow
    // reaching its neighbours, fog smoothing fine detail and grain varying over a flat picture.
    // Such filters show seams if a tile is rendered without regard to its surroundings or its
    // place in the picture.
    const std::pair<const char*, Values> cases[] = {
        { "RAVXGlowEffect", { { "Amount", 80 } } },
        { "RAVXFogEffect", { { "Amount", 80 } } },
        { "RAVXFilmGrainEffect", { { "Amount", 80 } } },
        { "RAVXDehazeEffect", { { "Amount", 80 } } },
    };
    for (const auto& [id, values] : cases)
        expectTilesDoNotShow(image, id, values);
}
