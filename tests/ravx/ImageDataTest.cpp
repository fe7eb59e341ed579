#include <gtest/gtest.h>

#include "ravx/core/ImageData.h"

#include <cmath>
#include <limits>

using namespace ravx;

namespace {

// A w × h image whose pixel (x, y) is (x, y, x + y·w).
RGBImageData ramp(int w, int h)
{
    RGBImageData d({ w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d.at(x, y) = { float(x), float(y), float(x + y * w) };
    return d;
}

} // namespace

TEST(ImageData, CopyTakesTheRectAndZeroesWhatLiesOutside)
{
    const auto src = ramp(8, 6);
    const auto whole = src.copy(RectZero);
    EXPECT_EQ(*whole, src);
    const auto part = src.copy({ 2, 1, 3, 2 });
    ASSERT_EQ(part->size(), (_Size<int> { 3, 2 }));
    EXPECT_EQ(part->at(0, 0), src.at(2, 1));
    EXPECT_EQ(part->at(2, 1), src.at(4, 2));
    const auto edge = src.copy({ 6, -1, 4, 3 });
    EXPECT_EQ(edge->at(0, 0), (PixelRGB<float> {}));
    EXPECT_EQ(edge->at(1, 1), src.at(7, 0));
    EXPECT_EQ(edge->at(3, 2), (PixelRGB<float> {}));
}

TEST(ImageData, AreaDownscaleAveragesBlocks)
{
    FloatImageData m({ 4, 4 });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            m.at(x, y) = float(x + 4 * y);
    const auto half = m.resize({ 2, 2 }, RectZero, true);
    EXPECT_FLOAT_EQ(half->at(0, 0), (0 + 1 + 4 + 5) / 4.0f);
    EXPECT_FLOAT_EQ(half->at(1, 1), (10 + 11 + 14 + 15) / 4.0f);
    // From a rect only.
    const auto corner = m.resize({ 1, 1 }, { 2, 2, 2, 2 }, ResizeFilter::Area);
    EXPECT_FLOAT_EQ(corner->at(0, 0), 12.5f);
    // A rect reaching outside is resized as if zero-padded: the right half of a 2 × 1 result
    // from {2, 0, 4, 4} lies wholly outside.
    const auto beyond = m.resize({ 2, 1 }, { 2, 0, 4, 4 }, ResizeFilter::Area);
    EXPECT_FLOAT_EQ(beyond->at(0, 0), (2 + 3 + 6 + 7 + 10 + 11 + 14 + 15) / 8.0f);
    EXPECT_FLOAT_EQ(beyond->at(1, 0), 0.0f);
    // Zero size is the rect's own size: a plain copy.
    EXPECT_EQ(*m.resize(SizeZero, RectZero, true), m);
}

TEST(ImageData, LanczosKeepsFlatAndLinearContent)
{
    const RGBImageData flat({ 7, 5 }, PixelRGB<float> { 0.25f, 0.5f, 0.75f });
    for (const _Size<int> size : { _Size<int> { 20, 13 }, _Size<int> { 3, 2 }, _Size<int> { 9, 4 } }) {
        const auto out = flat.resize(size, RectZero, ResizeFilter::Lanczos3);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                EXPECT_NEAR(out->at(x, y).r, 0.25f, 1e-5);
                EXPECT_NEAR(out->at(x, y).b, 0.75f, 1e-5);
            }
    }
    // A 2× upscale of a horizontal ramp is the ramp at the new pixel centres, away from the
    // edges (to within Lanczos's small ripple; a misplaced grid would be off by 0.25).
    const auto r = ramp(16, 4);
    const auto up = r.resize({ 32, 8 }, RectZero, true);
    for (int x = 6; x < 26; ++x)
        EXPECT_NEAR(up->at(x, 4).r, (x + 0.5f) / 2.0f - 0.5f, 0.03) << x;
}

TEST(ImageData, AffineCopyWithIdentityAndShifts)
{
    const auto src = ramp(10, 8);
    RGBImageData same({ 10, 8 });
    src.copyAffineTransformedTo(same, { 0, 0, 10, 8 }, AffineTransform::makeIdentity(), RectZero);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_NEAR(same.at(x, y).b, src.at(x, y).b, 1e-3) << x << "," << y;

    // Translating the source right by 3: target column x shows source column x − 3; the
    // first three columns lie outside the source and are zero.
    AffineTransform shift;
    shift.tX = 3;
    RGBImageData moved({ 10, 8 }, PixelRGB<float> { 9, 9, 9 });
    src.copyAffineTransformedTo(moved, { 0, 0, 10, 8 }, shift, RectZero);
    EXPECT_EQ(moved.at(2, 4), (PixelRGB<float> {}));
    EXPECT_NEAR(moved.at(3, 4).r, 0, 1e-3);
    EXPECT_NEAR(moved.at(9, 4).r, 6, 1e-3);

    // Onto itself, and through a degenerate or not-a-number mapping (which shows nothing).
    auto self = src;
    self.copyAffineTransformedTo(self, { 0, 0, 10, 8 }, shift, RectZero);
    EXPECT_EQ(self.at(2, 4), (PixelRGB<float> {}));
    EXPECT_NEAR(self.at(9, 4).r, 6, 1e-3);
    RGBImageData nothing({ 4, 4 }, PixelRGB<float> { 1, 1, 1 });
    src.copyAffineTransformedTo(nothing, { 0, 0, std::nanf(""), 8 }, AffineTransform {}, RectZero);
    EXPECT_EQ(nothing.at(1, 1), (PixelRGB<float> {}));
    AffineTransform flat;
    flat.m22 = 0;
    src.copyAffineTransformedTo(nothing, { 0, 0, 10, 8 }, flat, RectZero);
    EXPECT_EQ(nothing.at(2, 2), (PixelRGB<float> {}));

    // Only the target rect is written.
    RGBImageData partial({ 10, 8 }, PixelRGB<float> { -1, -1, -1 });
    src.copyAffineTransformedTo(partial, { 0, 0, 10, 8 }, AffineTransform {}, { 2, 2, 3, 3 });
    EXPECT_EQ(partial.at(1, 2).r, -1);
    EXPECT_NEAR(partial.at(2, 2).r, 2, 1e-3);
    EXPECT_EQ(partial.at(5, 5).r, -1);
}

TEST(ImageData, AffineCopyOfARegionAtAScale)
{
    // The region {4, 2, 8, 4} of the source at half size: each target pixel shows the mean of
    // a 2 × 2 block (bilinear sampling at the block centre).
    const auto src = ramp(16, 8);
    RGBImageData out({ 4, 2 });
    src.copyAffineTransformedTo(out, { 4, 2, 8, 4 }, AffineTransform {}, RectZero);
    EXPECT_NEAR(out.at(0, 0).r, 4.5f, 1e-3);
    EXPECT_NEAR(out.at(3, 1).g, 4.5f, 1e-3);

    // A strong reduction averages instead of skipping: a checkerboard becomes grey.
    FloatImageData board({ 64, 64 });
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            board.at(x, y) = float((x + y) % 2);
    FloatImageData small({ 4, 4 });
    board.copyAffineTransformedTo(small, { 0, 0, 64, 64 }, AffineTransform {}, RectZero);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(small.data()[i], 0.5f, 0.02f);
}

TEST(ImageData, ClampLimitsToUnitRangeAndDropsNaN)
{
    FloatImageData m({ 5, 1 });
    const float values[5] = { -0.5f, 0.25f, 1.5f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity() };
    std::copy(values, values + 5, m.data());
    m.clamp();
    const float expected[5] = { 0, 0.25f, 1, 0, 1 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m.data()[i], expected[i]) << i;
}

// Large blocks given back are handed out again to the next frame of their size: that frame
// still starts zeroed, and a copy is its own.
TEST(ImageData, ReusedLargeBlocksStartZeroed)
{
    const _Size<int> size { 1500, 1000 }; // 18 MB: a preview-sized frame
    const void* first = nullptr;
    {
        RGBImageData used(size);
        first = used.row(0);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                used.at(x, y) = { 1.0f, 2.0f, 3.0f };
    }
    RGBImageData again(size);
    EXPECT_EQ(static_cast<const void*>(again.row(0)), first); // the kept block
    bool zero = true;
    for (int y = 0; y < size.height && zero; ++y)
        for (int x = 0; x < size.width; ++x)
            if (!(again.at(x, y) == PixelRGB<float> { 0, 0, 0 })) {
                zero = false;
                break;
            }
    EXPECT_TRUE(zero);
    again.at(7, 9) = { 4.0f, 5.0f, 6.0f };
    RGBImageData copy(again);
    again.at(7, 9) = { 0, 0, 0 };
    EXPECT_EQ(copy.at(7, 9), (PixelRGB<float> { 4.0f, 5.0f, 6.0f }));
}
