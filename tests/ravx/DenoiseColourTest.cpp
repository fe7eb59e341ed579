#include <gtest/gtest.h>

#include "EffectFixtures.h"

#include <random>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

// Red-brown on the left, darker blue on the right: the colour edge is also a luminance edge.
constexpr PixelRGB<float> kLeft { 0.40f, 0.10f, 0.10f }, kRight { 0.08f, 0.08f, 0.35f };
constexpr int kW = 64, kH = 48;

// Chroma noise only (luminance kept), so the colour road alone is measured.
std::shared_ptr<RGBImageData> colourNoised(float sigma)
{
    auto img = std::make_shared<RGBImageData>(_Size<int> { kW, kH });
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0, sigma);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const PixelRGB<float> c = x < kW / 2 ? kLeft : kRight;
            const float dr = noise(rng), db = noise(rng);
            // Keep luminance: green takes up what red and blue moved.
            const float dg = -(0.2627f * dr + 0.0593f * db) / 0.678f;
            img->at(x, y) = { c.r + dr, c.g + dg, c.b + db };
        }
    return img;
}

double chromaError(const RGBImageData& img, int x0, int x1)
{
    double sum = 0;
    int n = 0;
    for (int y = 12; y < kH - 12; ++y)
        for (int x = x0; x < x1; ++x) {
            const PixelRGB<float> c = x < kW / 2 ? kLeft : kRight;
            const auto& p = img.at(x, y);
            sum += std::pow(p.r - c.r, 2) + std::pow(p.b - c.b, 2);
            ++n;
        }
    return std::sqrt(sum / n);
}

} // namespace

TEST(DenoiseColour, ColourNoiseGoesWhileColourEdgesStayWhereTheLuminanceEdgeIs)
{
    const auto noisy = colourNoised(0.04f);
    const auto out = apply(noisy, make("RAVXDenoiseEffect", { { "Color", 80 } }));
    // Flat areas well inside each half: the noise falls to under a third.
    EXPECT_LT(chromaError(*out, 4, 20), chromaError(*noisy, 4, 20) / 3);
    EXPECT_LT(chromaError(*out, 44, 60), chromaError(*noisy, 44, 60) / 3);
    // The two columns on either side of the edge keep their own colour: a plain blur of
    // the chroma mixes about 0.1 of the other side in there, the guided filter under 0.05.
    for (int x : { kW / 2 - 2, kW / 2 - 1, kW / 2, kW / 2 + 1 }) {
        const auto& clean = x < kW / 2 ? kLeft : kRight;
        double r = 0, b = 0;
        for (int y = 12; y < kH - 12; ++y) {
            r += out->at(x, y).r;
            b += out->at(x, y).b;
        }
        r /= kH - 24;
        b /= kH - 24;
        EXPECT_NEAR(r, clean.r, 0.05) << x;
        EXPECT_NEAR(b, clean.b, 0.05) << x;
    }
}
