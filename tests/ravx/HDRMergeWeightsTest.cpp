// How the merge weighs its brackets, on brackets a camera would give: one textured scene (a blue
// sky with clouds over a dark foreground) exposed at -2, 0 and +2 EV, each frame clipped at 1,
// given shot noise (so that clipped areas sit just under full scale, as in a camera's file) and
// written as a JPEG with its exposure time.
#include "ravx/hdr/MakeHDR.h"

#include "fixtures/Fixtures.h"
#include "ravx/io/ImageReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace ravx;

namespace {

constexpr int kWidth = 192, kHeight = 128, kHorizon = 80;

float encodeSRGB(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

// A normal deviate from a hash of its place, so a pixel's noise does not depend on the order
// in which the writer asks for pixels.
float gaussian(uint32_t x, uint32_t y, uint32_t channel, uint32_t frame)
{
    const auto hash = [](uint32_t v) {
        v ^= v >> 16;
        v *= 0x7feb352dU;
        v ^= v >> 15;
        v *= 0x846ca68bU;
        return v ^ (v >> 16);
    };
    const uint32_t seed = hash(x * 73856093U ^ y * 19349663U ^ channel * 83492791U ^ frame * 2654435761U);
    const float u1 = (float(hash(seed) >> 8) + 0.5f) / 16777216.0f;
    const float u2 = float(hash(seed + 1) >> 8) / 16777216.0f;
    return std::sqrt(-2 * std::log(u1)) * std::cos(6.2831853f * u2);
}

// Scene radiance in linear sRGB, 1 = the 0 EV frame's clipping point. The sky rises from 0.15
// at the horizon to 3 at the top, blue with whiter clouds; the foreground is dark (about 0.02)
// with a fine texture of its own.
PixelRGB<float> scene(int x, int y)
{
    if (y >= kHorizon) {
        const float t = 0.015f + 0.01f * (0.5f + 0.5f * std::sin(float(x) * 0.7f) * std::sin(float(y) * 0.45f));
        return { 0.8f * t, t, 0.7f * t };
    }
    const float base = 0.15f * std::pow(20.0f, float(kHorizon - 1 - y) / float(kHorizon - 1));
    const float cloud = std::sin(float(x) * 0.11f + std::sin(float(y) * 0.13f) * 2.0f)
        * std::sin(float(y) * 0.17f + std::sin(float(x) * 0.05f) * 1.5f);
    const float white = std::pow(std::clamp(0.5f + 0.5f * cloud, 0.0f, 1.0f), 2.0f);
    const float k = base * (1.0f + 0.35f * cloud);
    return { k * (0.35f + 0.65f * white), k * (0.6f + 0.4f * white), k };
}

// Photon noise: a variance proportional to the signal, as a sensor's at base ISO.
constexpr float kShotNoise = 4e-4f;

fixtures::Pattern frame(int ev, bool noisy)
{
    return [=](int x, int y) {
        const PixelRGB<float> s = scene(x, y);
        float v[3] = { s.r, s.g, s.b };
        for (uint32_t c = 0; c < 3; ++c) {
            float e = std::min(v[c] * std::exp2(float(ev)), 1.0f);
            if (noisy)
                e += std::sqrt(kShotNoise * e) * gaussian(uint32_t(x), uint32_t(y), c, uint32_t(ev + 8));
            v[c] = encodeSRGB(e);
        }
        return PixelRGB<float> { v[0], v[1], v[2] };
    };
}

std::string writeFrame(const fixtures::TempFolder& folder, int ev, bool noisy)
{
    fixtures::Exif exif;
    exif.iso = 100;
    exif.fNumber = 8;
    exif.exposureTime = std::exp2(ev) / 60.0;
    const std::string path = folder.file((noisy ? "ev" : "clean") + std::to_string(ev + 2) + ".jpg");
    EXPECT_TRUE(fixtures::writeJpeg(path, kWidth, kHeight, frame(ev, noisy), exif, 98));
    return path;
}

RGBImageDataPtr read(const std::string& path)
{
    return ImageReader::instance()->readImageData(path, SizeZero,
                                                  ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod);
}

float luminance(const PixelRGB<float>& p) { return 0.2627f * p.r + 0.678f * p.g + 0.0593f * p.b; }

struct BlockStats {
    double mean = 0, spread = 0;
};

// Luminance mean and spread of an 8 × 8 block, the picture scaled by `scale`.
BlockStats block(const RGBImageData& image, int x0, int y0, float scale = 1)
{
    double s = 0, s2 = 0;
    for (int y = y0; y < y0 + 8; ++y)
        for (int x = x0; x < x0 + 8; ++x) {
            const double v = luminance(image.at(x, y)) * scale;
            s += v;
            s2 += v * v;
        }
    const double mean = s / 64;
    return { mean, std::sqrt(std::max(0.0, s2 / 64 - mean * mean)) };
}

// Spread of a picture's luminance (scaled) about the clean scene's over the foreground.
double shadowNoise(const RGBImageData& image, float scale, const RGBImageData& clean)
{
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = kHorizon + 4; y < kHeight - 4; ++y)
        for (int x = 4; x < kWidth - 4; ++x) {
            const double d = luminance(image.at(x, y)) * scale - luminance(clean.at(x, y)) * 4;
            s += d;
            s2 += d * d;
            ++n;
        }
    return std::sqrt(std::max(0.0, s2 / n - (s / n) * (s / n)));
}

} // namespace

TEST(HDRMergeWeights, ClippedSkyComesFromTheDarkFrameAndShadowsFromTheBrightOne)
{
    fixtures::TempFolder folder;
    const std::vector<std::string> paths { writeFrame(folder, 2, true), writeFrame(folder, 0, true),
                                           writeFrame(folder, -2, true) };
    // The -2 EV frame's content without its noise, brought to the 0 EV frame's scale: what
    // the sky must be.
    const auto cleanDark = read(writeFrame(folder, -2, false));
    HDRSettings settings;
    settings.radianceOutput = true;
    const auto merged = make_HDR(paths, settings, SizeZero, {}).first;
    ASSERT_TRUE(merged && cleanDark);
    const auto radiance = merged->imageData(SizeZero, RectZero, false);
    ASSERT_EQ(radiance->size(), cleanDark->size());

    // The sky where the +2 EV frame clips or nearly clips (from a radiance of 0.2 on): every
    // block keeps the scene's brightness and its clouds' contrast, with no dark patch.
    double worstMean = 0, worstSpread = 0;
    for (int y0 = 0; y0 + 8 <= kHorizon; y0 += 8)
        for (int x0 = 0; x0 + 8 <= kWidth; x0 += 8) {
            const BlockStats truth = block(*cleanDark, x0, y0, 4);
            if (truth.mean < 0.2)
                continue;
            const BlockStats got = block(*radiance, x0, y0);
            worstMean = std::max(worstMean, std::fabs(got.mean / truth.mean - 1));
            worstSpread = std::max(worstSpread, std::fabs(got.spread - truth.spread) / truth.mean);
        }
    std::printf("sky: worst block mean off by %.1f %%, spread off by %.1f %% of the mean\n", 100 * worstMean,
                100 * worstSpread);
    EXPECT_LT(worstMean, 0.04);
    EXPECT_LT(worstSpread, 0.03);

    // The foreground: quieter than the 0 EV frame and than the brightest one (the best mix of
    // the three under photon noise is about 0.87 of the brightest frame's noise; that frame
    // alone is 1).
    const double mergedNoise = shadowNoise(*radiance, 1, *cleanDark);
    const double middleNoise = shadowNoise(*read(paths[1]), 1, *cleanDark);
    const double brightNoise = shadowNoise(*read(paths[0]), 0.25f, *cleanDark);
    std::printf("foreground noise: merge %.5f, 0 EV %.5f, +2 EV %.5f\n", mergedNoise, middleNoise, brightNoise);
    EXPECT_LT(mergedNoise, 0.6 * middleNoise);
    EXPECT_LT(mergedNoise, 0.95 * brightNoise);
}
