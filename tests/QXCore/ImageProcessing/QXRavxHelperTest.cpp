/*
 * Checks the conversions between the image engine's float data and Qt images, the mapping of
 * colour spaces to profiles, mask overlays and the binary texture formats. Most tests build a tiny
 * image with known channel values, convert it and look at the raw bytes, so a wrong format,
 * rounding or channel order of the filler shows up directly. Texture bytes that are incomplete or
 * don't fit their header must give no image.
 */
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "ravx/core/ColorTransform.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A grey pixel has the same value in its three channels, so reading the first channel is enough.
// Values outside 0 to 1 are allowed, as the saturation test needs them.
std::shared_ptr<ravx::RGBImageData> onePixel(float v, ravx::ImageDataColorProfileType profile = ravx::ColorProfileSRGB)
{
    return std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 1, 1 }, ravx::PixelRGB<float> { v, v, v }, profile);
}

// One input value with the channel levels expected at 8 and 16 bits. For 0.5 these are 127.5 and
// 32767.5 cut down to 127 and 32767.
struct PackCase {
    float value;
    int eight;
    int sixteen;
};

class QXRavxHelperPacking : public testing::TestWithParam<PackCase> { };

// Truncation, not rounding: what exports have always produced.
TEST_P(QXRavxHelperPacking, TruncatesAtEightAndSixteenBits)
{
    const auto data = onePixel(GetParam().value);
    const QImage eight = QXRavxHelper::createImageWith(data, QXImageColorSpaceUnspecified, 8);
    ASSERT_EQ(eight.format(), QImage::Format_RGBX8888);
    EXPECT_EQ(eight.bytesPerLine() / eight.width(), 4);
    EXPECT_EQ(int(eight.constBits()[0]), GetParam().eight);
    // The fourth channel is filler and must be at full value, 255 here and 65535 in the 16-bit
    // image.
    EXPECT_EQ(int(eight.constBits()[3]), 255);
    const QImage sixteen = QXRavxHelper::createImageWith(data, QXImageColorSpaceUnspecified, 16);
    ASSERT_EQ(sixteen.format(), QImage::Format_RGBX64);
    EXPECT_EQ(sixteen.bytesPerLine() / sixteen.width(), 8);
    const auto* channels = reinterpret_cast<const quint16*>(sixteen.constBits());
    EXPECT_EQ(int(channels[0]), GetParam().sixteen);
    EXPECT_EQ(int(channels[3]), 65535);
}

INSTANTIATE_TEST_SUITE_P(Table, QXRavxHelperPacking,
                         testing::Values(PackCase { 1.0f, 255, 65535 }, PackCase { 0.5f, 127, 32767 },
                                         PackCase { 0.0f, 0, 0 }));

TEST(QXRavxHelper, OtherDepthsAndNoDataGiveNoImage)
{
    EXPECT_TRUE(QXRavxHelper::createImageWith(onePixel(0.5f), QXImageColorSpaceUnspecified, 32).isNull());
    EXPECT_TRUE(QXRavxHelper::createImageWith(nullptr, QXImageColorSpaceUnspecified, 8).isNull());
}

TEST(QXRavxHelper, ColourSpaceTables)
{
    // The two tables are not inverses. Unknown values fall back to a default in each direction: -1
    // gives profile 7, as space 5 does, and profile 9 gives space 0.
    const std::pair<qint64, int> forward[] = { { 0, 2 }, { 1, 0 }, { 2, 4 }, { 3, 3 }, { 4, 6 }, { 5, 7 }, { -1, 7 } };
    for (const auto& [space, profile] : forward)
        EXPECT_EQ(int(QXRavxHelper::colorProfileTypeForColorSpace(space)), profile) << space;
    const std::pair<int, qint64> backward[] = { { 0, 1 }, { 1, 0 }, { 2, 0 }, { 3, 3 }, { 4, 2 }, { 5, 0 }, { 6, 4 }, { 9, 0 } };
    for (const auto& [profile, space] : backward)
        EXPECT_EQ(QXRavxHelper::colorSpaceForColorProfileType(profile), space) << profile;
}

// 1.5 * 255 is 382, which would wrap to 126 in one byte, and a negative value would wrap as well.
// The 0.25 case shows that in-range values are still truncated: 63.75 becomes 63.
TEST(QXRavxHelper, OutOfRangeValuesSaturateInsteadOfWrapping)
{
    EXPECT_EQ(int(QXRavxHelper::createImageWith(onePixel(1.5f), QXImageColorSpaceSRGB, 8).constBits()[0]), 255);
    EXPECT_EQ(int(QXRavxHelper::createImageWith(onePixel(-0.5f), QXImageColorSpaceSRGB, 8).constBits()[0]), 0);
    EXPECT_EQ(int(QXRavxHelper::createImageWith(onePixel(0.25f), QXImageColorSpaceSRGB, 8).constBits()[0]), 63);
}

// A conversion's float round-off must not cost a level: the working profile's white is the
// top value, and every 8-bit sRGB level that went into the working profile comes back as itself.
TEST(QXRavxHelper, ConvertedWhiteAndLevelsKeepTheirValue)
{
    const auto white = onePixel(1.0f, ravx::ColorProfileWorking);
    EXPECT_EQ(int(QXRavxHelper::createImageWith(white, QXImageColorSpaceSRGB, 8).constBits()[0]), 255);
    EXPECT_EQ(int(reinterpret_cast<const quint16*>(QXRavxHelper::createImageWith(white, QXImageColorSpaceSRGB, 16).constBits())[0]),
              65535);
    // White is at the top of each target space, so it is the value most easily lost: a result of
    // 0.99999 would truncate to 254.
    for (const qint64 space : { QXImageColorSpaceAdobeRGB, QXImageColorSpaceProPhoto, QXImageColorSpaceP3 })
        EXPECT_EQ(int(QXRavxHelper::createImageWith(white, space, 8).constBits()[0]), 255) << space;

    // One row holding each of the 256 levels, k / 255. Truncation after the trip to the working
    // profile and back would lower a level as soon as its value came out slightly below k.
    ravx::RGBImageData levels(ravx::_Size<int> { 256, 1 }, ravx::ColorProfileSRGB);
    for (int k = 0; k < 256; ++k) {
        const float v = float(k) / 255.0f;
        levels.row(0)[k] = { v, v, v };
    }
    const std::shared_ptr<const ravx::RGBImageData> working = ravx::convertedToColorProfile(levels, ravx::ColorProfileWorking);
    ASSERT_TRUE(working);
    const QImage back = QXRavxHelper::createImageWith(working, QXImageColorSpaceSRGB, 8);
    ASSERT_EQ(back.width(), 256);
    // Four bytes per pixel, and a single row, so the first channel of pixel k is at byte 4 * k.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(int(back.constBits()[4 * k]), k) << k;
}

// An existing mask dictates the size and the requested one is ignored: 64 x 48 instead of 50 x 50.
// Without a mask the overlay is opaque red at the requested size.
TEST(QXRavxHelper, MaskOverlayTakesTheMaskSize)
{
    auto mask = std::make_shared<ravx::MaskImage>(ravx::_Size<int> { 64, 48 }, 0.5f);
    const QImage overlay = QXRavxHelper::createImageWithMaskData(mask, QSizeF(50, 50));
    EXPECT_EQ(overlay.size(), QSize(64, 48));
    const QImage red = QXRavxHelper::createImageWithMaskData(nullptr, QSizeF(3, 2));
    ASSERT_EQ(red.size(), QSize(3, 2));
    EXPECT_EQ(red.pixelColor(1, 1), QColor(255, 0, 0, 255));
    const auto preview = QXIPImage::imageWithMaskData(mask, QSizeF(500, 500));
    EXPECT_EQ(preview->size(), QSizeF(64, 48));
}

// Builds a texture with an 8-byte header, width then height as little-endian 32-bit integers,
// followed by zeros. The payload length is passed separately so that it can contradict the header.
QByteArray textureBytes(qint32 width, qint32 height, qsizetype payload)
{
    QByteArray bytes(8 + payload, '\0');
    qToLittleEndian(width, bytes.data());
    qToLittleEndian(height, bytes.data() + 4);
    return bytes;
}

// The texture comes from a document's folder: its header must match its payload exactly.
TEST(QXRavxHelper, UncompressedTextureNeedsItsExactPayload)
{
    // 2 x 3 pixels at 12 bytes each need 72 bytes; one byte less or four more is refused.
    EXPECT_TRUE(QXRavxHelper::ravxImagePtrFromRavximagedata(textureBytes(2, 3, 2 * 3 * 12)));
    EXPECT_FALSE(QXRavxHelper::ravxImagePtrFromRavximagedata(textureBytes(2, 3, 2 * 3 * 12 - 1)));
    EXPECT_FALSE(QXRavxHelper::ravxImagePtrFromRavximagedata(textureBytes(2, 3, 2 * 3 * 12 + 4)));
    // An empty payload does match a width of 0, so the size check alone would let this through;
    // empty dimensions have to be refused as such.
    EXPECT_FALSE(QXRavxHelper::ravxImagePtrFromRavximagedata(textureBytes(0, 3, 0)));
    // Two negative sides multiply to a positive 6, and 6 * 12 = 72 matches the payload. Only a
    // check of each side's sign catches this.
    EXPECT_FALSE(QXRavxHelper::ravxImagePtrFromRavximagedata(textureBytes(-2, -3, 72)));
    // 65536 × 65536 × 12 overflows 32 bits to a small number.
    EXPECT_FALSE(QXRavxHelper::ravxImagePtrFromRavximagedata(textureBytes(65536, 65536, 0)));
    // Shorter than the header itself, so the length has to be checked before width and height are
    // read.
    EXPECT_FALSE(QXRavxHelper::ravxImagePtrFromRavximagedata(QByteArray(5, '\0')));
}

TEST(QXRavxHelper, CompressedTextureRoundTrips)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 5, 4 }, ravx::PixelRGB<float> { 0.1f, 0.2f, 0.3f });
    const QByteArray bytes = QXRavxHelper::compressedImageDataForImage(ravx::Image::create(data));
    ASSERT_FALSE(bytes.isEmpty());
    const auto back = QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(bytes);
    ASSERT_TRUE(back);
    // Compression must be lossless: the floats are compared for equality, without a tolerance.
    EXPECT_EQ(*back->imageData(ravx::SizeZero, ravx::RectZero, true), *data);
    // Cutting the data in half must yield no image, not a partly filled one.
    EXPECT_FALSE(QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(bytes.left(bytes.size() / 2)));
}

} // namespace
