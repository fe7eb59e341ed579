/*
 * Runs colour effects on small synthetic images and checks that the pixels move in the expected
 * direction and by a sensible amount. Helpers at the top build images from a per-pixel function,
 * attach curve data to the curve effect and measure luminance, warmth and magenta cast. The tests
 * then make an effect by its id with a few parameter values, apply it, and compare image
 * statistics or chosen pixels with the input or with another setting of the same effect. Bounds
 * are mostly margins rather than exact results, so they pin down direction and rough strength.
 * Exact or near-exact comparisons are kept for neutral settings, pure gains, curve knots and
 * pixels that an effect must leave alone.
 */
#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "RenderFixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

// Each id listed here must leave the image unchanged at its default parameters. The two black and
// white effects are left out because they convert even at their defaults; the first test checks
// them separately.
const char* const kNewEffects[] = {
    "RAVXExposureEffect",    "RAVXContrastEffect",     "RAVXHighlightsEffect",    "RAVXSaturationEffect",
    "RAVXWhiteBalanceEffect", "RAVXCurveEffect",        "RAVXSplitToningEffect",   "RAVXPhotoFilterEffect",
    "RAVXVignetteEffect",    "RAVXToolGraduatedNaturalDensityEffect", "RAVXSkyEnhancerEffect",
    "RAVXStructureEffect",   "RAVXStructureHDREffect", "RAVXSkinSoftenerEffect",  "RAVXLUTMappingEffect",
    "RAVXRawWhiteBalanceEffect", "RAVXFillColorEffect", "RAVXQuietmarkEffect", "RAVXBiColorEffect", "RAVXAdjustableGraduatedEffect", "RAVXSunLightRaysEffect",
};

// The weights are the Rec. 2020 luminance coefficients for linear values. They add up to 1, so a
// grey pixel's luma is its own channel value: 0.3 in all three channels gives 0.3.
double luma(const PixelRGB<float>& p) { return 0.2627 * p.r + 0.678 * p.g + 0.0593 * p.b; }

// Mean of `measure` over the pixels whose luminance in `base` lies in [lo, hi).
double bandMean(const RGBImageData& out, const RGBImageData& base, double lo, double hi,
                const std::function<double(const PixelRGB<float>&)>& measure)
{
    // The band is chosen by the luminance in `base` while the measure is taken from `out`, so an
    // effect that brightens or darkens pixels can't move them in or out of the band. Both images
    // must have the same size, since they are walked by one index. Passing the input as both
    // arguments gives the reference value for the same pixels.
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < base.pixelCount(); ++i) {
        const double y = luma(base.data()[i]);
        if (y >= lo && y < hi) {
            sum += measure(out.data()[i]);
            ++n;
        }
    }
    // This expectation doesn't end the function, so an empty band is recorded as a failure and the
    // line below returns 0 instead of dividing by zero.
    EXPECT_GT(n, 0);
    return n ? sum / n : 0;
}

// Every pixel of `out` is `gain` × the same pixel of `in`, to float rounding.
bool scaledBy(const RGBImageData& out, const RGBImageData& in, double gain)
{
    // The tolerance has an absolute part for values near zero and a part that grows with the
    // expected value. With a gain of 2 and an input of 0.5 the expected value is 1, and the
    // allowed error is 1e-5 × (1 + 1) = 2e-5.
    for (size_t i = 0; i < in.pixelCount(); ++i) {
        const PixelRGB<float>& o = out.data()[i];
        const PixelRGB<float>& v = in.data()[i];
        for (const auto& [a, b] : { std::pair { o.r, v.r }, std::pair { o.g, v.g }, std::pair { o.b, v.b } })
            if (std::fabs(a - gain * b) > 1e-5 * (1 + gain * std::fabs(b)))
                return false;
    }
    return true;
}

// Zero for any grey, positive when red exceeds blue. The difference isn't divided by brightness,
// so it also grows when a tinted pixel gets lighter.
double warmth(const PixelRGB<float>& p) { return p.r - p.b; }
// Positive when green lies below the average of red and blue, negative for a green cast and zero
// for grey.
double magenta(const PixelRGB<float>& p) { return 0.5 * (p.r + p.b) - p.g; }

// Calls `f` once per pixel, row by row from the top and left to right. Callers that draw random
// numbers inside `f` depend on this order to get the same picture on each run.
std::shared_ptr<RGBImageData> filled(int w, int h, const std::function<PixelRGB<float>(int, int)>& f)
{
    auto img = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->at(x, y) = f(x, y);
    return img;
}

// Builds a curve effect with data attached to the named curves. The data starts with one separate
// number, followed by x, y pairs: seven floats are that number and three points, five are that
// number and two points.
std::shared_ptr<Effect> withCurves(const std::vector<std::pair<std::string, std::vector<float>>>& curves)
{
    auto e = EffectFactory::instance()->makeEffectWithID("RAVXCurveEffect");
    auto p = e->getCurrentParameters();
    // Curves that aren't named keep their current data. A name that matches no parameter is passed
    // over silently, so a misspelt curve name yields an unchanged effect rather than an error
    // here.
    for (auto& q : p)
        for (const auto& [name, data] : curves)
            if (q.name() == name)
                q.setOptionalData(data);
    // The edited parameters are handed back to the effect so that the new curve data takes effect.
    e->setParameters(p);
    return e;
}

} // namespace

TEST(ColourEffects, DefaultsLeaveTheImageAloneAndTheKernelsAgree)
{
    auto image = ravxtest::patternImage(40, 30);
    for (const char* id : kNewEffects)
        expectDefaultsLeaveTheImageAlone(image, id, 7, false);
    // Black and white converts at its defaults: that is what it is for.
    EXPECT_FALSE(make("RAVXBlackWhiteEffect", {})->isIdentity());
    EXPECT_FALSE(make("RAVXBWChannelsEffect", {})->isIdentity());
}

// Runs a table of settings over one pattern image. Each row holds an effect id, the parameters to
// change and a predicate on the result.
TEST(ColourEffects, MainParametersMovePixelsTheRightWay)
{
    auto image = ravxtest::patternImage(64, 48);
    const Stats base = stats(*image);
    const auto& b = *image;
    // Both bands are fixed by the input's luminance: below 0.12 counts as dark, 0.45 up to 2 as
    // bright. Mid-tones between them belong to neither, so a shadow control is judged on shadows
    // alone and a highlight control on highlights alone.
    auto dark = [&](const RGBImageData& o) { return bandMean(o, b, 0, 0.12, luma); };
    auto bright = [&](const RGBImageData& o) { return bandMean(o, b, 0.45, 2, luma); };
    // The predicate receives only the output. The input and its statistics reach it through
    // reference captures, so the cases must not outlive the locals of this test.
    struct Case {
        const char* id;
        Values values;
        std::function<bool(const RGBImageData&)> expectation;
        const char* what;
    };
    // Exposure is checked pixel by pixel because it is a pure gain: 1 gives a factor of 2, −1.5
    // gives 2^−1.5, about 0.354. The other rows compare averages over the image or a band.
    // Conversions to grey are recognised by a chroma close to zero.
    const Case cases[] = {
        { "RAVXExposureEffect", { { "Exposure", 1 } }, [&](const RGBImageData& o) { return scaledBy(o, b, 2.0); }, "2^EV × every pixel" },
        { "RAVXExposureEffect", { { "Exposure", -1.5 } }, [&](const RGBImageData& o) { return scaledBy(o, b, std::exp2(-1.5)); }, "2^EV × every pixel" },
        { "RAVXContrastEffect", { { "Contrast", 60 } }, [&](const RGBImageData& o) { return stats(o).variance > base.variance * 1.2; }, "more contrast" },
        { "RAVXContrastEffect", { { "Contrast", -60 } }, [&](const RGBImageData& o) { return stats(o).variance < base.variance * 0.8; }, "less contrast" },
        { "RAVXHighlightsEffect", { { "Highlights", -100 } }, [&](const RGBImageData& o) { return bright(o) < bright(b) * 0.95; }, "darker highlights" },
        { "RAVXHighlightsEffect", { { "Shadows", 100 } }, [&](const RGBImageData& o) { return dark(o) > dark(b) * 1.1; }, "lifted shadows" },
        { "RAVXHighlightsEffect", { { "Whites", 100 } }, [&](const RGBImageData& o) { return bright(o) > bright(b) * 1.05; }, "brighter whites" },
        { "RAVXHighlightsEffect", { { "Blacks", -100 } }, [&](const RGBImageData& o) { return dark(o) < dark(b) * 0.9; }, "deeper blacks" },
        { "RAVXSaturationEffect", { { "Saturation", 60 } }, [&](const RGBImageData& o) { return stats(o).chroma > base.chroma * 1.3; }, "more saturated" },
        { "RAVXSaturationEffect", { { "Vibrance", 80 } }, [&](const RGBImageData& o) { return stats(o).chroma > base.chroma * 1.1; }, "more vibrant" },
        { "RAVXWhiteBalanceEffect", { { "Temperature", 60 } }, [&](const RGBImageData& o) { return bandMean(o, b, 0, 2, warmth) > bandMean(b, b, 0, 2, warmth) + 0.05; }, "warmer" },
        { "RAVXRawWhiteBalanceEffect", { { "Temperature", 9000 } }, [&](const RGBImageData& o) { return bandMean(o, b, 0, 2, warmth) > bandMean(b, b, 0, 2, warmth) + 0.03; }, "warmer" },
        { "RAVXRawWhiteBalanceEffect", { { "Temperature", 3000 } }, [&](const RGBImageData& o) { return bandMean(o, b, 0, 2, warmth) < bandMean(b, b, 0, 2, warmth) - 0.03; }, "cooler" },
        { "RAVXFillColorEffect", { { "R", 1 }, { "G", 1 }, { "B", 1 }, { "A", 1 } }, [&](const RGBImageData& o) { return stats(o).mean > 0.999 && stats(o).chroma < 1e-6; }, "white" },
        { "RAVXWhiteBalanceEffect", { { "Tint", 60 } }, [&](const RGBImageData& o) { return bandMean(o, b, 0, 2, magenta) > bandMean(b, b, 0, 2, magenta) + 0.03; }, "more magenta" },
        { "RAVXBlackWhiteEffect", {}, [&](const RGBImageData& o) { return stats(o).chroma < 1e-4 && std::fabs(stats(o).mean - base.mean) < 0.01; }, "grey, same brightness" },
        { "RAVXBlackWhiteEffect", { { "Brightness", 60 } }, [&](const RGBImageData& o) { return stats(o).mean > base.mean * 1.2; }, "brighter grey" },
        { "RAVXBWChannelsEffect", {}, [&](const RGBImageData& o) { return stats(o).chroma < 1e-4; }, "grey" },
        { "RAVXSplitToningEffect", { { "HighlightsSaturation", 100 } }, [&](const RGBImageData& o) { return bandMean(o, b, 0.45, 2, warmth) > bandMean(b, b, 0.45, 2, warmth) + 0.03; }, "warm highlights" },
        { "RAVXSplitToningEffect", { { "ShadowsSaturation", 100 } }, [&](const RGBImageData& o) { return bandMean(o, b, 0, 0.12, warmth) < bandMean(b, b, 0, 0.12, warmth) - 0.005; }, "cool shadows" },
        { "RAVXPhotoFilterEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return bandMean(o, b, 0, 2, warmth) > bandMean(b, b, 0, 2, warmth) + 0.03 && std::fabs(stats(o).mean - base.mean) < 0.01 * base.mean + 1e-3; }, "warmer, same luminosity" },
        { "RAVXPhotoFilterEffect", { { "Amount", 100 }, { "PreserveLuminosity", 0 } }, [&](const RGBImageData& o) { return stats(o).mean < base.mean * 0.95; }, "a filter absorbs light" },
        { "RAVXStructureEffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return stats(o).highFrequency > base.highFrequency * 1.2; }, "more local contrast" },
        { "RAVXStructureEffect", { { "Amount", -100 } }, [&](const RGBImageData& o) { return stats(o).highFrequency < base.highFrequency * 0.9; }, "less local contrast" },
        { "RAVXStructureHDREffect", { { "Amount", 100 } }, [&](const RGBImageData& o) { return stats(o).highFrequency > base.highFrequency * 1.2; }, "more local contrast" },
    };
    for (const auto& c : cases) {
        auto out = apply(image, make(c.id, c.values));
        // A missing result ends the test here, because the predicate dereferences it. A predicate
        // that merely fails is recorded with its id and description, and the remaining cases still
        // run.
        ASSERT_TRUE(out);
        EXPECT_TRUE(c.expectation(*out)) << c.id << ": " << c.what;
    }
}

TEST(ColourEffects, CurvesFollowTheirPoints)
{
    auto image = ravxtest::patternImage(64, 48);
    // Mid-tones lifted by the combined curve; the red curve alone moves only red.
    const std::vector<float> lift { 0.5f, 0, 0, 0.5f, 0.7f, 1, 1 };
    auto up = apply(image, withCurves({ { "RGB", lift } }));
    EXPECT_GT(stats(*up).mean, stats(*image).mean * 1.15);
    auto red = apply(image, withCurves({ { "Red", lift } }));
    // The red change is summed with its sign, since a net lift is wanted. The green change is
    // summed as absolute values, so rises and falls can't cancel out and hide a change.
    double dr = 0, dg = 0;
    for (size_t i = 0; i < image->pixelCount(); ++i) {
        dr += red->data()[i].r - image->data()[i].r;
        dg += std::fabs(red->data()[i].g - image->data()[i].g);
    }
    EXPECT_GT(dr / double(image->pixelCount()), 0.03);
    // This bounds the total over all 64 × 48 = 3072 pixels, not the mean, so the average green
    // change must stay below about 3.3e-7.
    EXPECT_LT(dg, 1e-3);
    // The knots are met: an input at the knot's x comes out at its y (perceptual values).
    auto grey = std::make_shared<RGBImageData>(_Size<int> { 4, 4 }, PixelRGB<float> { 0.25f, 0.25f, 0.25f });
    auto knot = apply(grey, withCurves({ { "RGB", lift } }));
    // The image holds linear values, and the square root stands for the perceptual scale. The
    // input 0.25 becomes √0.25 = 0.5, which is the x of the middle knot, so the output's root must
    // be that knot's y, 0.7, or about 0.49 in linear light.
    EXPECT_NEAR(std::sqrt(knot->at(1, 1).g), 0.7f, 2e-3f);
    // A lower power darkens the mid-tones with the same end points.
    auto powered = apply(image, withCurves({ { "RGB", { 0.9f, 0, 0, 1, 1 } } }));
    EXPECT_LT(stats(*powered).mean, stats(*image).mean * 0.9);
    // The default curve stored as data is still the identity, and junk data falls back to it.
    EXPECT_TRUE(withCurves({ { "RGB", { 0.5f, 0, 0, 1, 1 } } })->isIdentity());
    // The data stops after one point, whose x is not a number, so it can't describe a curve. The
    // result is compared by pixels, which shows that no NaN reaches the image's values through the
    // curve.
    auto junk = apply(image, withCurves({ { "RGB", { 0.5f, std::nanf(""), 0.3f } } }));
    EXPECT_LT(ravxtest::maxDifference(*junk, *image), 1e-4f);
}

// Uses an image that is reddish on the left and bluish on the right. Pixels at x = 4 and x = 24
// lie well inside the two halves.
TEST(ColourEffects, BlackAndWhiteChannelsWeighTheirHues)
{
    auto redBlue = filled(32, 8, [](int x, int) { return x < 16 ? PixelRGB<float> { 0.6f, 0.1f, 0.1f } : PixelRGB<float> { 0.1f, 0.1f, 0.6f }; });
    auto plain = apply(redBlue, make("RAVXBWChannelsEffect", {}));
    auto reds = apply(redBlue, make("RAVXBWChannelsEffect", { { "Red", 100 } }));
    auto noReds = apply(redBlue, make("RAVXBWChannelsEffect", { { "Red", -100 } }));
    EXPECT_GT(reds->at(4, 4).g, plain->at(4, 4).g * 1.5);
    EXPECT_LT(noReds->at(4, 4).g, plain->at(4, 4).g * 0.5);
    EXPECT_NEAR(reds->at(24, 4).g, plain->at(24, 4).g, 1e-3f); // blue untouched by the red slider
    // With all sliders at their defaults the conversion is plain luma: 0.2627 × 0.6 + 0.678 × 0.1
    // + 0.0593 × 0.1 ≈ 0.231 for the red half.
    EXPECT_NEAR(plain->at(4, 4).g, luma(redBlue->at(4, 4)), 1e-4f);
}

TEST(ColourEffects, PositionalEffectsFollowTheirGeometry)
{
    // The input is flat, so any difference between two places in an output comes from the effect's
    // geometry and not from picture content. Pixel (40, 30) is at the centre of the 80 × 60 frame.
    auto grey = std::make_shared<RGBImageData>(_Size<int> { 80, 60 }, PixelRGB<float> { 0.3f, 0.3f, 0.3f });
    auto darkVignette = apply(grey, make("RAVXVignetteEffect", { { "Amount", 100 } }));
    EXPECT_LT(darkVignette->at(1, 1).g, 0.2f);
    EXPECT_NEAR(darkVignette->at(40, 30).g, 0.3f, 0.01f);
    auto lightVignette = apply(grey, make("RAVXVignetteEffect", { { "Amount", 100 }, { "DarkMode", 0 } }));
    EXPECT_GT(lightVignette->at(1, 1).g, 0.35f);
    // 1, the darkening value of projects stored before the pop-up's units, darkens still.
    auto storedDark = apply(grey, make("RAVXVignetteEffect", { { "Amount", 100 }, { "DarkMode", 1 } }));
    EXPECT_NEAR(storedDark->at(1, 1).g, darkVignette->at(1, 1).g, 1e-6f);
    // Moving the centre right and up (Offset Y points down) leaves the top-right corner lit and
    // darkens the bottom left.
    auto moved = apply(grey, make("RAVXVignetteEffect", { { "Amount", 100 }, { "Offset X", 100 }, { "Offset Y", -100 } }));
    // Each pixel is compared with the same pixel under the centred vignette, which isolates the
    // effect of the offset from the vignette's own falloff.
    EXPECT_GT(moved->at(78, 1).g, darkVignette->at(78, 1).g + 0.05f);
    EXPECT_LT(moved->at(16, 46).g, darkVignette->at(16, 46).g - 0.02f);

    // The unrotated gradient is sampled one pixel inside the top and bottom edges: the top must
    // fall from 0.3 to below 0.1 while the bottom keeps its value.
    auto top = apply(grey, make("RAVXToolGraduatedNaturalDensityEffect", { { "Top", -100 } }));
    EXPECT_LT(top->at(40, 1).g, 0.1f);
    EXPECT_NEAR(top->at(40, 58).g, 0.3f, 0.01f);
    // The adjustable gradient acts on the top side only.
    auto adjusted = apply(grey, make("RAVXAdjustableGraduatedEffect", { { "Exposure", -100 } }));
    EXPECT_LT(adjusted->at(40, 1).g, 0.1f);
    EXPECT_NEAR(adjusted->at(40, 58).g, 0.3f, 0.01f);
    auto turned = apply(grey, make("RAVXToolGraduatedNaturalDensityEffect", { { "Top", -100 }, { "Rotation", 90 } }));
    EXPECT_NEAR(turned->at(40, 1).g, turned->at(40, 58).g, 0.01f); // the line now runs top to bottom
    // The absolute difference only demands that left and right differ; it doesn't fix which side a
    // rotation of 90 darkens.
    EXPECT_GT(std::fabs(turned->at(1, 30).g - turned->at(78, 30).g), 0.15f);

    // Sun rays light the image most near the sun (upper right here), never darken it.
    auto sun = apply(grey, make("RAVXSunLightRaysEffect", { { "Amount", 100 }, { "X", 80 }, { "Y", 20 } }));
    // The bright sample lies 80 % across and 20 % down the frame: 0.8 × 80 = 64 and 0.2 × 60 = 12,
    // matching the X and Y passed in. The other sample is near the opposite corner.
    EXPECT_GT(sun->at(64, 12).g, sun->at(8, 52).g + 0.05f);
    for (size_t i = 0; i < sun->pixelCount(); ++i)
        ASSERT_GE(sun->data()[i].g, 0.3f - 1e-6f);
    // Sky: a blue upper half gets deeper and more saturated; the grey ground stays.
    auto scene = filled(40, 40, [](int, int y) { return y < 20 ? PixelRGB<float> { 0.25f, 0.4f, 0.8f } : PixelRGB<float> { 0.3f, 0.3f, 0.3f }; });
    auto sky = apply(scene, make("RAVXSkyEnhancerEffect", { { "Amount", 100 } }));
    const auto& s = sky->at(20, 3);
    // 0.55 is the input sky's own blue minus red, 0.8 − 0.25, so the spread must grow by more than
    // a tenth, to above 0.605. The next check asks for lower luminance, so brightening the blue
    // alone wouldn't be enough.
    EXPECT_GT(s.b - s.r, 0.55f * 1.1f);
    EXPECT_LT(luma(s), luma(scene->at(20, 3)));
    EXPECT_NEAR(sky->at(20, 35).g, 0.3f, 1e-4f);
}

TEST(ColourEffects, SkinSoftenerSmoothsSkinTexturesOnly)
{
    // The fixed seed repeats the generator's sequence on each run. The standard leaves the
    // algorithm of `std::normal_distribution` open, so the noise may differ between standard
    // libraries; the bounds below shouldn't be tightened to one platform's numbers.
    std::mt19937 rng(3);
    std::normal_distribution<float> n(0, 0.03f);
    auto skin = filled(64, 48, [&](int, int) {
        // One draw per pixel drives all three channels, scaled roughly like the base colour, so
        // the texture is mostly light and dark variation and the skin hue holds.
        const float l = n(rng);
        return PixelRGB<float> { 0.55f + l, 0.32f + l * 0.6f, 0.22f + l * 0.4f };
    });
    // Continues with the same generator, so the skin image has to be filled first for both
    // pictures to stay the same from run to run.
    auto blue = filled(64, 48, [&](int, int) {
        const float l = n(rng);
        return PixelRGB<float> { 0.1f + l * 0.3f, 0.2f + l * 0.6f, 0.6f + l };
    });
    auto soft = apply(skin, make("RAVXSkinSoftenerEffect", { { "Amount", 100 } }));
    EXPECT_LT(stats(*soft).highFrequency, stats(*skin).highFrequency * 0.6);
    // Smoothing must remove texture without shifting brightness, so the mean has to stay put even
    // as the high frequencies drop by more than 40 %.
    EXPECT_NEAR(stats(*soft).mean, stats(*skin).mean, 0.01);
    auto other = apply(blue, make("RAVXSkinSoftenerEffect", { { "Amount", 100 } }));
    EXPECT_GT(stats(*other).highFrequency, stats(*blue).highFrequency * 0.9);
}

TEST(ColourEffects, QuietmarkDenoisesByStrengthAndPresetTuning)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> n(0, 0.04f);
    // Each channel gets its own draw, so the noise varies in colour as well as in brightness and
    // both kinds of smoothing can be measured. Braced initialisers are evaluated left to right,
    // which fixes which draw goes to which channel.
    auto noisy = filled(64, 48, [&](int, int) { return PixelRGB<float> { 0.4f + n(rng), 0.4f + n(rng), 0.4f + n(rng) }; });
    const Stats base = stats(*noisy);
    auto quiet = apply(noisy, make("RAVXQuietmarkEffect", { { "DullParameter", 80 } }));
    EXPECT_LT(stats(*quiet).highFrequency, base.highFrequency * 0.6);
    EXPECT_LT(stats(*quiet).chroma, base.chroma * 0.7);
    // A preset's tuning for the denoiser wins over the strength: no colour smoothing here.
    const EffectNamedPoints tuning { { "RAVXDenoiseEffect", { { "Color", 0 }, { "Luminance", 80 } } } };
    auto tuned = apply(noisy, make("RAVXQuietmarkEffect", { { "DullParameter", 80 } }, tuning));
    // The strength is the same in both runs, so the extra chroma can only come from the tuning's
    // Color value of 0, which leaves colour noise in place.
    EXPECT_GT(stats(*tuned).chroma, stats(*quiet).chroma * 1.2);
    EXPECT_TRUE(make("RAVXQuietmarkEffect", {})->isIdentity());
}

TEST(ColourEffects, BiColorTintsTopAndBottomWithTheirColours)
{
    auto grey = std::make_shared<RGBImageData>(_Size<int> { 40, 60 }, PixelRGB<float> { 0.3f, 0.3f, 0.3f });
    // Blue over the top, amber over the bottom (the default colours), full amount.
    auto both = apply(grey, make("RAVXBiColorEffect", { { "Amount", 100 }, { "TopColorEnabled", 10 }, { "BottomColorEnabled", 1 } }));
    // The input has equal channels, so a gap between blue and red within one pixel is the tint
    // itself. The two enable values, 10 and 1, both count as on.
    EXPECT_GT(both->at(20, 2).b, both->at(20, 2).r + 0.1f);
    EXPECT_GT(both->at(20, 57).r, both->at(20, 57).b + 0.1f);
    // Only the top enabled: the bottom stays grey; turned by 90° the sides are left and right.
    auto top = apply(grey, make("RAVXBiColorEffect", { { "Amount", 100 }, { "TopColorEnabled", 10 } }));
    EXPECT_NEAR(top->at(20, 57).r, 0.3f, 1e-3f);
    EXPECT_NEAR(top->at(20, 57).b, 0.3f, 1e-3f);
    auto turned = apply(grey, make("RAVXBiColorEffect", { { "Amount", 100 }, { "TopColorEnabled", 10 }, { "Rotation", 90 }, { "Blend", 10 } }));
    // After the quarter turn the tint must not vary from top to bottom, only from left to right.
    // The check below uses the absolute difference and so leaves open which side is coloured.
    EXPECT_NEAR(turned->at(20, 2).b, turned->at(20, 57).b, 1e-3f);
    EXPECT_GT(std::fabs(turned->at(1, 30).b - turned->at(38, 30).b), 0.1f);
    // An enable value below 1 counts as off, as the panel's check box reads it.
    EXPECT_TRUE(make("RAVXBiColorEffect", { { "TopColorEnabled", 0.5f } })->isIdentity());
}

// Covers effects whose result depends on neighbouring pixels or on the position in the picture.
// Such effects can leave visible seams if a tile is worked out from its own pixels or coordinates
// alone.
TEST(ColourEffects, SpatialEffectsDoNotShowTheTiles)
{
    auto image = ravxtest::patternImage(90, 70);
    const std::pair<const char*, Values> cases[] = {
        { "RAVXStructureEffect", { { "Amount", 80 } } },
        { "RAVXStructureHDREffect", { { "Amount", 80 } } },
        { "RAVXSkinSoftenerEffect", { { "Amount", 100 } } },
        { "RAVXVignetteEffect", { { "Amount", 80 }, { "Offset X", 30 } } },
        { "RAVXToolGraduatedNaturalDensityEffect", { { "Top", -60 }, { "Rotation", 30 } } },
        { "RAVXBiColorEffect", { { "TopColorEnabled", 1 }, { "BottomColorEnabled", 1 } } },
        { "RAVXSunLightRaysEffect", { { "Amount", 80 } } },
        { "RAVXQuietmarkEffect", { { "DullParameter", 60 } } },
    };
    for (const auto& [id, values] : cases)
        expectTilesDoNotShow(image, id, values);
}

TEST(ColourEffects, SkinSoftenerFollowsThePickedColours)
{
    // Skin-toned texture on the left, blue texture on the right.
    std::mt19937 rng(11);
    std::normal_distribution<float> n(0, 0.03f);
    auto image = filled(64, 48, [&](int x, int) {
        const float l = n(rng);
        return x < 32 ? PixelRGB<float> { 0.55f + l, 0.32f + l * 0.6f, 0.22f + l * 0.4f }
                      : PixelRGB<float> { 0.1f + l * 0.3f, 0.2f + l * 0.6f, 0.6f + l };
    });
    // Cuts out 28 columns of one half: 2 to 29 on the left, 34 to 61 on the right. The colour
    // border at x = 32 stays at least two pixels away, so its strong edge doesn't count as texture
    // in either half.
    auto half = [](const RGBImageData& img, bool left) {
        RGBImageData part(_Size<int> { 28, 48 });
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 28; ++x)
                part.at(x, y) = img.at(left ? x + 2 : x + 34, y);
        return stats(part).highFrequency;
    };
    auto soften = [&](const EffectNamedPoints& samples) { return apply(image, make("RAVXSkinSoftenerEffect", { { "Amount", 100 } }, samples)); };
    // Builds one named point. Coordinates are pixels of the 64 × 48 image, so (16, 24) picks the
    // middle of the skin half and (48, 24) the middle of the blue half.
    auto point = [](const char* kind, float x, float y) { return std::pair<std::string, std::map<std::string, float>> { kind, { { "X", x }, { "Y", y } } }; };

    // A picked blue makes blue the skin: the right side softens, the left no longer does.
    auto blue = soften({ point("included_color", 48, 24) });
    EXPECT_LT(half(*blue, false), half(*image, false) * 0.6);
    EXPECT_GT(half(*blue, true), half(*image, true) * 0.9);
    // Two included colours soften both; excluding the skin tone again takes the left out.
    auto both = soften({ point("included_color", 48, 24), point("included_color", 16, 24) });
    EXPECT_LT(half(*both, true), half(*image, true) * 0.6);
    EXPECT_LT(half(*both, false), half(*image, false) * 0.6);
    // The skin colour is both included and excluded here, and the exclusion must win: the left
    // keeps its texture while the blue half still softens.
    auto excluded = soften({ point("included_color", 48, 24), point("included_color", 16, 24), point("excluded_color", 16, 24) });
    EXPECT_GT(half(*excluded, true), half(*image, true) * 0.9);
    EXPECT_LT(half(*excluded, false), half(*image, false) * 0.6);
    // Points off the canvas, other kinds and missing coordinates name no colour: the built-in model decides.
    auto builtIn = soften({});
    // x = 64 is the first column past the right edge, as the last one is 63, so this tests the
    // boundary itself. The fourth case lacks Y, and the last has a NaN for X, which a plain range
    // test has to reject too.
    for (const EffectNamedPoints& junk : { EffectNamedPoints { point("included_color", -5, 24) }, EffectNamedPoints { point("included_color", 64, 10) },
                                           EffectNamedPoints { point("other", 48, 24) }, EffectNamedPoints { { "included_color", { { "X", 48 } } } },
                                           EffectNamedPoints { point("included_color", std::nanf(""), 3) } })
        EXPECT_LT(ravxtest::maxDifference(*soften(junk), *builtIn), 1e-6f);
}

// Following the picture's aspect (Roundness −100), the vignette reaches the middle of every side
// alike, on a wide picture too; made round, it reaches the near sides (top, bottom) less.
TEST(ColourEffects, TheVignetteFollowsBothSidesOfAWidePicture)
{
    const int w = 160, h = 80;
    auto grey = std::make_shared<RGBImageData>(_Size<int> { w, h }, PixelRGB<float> { 0.3f, 0.3f, 0.3f });
    // Negative roundness stretches the vignette to the frame's 2:1 shape; positive roundness draws
    // it towards a circle, whose edge is nearer to the left and right sides' distance than to the
    // top's.
    const struct {
        float roundness;
        bool sidesAlike;
    } cases[] = { { -100, true }, { 100, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roundness);
        auto out = apply(grey, make("RAVXVignetteEffect", { { "Amount", 100 }, { "Roundness", c.roundness } }));
        // Samples the middle of each side. With even sizes the true middle falls between two
        // pixels, so w / 2 and h / 2 are half a pixel off it, which the tolerances below absorb.
        const float top = out->at(w / 2, 0).g, bottom = out->at(w / 2, h - 1).g;
        const float left = out->at(0, h / 2).g, right = out->at(w - 1, h / 2).g;
        EXPECT_NEAR(top, bottom, 2e-3f);
        EXPECT_NEAR(left, right, 2e-3f);
        EXPECT_LT(left, 0.25f) << "the sides darken";
        if (c.sidesAlike)
            EXPECT_NEAR(top, left, 0.01f) << "the top's middle is as far out as the left's";
        else
            EXPECT_GT(top, left + 0.03f) << "a circle reaches the near sides less";
    }
}

// Vibrance raises the chroma of a muted colour by more than that of a saturated one, in the
// vibrance control and in the develop effect's.
TEST(ColourEffects, VibranceRaisesMutedColoursMoreThanSaturatedOnes)
{
    // By the chroma measure below, the muted colour has (0.50 − 0.40) / 0.50 = 0.2 and the vivid
    // one (0.80 − 0.10) / 0.80 = 0.875.
    const PixelRGB<float> muted { 0.50f, 0.45f, 0.40f }, vivid { 0.80f, 0.20f, 0.10f };
    auto swatches = filled(16, 8, [&](int x, int) { return x < 8 ? muted : vivid; });
    // Dividing by the largest channel makes the measure independent of brightness, so an effect
    // that only scales a pixel shows no gain. The largest channel must be above zero.
    const auto chroma = [](const PixelRGB<float>& p) {
        const float mx = std::max({ p.r, p.g, p.b }), mn = std::min({ p.r, p.g, p.b });
        return (mx - mn) / mx;
    };
    for (const char* id : { "RAVXSaturationEffect", "RAVXDevelopCommonEffectID" }) {
        SCOPED_TRACE(id);
        auto out = apply(swatches, make(id, { { "Vibrance", 60 } }));
        // Gains are ratios of chroma after to chroma before, read from the middle of each swatch.
        // The muted swatch must gain over 5 %, and its gain must lead by more than 0.1: 1.30
        // against 1.15 would pass, 1.30 against 1.25 would not.
        const double mutedGain = chroma(out->at(4, 4)) / chroma(muted);
        const double vividGain = chroma(out->at(12, 4)) / chroma(vivid);
        EXPECT_GT(mutedGain, 1.05);
        EXPECT_GT(mutedGain, vividGain + 0.1);
    }
}
