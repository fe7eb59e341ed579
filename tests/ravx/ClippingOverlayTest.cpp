#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "ravx/processor/ImageLayer.h"

using namespace ravx;

namespace {

// One pixel of each kind, left to right.
const PixelRGB<float> kPixels[] = {
    { 1.0f, 1.0f, 1.0f },       // 0 white
    { 0.9999f, 0.9999f, 0.9999f }, // 1 white after float rounding
    { 1.2f, 0.3f, 0.2f },       // 2 red clipped
    { 0.5f, 0.5f, 0.5f },       // 3 mid grey
    { 0.0f, 0.0f, 0.0f },       // 4 black
    { 0.0001f, 0.0f, 0.0001f }, // 5 black on an 8-bit display
    { 0.002f, 0.002f, 0.002f }, // 6 a deep shadow that still shows
    { 0.3f, 0.3f, 0.0f },       // 7 blue clipped at black
    { 0.98f, 0.2f, 0.1f },      // 8 bright red, not clipped
};
constexpr int kCount = int(std::size(kPixels));

std::shared_ptr<RGBImageData> strip()
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { kCount, 2 });
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < kCount; ++x)
            image->at(x, y) = kPixels[x];
    return image;
}

void expectPixel(const PixelRGB<float>& p, PixelRGB<float> expected, int x, const char* what)
{
    EXPECT_NEAR(p.r, expected.r, 1e-4) << what << " pixel " << x;
    EXPECT_NEAR(p.g, expected.g, 1e-4) << what << " pixel " << x;
    EXPECT_NEAR(p.b, expected.b, 1e-4) << what << " pixel " << x;
}

} // namespace

TEST(ClippingOverlay, HotColdAndPointOverlaysMarkTheClippedChannels)
{
    constexpr PixelRGB<float> R { 1, 0, 0 }, B { 0, 0, 1 }, W { 1, 1, 1 }, K { 0, 0, 0 }, Y { 1, 1, 0 };
    struct Case {
        const char* what;
        bool hot, cold;
        int type;
        // Expected pixels; the image's own pixel where the entry is marked `same`.
        std::array<std::optional<PixelRGB<float>>, kCount> expected;
    };
    const std::nullopt_t same = std::nullopt;
    const Case cases[] = {
        { "hot", true, false, 0, { R, R, R, same, same, same, same, same, same } },
        { "cold", false, true, 0, { same, same, same, same, B, B, same, same, same } },
        { "hot and cold", true, true, 0, { R, R, R, same, B, B, same, same, same } },
        { "black point (1)", false, false, 1, { W, W, W, W, K, K, W, Y, W } },
        { "white point (2)", false, false, 2, { W, W, R, K, K, K, K, K, K } },
        // The point overlays replace the picture, so the hot and cold marks have nothing to mark.
        { "white point over hot", true, true, 2, { W, W, R, K, K, K, K, K, K } },
    };
    for (const auto& c : cases) {
        ImageProcessor p;
        p.addLayer(std::make_shared<ImageLayer>(strip()));
        p.setShowHotPixels(c.hot);
        p.setShowColdPixels(c.cold);
        p.setOverlayPixelsType(c.type);
        ImageProcessorSettings s;
        s.useCache = false;
        const auto out = ravxtest::render(p, s);
        ASSERT_TRUE(out) << c.what;
        for (int x = 0; x < kCount; ++x)
            expectPixel(out->at(x, 1), c.expected[size_t(x)].value_or(kPixels[x]), x, c.what);
    }
}

TEST(ClippingOverlay, ExportsAndSwitchedOffOverlaysLeaveThePicture)
{
    ImageProcessor p;
    const auto image = strip();
    p.addLayer(std::make_shared<ImageLayer>(image));
    p.setShowHotPixels(true);
    p.setShowColdPixels(true);
    p.setOverlayPixelsType(3); // not an overlay: none
    EXPECT_EQ(p.overlayPixelsType(), 0);
    ImageProcessorSettings exporting;
    exporting.isExport = true;
    const auto exported = ravxtest::render(p, exporting);
    ASSERT_TRUE(exported);
    EXPECT_LT(ravxtest::maxDifference(*exported, *image), 1e-6f);
    // Shown on screen, then switched off: a cached render must not keep the marks.
    ASSERT_TRUE(ravxtest::render(p));
    p.setShowHotPixels(false);
    p.setShowColdPixels(false);
    const auto plain = ravxtest::render(p);
    ASSERT_TRUE(plain);
    EXPECT_LT(ravxtest::maxDifference(*plain, *image), 1e-6f);
}
