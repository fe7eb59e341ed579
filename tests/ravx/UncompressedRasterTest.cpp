/*
 * Builds small rasters in memory and checks which ones the two readers accept and where each float
 * lands. A raster is an 8-byte header, width then height, followed by floats: three per pixel for
 * a texture, one for a mask.
 */
#include <gtest/gtest.h>

#include "ravx/core/UncompressedRaster.h"

#include <cstring>
#include <vector>

using namespace ravx;

namespace {

// Float number i holds first + i, so a pixel's value tells which float it came from. The count is
// independent of w and h, which lets callers build mismatched payloads.
std::vector<uint8_t> raster(int32_t w, int32_t h, size_t floats, float first = 0.5f)
{
    std::vector<uint8_t> bytes(8 + floats * 4);
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    for (size_t i = 0; i < floats; ++i) {
        const float v = first + float(i);
        std::memcpy(bytes.data() + 8 + i * 4, &v, 4);
    }
    return bytes;
}

} // namespace

TEST(UncompressedRaster, TextureNeedsItsExactPayload)
{
    const auto good = raster(3, 2, 18);
    const auto image = UncompressedRaster::readTexture(good.data(), good.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (_Size<int> { 3, 2 }));
    EXPECT_EQ(image->colorProfile(), ColorProfileWorking);
    // Pixel (2, 1) is number 5, so its blue is float 5*3+2 = 17.
    EXPECT_EQ(image->at(2, 1).b, 17.5f);
    struct Case { std::vector<uint8_t> bytes; const char* what; };
    // Zero width comes with the matching empty payload, so the length alone cannot reject it.
    // 65536 squared does not fit in 32 bits.
    const Case bad[] = {
        { raster(3, 2, 17), "short" }, { raster(3, 2, 19), "long" }, { raster(0, 2, 0), "zero width" },
        { raster(-3, 2, 18), "negative width" }, { raster(65537, 1, 0), "over the side cap" },
        { raster(65536, 65536, 1), "over the pixel cap" }, { std::vector<uint8_t>(7, 1), "no header" },
    };
    for (const auto& c : bad)
        EXPECT_FALSE(UncompressedRaster::readTexture(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST(UncompressedRaster, MaskTakesWhatIsThereAndZeroesTheRest)
{
    const auto shortMask = raster(4, 3, 6);
    const auto mask = UncompressedRaster::readMask(shortMask.data(), shortMask.size());
    ASSERT_TRUE(mask);
    // Pixel (1, 1) is float 5, the last one present; (2, 1) is the first one missing.
    EXPECT_EQ(mask->at(1, 1), 5.5f);
    EXPECT_EQ(mask->at(2, 1), 0.0f);
    const auto longMask = raster(2, 2, 9);
    ASSERT_TRUE(UncompressedRaster::readMask(longMask.data(), longMask.size()));
    // Less than one row cannot stand for a big mask.
    const auto tiny = raster(60000, 4000, 2);
    EXPECT_FALSE(UncompressedRaster::readMask(tiny.data(), tiny.size()));
}
