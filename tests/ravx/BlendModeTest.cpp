/*
 * Checks layer blending by rendering small documents and comparing the pixels with formulas worked
 * out here in double precision. A table pairs each mode number with its formula; the main test
 * sets that number on the upper layer, renders, and mixes the formula's result with the base by
 * opacity and mask to get the expected colour. Two further tests cover mode numbers outside the
 * table, and a mask that is all zero or removed.
 */
#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "ravx/processor/ImageProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace ravx;

namespace {

// Reference formulas of the compositing standard, written out per pixel.
struct Rgb {
    double r, g, b;
};
// The weights add up to 1, so adding d to every channel raises the luminosity by exactly d; setLum
// depends on this.
double lum(Rgb c) { return 0.2627 * c.r + 0.6780 * c.g + 0.0593 * c.b; }
// Brings channels back into 0…1 by pulling all three toward the luminosity l by one common factor,
// which keeps l as it was.
Rgb clipColor(Rgb c)
{
    const double l = lum(c), n = std::min({ c.r, c.g, c.b }), x = std::max({ c.r, c.g, c.b });
    // Handles the low side only: the smallest channel n lands on 0, and the others move in
    // proportion.
    auto f = [&](double v) {
        if (n < 0)
            v = l + (v - l) * l / (l - n);
        return v;
    };
    c = { f(c.r), f(c.g), f(c.b) };
    // The maximum is measured again because the low-side step may already have pulled it inward.
    const double x2 = std::max({ c.r, c.g, c.b });
    if (x2 > 1 && x > 1)
        c = { l + (c.r - l) * (1 - l) / (x2 - l), l + (c.g - l) * (1 - l) / (x2 - l), l + (c.b - l) * (1 - l) / (x2 - l) };
    return c;
}
// For red {1, 0, 0} and l = 0.5, d is 0.2373, giving {1.2373, 0.2373, 0.2373}; clipColor then
// yields about {1, 0.322, 0.322}, whose luminosity is still 0.5.
Rgb setLum(Rgb c, double l)
{
    const double d = l - lum(c);
    return clipColor({ c.r + d, c.g + d, c.b + d });
}
double sat(Rgb c) { return std::max({ c.r, c.g, c.b }) - std::min({ c.r, c.g, c.b }); }
// Stretches the channels so that the smallest becomes 0 and the largest s: {0.2, 0.5, 0.8} with s
// = 0.3 gives {0, 0.15, 0.3}. A grey has no spread to divide by and becomes black; setLum then
// restores its brightness.
Rgb setSat(Rgb c, double s)
{
    const double mx = std::max({ c.r, c.g, c.b }), mn = std::min({ c.r, c.g, c.b });
    auto f = [&](double v) { return mx > mn ? (v - mn) * s / (mx - mn) : 0.0; };
    return { f(c.r), f(c.g), f(c.b) };
}

double softLight(double b, double s)
{
    // The two branches meet at b = 0.25, where both give 0.5.
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return s <= 0.5 ? b - (1 - 2 * s) * b * (1 - b) : b + (2 * s - 1) * (d - b);
}
double hardLight(double b, double s) { return s <= 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s); }
double colorBurn(double b, double s)
{
    // This test comes before the one on s, so b = 1 with s = 0 gives 1. Together they also keep
    // the division below away from s = 0.
    if (b >= 1)
        return 1;
    if (s <= 0)
        return 0;
    // The cap stops the result from going negative: b = 0.2 and s = 0.4 give a quotient of 2, cut
    // to 1, hence 0.
    return 1 - std::min(1.0, (1 - b) / s);
}

struct ModeCase {
    int number;
    const char* name;
    // Takes the base colour first and the top colour second; the order matters for modes such as
    // ColorBurn and Subtract.
    std::function<Rgb(Rgb, Rgb)> formula;
};

Rgb perChannel(Rgb b, Rgb s, double (*f)(double, double)) { return { f(b.r, s.r), f(b.g, s.g), f(b.b, s.b) }; }

// Overlay is hard light with its arguments swapped. Hue sets saturation before luminosity, since
// stretching the channels changes the luminosity.
const ModeCase kModes[] = {
    { 0, "Normal", [](Rgb, Rgb s) { return s; } },
    { 1, "Multiply", [](Rgb b, Rgb s) { return perChannel(b, s, [](double x, double y) { return x * y; }); } },
    { 2, "ColorBurn", [](Rgb b, Rgb s) { return perChannel(b, s, colorBurn); } },
    { 3, "Screen", [](Rgb b, Rgb s) { return perChannel(b, s, [](double x, double y) { return x + y - x * y; }); } },
    { 4, "Overlay", [](Rgb b, Rgb s) { return perChannel(b, s, [](double x, double y) { return hardLight(y, x); }); } },
    { 5, "SoftLight", [](Rgb b, Rgb s) { return perChannel(b, s, softLight); } },
    { 6, "Darken", [](Rgb b, Rgb s) { return perChannel(b, s, [](double x, double y) { return std::min(x, y); }); } },
    { 7, "HardLight", [](Rgb b, Rgb s) { return perChannel(b, s, hardLight); } },
    { 8, "Lighten", [](Rgb b, Rgb s) { return perChannel(b, s, [](double x, double y) { return std::max(x, y); }); } },
    { 9, "Difference", [](Rgb b, Rgb s) { return perChannel(b, s, [](double x, double y) { return std::fabs(x - y); }); } },
    { 10, "Subtract", [](Rgb b, Rgb s) { return perChannel(b, s, [](double x, double y) { return std::max(0.0, x - y); }); } },
    { 11, "Luminosity", [](Rgb b, Rgb s) { return setLum(b, lum(s)); } },
    { 12, "Hue", [](Rgb b, Rgb s) { return setLum(setSat(s, sat(b)), lum(b)); } },
    { 13, "Color", [](Rgb b, Rgb s) { return setLum(s, lum(b)); } },
};

} // namespace

// A base image and a top image layer with a mask and 80 % opacity: every pixel of the
// render is base + (B(base, top) − base) × opacity × mask, B the mode's formula.
TEST(BlendModes, TwoLayerDocumentWithMaskMatchesReferenceFormulas)
{
    const int w = 24, h = 16;
    auto base = std::make_shared<RGBImageData>(_Size<int> { w, h });
    auto top = std::make_shared<RGBImageData>(_Size<int> { w, h });
    MaskImage mask(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Values cover 0, ½, 1 and everything between, and differ per channel.
            base->at(x, y) = { float(x) / float(w - 1), float((x * 7 + y * 3) % 11) / 10.0f, float(y) / float(h - 1) };
            top->at(x, y) = { float(y) / float(h - 1), float(x % 5) / 4.0f, float((x + 2 * y) % 9) / 8.0f };
            // The mask cycles through 0, ¼, ½, ¾ and 1, so fully hidden and fully open pixels are
            // both compared.
            mask.at(x, y) = float((x + y) % 5) / 4.0f;
        }
    // Each mode gets a new processor and new layers; only the pixel data and the mask are shared.
    for (const auto& mode : kModes) {
        ImageProcessor processor;
        processor.addLayer(std::make_shared<ImageLayer>(base));
        auto upper = std::make_shared<ImageLayer>(top);
        upper->setBlendMode(mode.number);
        upper->setOpacity(0.8f);
        upper->setMask(mask);
        processor.addLayer(upper);
        auto result = ravxtest::render(processor);
        ASSERT_TRUE(result) << mode.name;
        double worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto& b = base->at(x, y);
                const auto& s = top->at(x, y);
                const Rgb B = mode.formula({ b.r, b.g, b.b }, { s.r, s.g, s.b });
                // A mask value of 0.5 gives k = 0.4, so the pixel moves 40 % of the way from the
                // base to the blended colour.
                const double k = 0.8 * mask.at(x, y);
                const Rgb e { b.r + (B.r - b.r) * k, b.g + (B.g - b.g) * k, b.b + (B.b - b.b) * k };
                const auto& got = result->at(x, y);
                worst = std::max({ worst, std::fabs(got.r - e.r), std::fabs(got.g - e.g), std::fabs(got.b - e.b) });
            }
        // Keeping the largest error gives one failure per mode instead of one per pixel, and the
        // loop goes on to the next mode.
        EXPECT_LT(worst, 2e-5) << mode.name << " (" << mode.number << ")";
    }
}

// 14 and -1 lie just beyond the ends of the table, 0…13. Screen is set first so that a fallback to
// mode 0 would show.
TEST(BlendModes, NumbersOutsideTheTableLeaveTheModeUnchanged)
{
    AdjustmentLayer layer;
    layer.setBlendMode(BlendModeScreen);
    layer.setBlendMode(14);
    layer.setBlendMode(-1);
    EXPECT_EQ(layer.blendMode(), BlendModeScreen);
}

// An all-zero mask hides its layer; a painted one limits the layer to its paint.
TEST(BlendModes, EmptyMaskHidesTheLayer)
{
    auto base = ravxtest::patternImage(16, 8);
    auto top = std::make_shared<RGBImageData>(_Size<int> { 16, 8 }, PixelRGB<float> { 1, 0, 0 });
    ImageProcessor alone;
    alone.addLayer(std::make_shared<ImageLayer>(base));
    // The base is rendered alone for comparison, so both pictures pass through the same
    // processing.
    const auto plain = ravxtest::render(alone);
    ImageProcessor processor;
    processor.addLayer(std::make_shared<ImageLayer>(base));
    auto upper = std::make_shared<ImageLayer>(top);
    upper->createMaskWithSize({ 16, 8 }, 0.0f);
    processor.addLayer(upper);
    const auto hidden = ravxtest::render(processor);
    ASSERT_TRUE(plain && hidden);
    EXPECT_LT(ravxtest::maxDifference(*plain, *hidden), 1e-5f);
    // The top layer is uniformly red, so once unmasked it covers the base and any pixel would
    // serve for the check.
    upper->removeMask(); // no mask: nothing held back
    const auto shown = ravxtest::render(processor);
    ASSERT_TRUE(shown);
    EXPECT_FLOAT_EQ(shown->at(3, 3).r, 1.0f);
    EXPECT_FLOAT_EQ(shown->at(3, 3).g, 0.0f);
}
