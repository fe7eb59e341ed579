/*
 * Packs images and masks into bytes and unpacks them again, asking for the same bits back and for
 * an empty result on bad input. The damage tests start from one good packed image and spoil a
 * copy, so a refusal comes from the damage alone. The noise has a fixed seed, which keeps the
 * packed bytes repeatable between runs.
 */
#include <gtest/gtest.h>

#include "ravx/core/ImageCompressorProxy.h"

#include <cstring>
#include <limits>
#include <random>

using namespace ravx;

namespace {

RGBImageData noisyImage(int w, int h, ImageDataColorProfileType profile = ColorProfileWorking)
{
    RGBImageData d({ w, h }, profile);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-0.5f, 2.0f);
    for (size_t i = 0; i < d.pixelCount(); ++i)
        d.data()[i] = { u(rng), float(i % 17) / 16.0f, 0.5f };
    return d;
}

// Compares memory because NaN differs from itself and -0 equals 0 as floats. The sizes are
// compared first, so the byte count of a also holds for b.
bool bitEqual(const RGBImageData& a, const RGBImageData& b)
{
    return a.size() == b.size() && a.colorProfile() == b.colorProfile()
        && std::memcmp(a.data(), b.data(), a.byteCount()) == 0;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

} // namespace

TEST(ImageCompressorProxy, RoundTripIsBitExact)
{
    // Sizes around the band boundary (about 1 MiB of raw floats per band) and odd shapes.
    for (const _Size<int> size : { _Size<int> { 1, 1 }, _Size<int> { 3, 7 }, _Size<int> { 300, 400 }, _Size<int> { 1000, 1 } }) {
        auto image = noisyImage(size.width, size.height, ColorProfileP3);
        image.data()[0].r = std::numeric_limits<float>::quiet_NaN();
        image.data()[0].g = -std::numeric_limits<float>::infinity();
        image.data()[0].b = -0.0f;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ImageCompressorProxy::compress(image, bytes));
        const auto back = ImageCompressorProxy::uncompress(bytes);
        ASSERT_TRUE(back) << size.width << "×" << size.height;
        EXPECT_TRUE(bitEqual(*back, image));
    }
    MaskImage mask({ 257, 129 }, 1.0f);
    mask.at(3, 4) = 0.25f;
    const auto packed = ImageCompressorProxy::compressMask(mask);
    // The mask has 257 × 129 = 33153 pixels, so this bound asks for less than one bit per pixel.
    EXPECT_LT(packed.size(), 4096u); // a flat mask is nearly free
    const auto back = ImageCompressorProxy::uncompressMask(packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, mask);
}

TEST(ImageCompressorProxy, NothingToCompressGivesNothing)
{
    // Starts with one byte in it, so the emptiness check below shows that a refused compress
    // clears its output.
    std::vector<uint8_t> bytes { 1 };
    EXPECT_FALSE(ImageCompressorProxy::compress(RGBImageData {}, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(ImageCompressorProxy::compress(std::shared_ptr<const RGBImageData> {}).empty());
    EXPECT_TRUE(ImageCompressorProxy::compressMask(MaskImage {}).empty());
}

TEST(ImageCompressorProxy, DamagedDataGivesNothing)
{
    const auto image = noisyImage(40, 30);
    const auto good = ImageCompressorProxy::compress(image);
    // Lengths 0 to 50 are tried one by one; from there the step grows with n, so 50 is followed by
    // 52, to keep the number of reads small.
    ASSERT_FALSE(good.empty());
    // Every truncation.
    for (size_t n = 0; n < good.size(); n += 1 + n / 50)
        EXPECT_FALSE(ImageCompressorProxy::uncompress(good.data(), n)) << n;
    // A longer file, a flipped payload byte, the wrong kind.
    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(ImageCompressorProxy::uncompress(longer));
    auto flipped = good;
    flipped[flipped.size() / 2] ^= 0x5a;
    EXPECT_FALSE(ImageCompressorProxy::uncompress(flipped));
    // These bytes are a good image, so what is refused here is its kind.
    EXPECT_FALSE(ImageCompressorProxy::uncompressMask(good));
    EXPECT_FALSE(ImageCompressorProxy::uncompress(std::vector<uint8_t>(100, 0xff)));
    EXPECT_FALSE(ImageCompressorProxy::uncompress(nullptr, 10));
}

TEST(ImageCompressorProxy, HostileSizesAreRefusedBeforeAllocating)
{
    const auto good = ImageCompressorProxy::compress(noisyImage(4, 4));
    ASSERT_FALSE(good.empty());
    struct Case { size_t offset; uint32_t value; const char* what; };
    // Each row overwrites four bytes of a good packed image at the given offset, leaving the other
    // fields valid so that no second fault can cause the refusal.
    const Case cases[] = {
        { 8, 0, "zero width" },
        { 8, 0x80000000u, "negative width as int" },
        { 8, 65537, "width over the cap" },
        { 12, 0xffffffffu, "huge height" },
        { 8, 60000, "plausible width, tiny payload" },
        { 16, 7, "unknown profile" },
        { 20, 0, "no rows per band" },
        { 24, 1000000, "band table beyond the file" },
        { 32, 0xfffffff0u, "band length beyond the file" },
    };
    for (const auto& c : cases) {
        auto bad = good;
        put32(bad, c.offset, c.value);
        // ASan would report an allocation of gigabytes; the reader must not even try.
        EXPECT_FALSE(ImageCompressorProxy::uncompress(bad)) << c.what;
    }
}
