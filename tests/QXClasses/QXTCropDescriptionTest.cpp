/*
 * Checks the value type that describes a crop: rectangle, rotation, image size, aspect ratio and
 * guides. It is copied and compared by value, and travels as a dictionary that must restore it
 * exactly, even through a stored property list. Unusable dictionary entries fall back to zero, so
 * no NaN or infinity gets into later geometry. The remaining tests cover when a crop changes
 * nothing, how it scales to another image size and how aspect ratios compare.
 */
#include "Frameworks/QXClasses/QXTCropDescription.h"

#include "Platform/QXPropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Every field the round trip compares is set away from zero, so a lost one shows. The rotation has
// more digits than single precision can hold, which exposes any narrowing to float.
QXTCropDescription sampleCrop()
{
    QXTCropDescription crop;
    crop.setImageSize({ 3000, 2000 });
    crop.setCropRect({ 100.5, 200.25, 1200.125, 800.0625 });
    crop.setRotation(-0.123456789012345);
    crop.setAspectRatio(QXAspectRatio3x2);
    crop.setGuidesType(QXTCropDescription::GuidesGoldenRatio);
    crop.setIsAdjustingRotation(true);
    return crop;
}

} // namespace

TEST(QXTCropDescription, IdentityCases)
{
    struct Case {
        const char* what;
        QRectF rect;
        double rotation;
        QSizeF imageSize;
        bool identity;
    };
    // A crop is the identity only without rotation, and with a rectangle that is either empty or
    // covers the whole known image. The same 3000 by 2000 rectangle fails once the image size is
    // missing, since nothing shows that it covers everything.
    const Case cases[] = {
        { "fresh description", {}, 0, {}, true },
        { "whole image", { 0, 0, 3000, 2000 }, 0, { 3000, 2000 }, true },
        { "whole image, turned", { 0, 0, 3000, 2000 }, 0.01, { 3000, 2000 }, false },
        { "part of the image", { 10, 0, 2990, 2000 }, 0, { 3000, 2000 }, false },
        { "rectangle without image size", { 0, 0, 3000, 2000 }, 0, {}, false },
        { "empty rectangle, turned", {}, 0.2, { 3000, 2000 }, false },
    };
    for (const Case& c : cases) {
        QXTCropDescription crop;
        crop.setCropRect(c.rect);
        crop.setRotation(c.rotation);
        crop.setImageSize(c.imageSize);
        EXPECT_EQ(crop.isIdentity(), c.identity) << c.what;
    }
    EXPECT_TRUE(QXTCropDescription::descriptionForImageSize({ 640, 480 }).isIdentity());
}

TEST(QXTCropDescription, DictionaryRoundTripKeepsEveryField)
{
    const QXTCropDescription crop = sampleCrop();
    const QXTCropDescription copy(crop.cropDescriptionDictionary());
    EXPECT_EQ(copy, crop);
    EXPECT_EQ(copy.cropRect(), crop.cropRect());
    // Compared exactly on purpose: the dictionary must keep the full double.
    EXPECT_EQ(copy.rotation(), crop.rotation());
    EXPECT_EQ(copy.guidesType(), crop.guidesType());
    EXPECT_TRUE(copy.isAdjustingRotation());

    // Through a stored property list, as history state files keep it.
    const auto stored = QXPropertyList::read(QXPropertyList::write(crop.cropDescriptionDictionary()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QXTCropDescription(stored->toMap()), crop);

    // The special proportions survive too.
    QXTCropDescription original = crop;
    // This ratio is a marker rather than a measured proportion, so it has to come back as the same
    // value.
    original.setAspectRatio(QXAspectRatioTransposed);
    EXPECT_EQ(
        QXTCropDescription(original.cropDescriptionDictionary()).aspectRatio(), QXAspectRatioTransposed);
}

TEST(QXTCropDescription, CopiesAreIndependentAndOwnerIsNotPartOfTheValue)
{
    QXTCropDescription crop = sampleCrop();
    int settings = 0;
    crop.setCropModeSettings(&settings);
    QXTCropDescription copy = crop;
    copy.setRotation(0.5);
    EXPECT_NE(copy, crop);
    EXPECT_DOUBLE_EQ(crop.rotation(), -0.123456789012345);

    // The dictionary does not carry the settings pointer, so the rebuilt crop has none. It still
    // equals the source, which does have one, because comparison leaves the pointer out.
    const QXTCropDescription detached(crop.cropDescriptionDictionary());
    EXPECT_EQ(detached.cropModeSettings(), nullptr);
    EXPECT_EQ(detached, crop);
}

TEST(QXTCropDescription, DamagedDictionaryGivesFiniteDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One entry of each bad kind: text for a number, NaN, infinity, and a negative for an unsigned
    // type, which would wrap to a huge value if merely converted.
    const QVariantMap damaged {
        { QXTCropDescription::CropRectXKey, QStringLiteral("wide") },
        { QXTCropDescription::CropRectWidthKey, nan },
        { QXTCropDescription::RotationKey, std::numeric_limits<double>::infinity() },
        { QXTCropDescription::GuidesTypeKey, -3 },
    };
    const QXTCropDescription crop(damaged);
    EXPECT_EQ(crop.cropRect(), QRectF());
    EXPECT_EQ(crop.rotation(), 0);
    EXPECT_EQ(crop.guidesType(), 0u);
    // Follows from the defaults: an empty rectangle and no rotation.
    EXPECT_TRUE(crop.isIdentity());
    EXPECT_TRUE(QXTCropDescription(QVariantMap {}).isIdentity());
}

TEST(QXTCropDescription, ConvertToImageSizeScalesTheRectangle)
{
    QXTCropDescription crop;
    crop.setImageSize({ 2000, 1000 });
    crop.setCropRect({ 200, 100, 1000, 500 });
    crop.setRotation(0.1);
    // Both axes shrink by 0.5, so x goes from 200 to 100 and the width from 1000 to 500. The angle
    // does not depend on size and stays.
    crop.convertToImageSize({ 1000, 500 });
    EXPECT_EQ(crop.cropRect(), QRectF(100, 50, 500, 250));
    EXPECT_EQ(crop.imageSize(), QSizeF(1000, 500));
    EXPECT_DOUBLE_EQ(crop.rotation(), 0.1);

    // Without a known size there is nothing to scale from: no infinities.
    QXTCropDescription unsized;
    unsized.setCropRect({ 10, 10, 50, 50 });
    // The old size is empty, and dividing by it would give infinities. The rectangle is kept as it
    // is and only the new size is taken over.
    unsized.convertToImageSize({ 400, 300 });
    EXPECT_EQ(unsized.cropRect(), QRectF(10, 10, 50, 50));
    EXPECT_EQ(unsized.imageSize(), QSizeF(400, 300));
}

TEST(QXTCropDescription, AdjustForMinSizeGrowsAboutTheCentre)
{
    QXTCropDescription crop;
    crop.setCropRect({ 100, 100, 20, 80 });
    // The width lacks 30, so 15 is added on each side and x moves from 100 to 85. The height of 80
    // already exceeds 50 and is left alone, as each axis is treated separately.
    EXPECT_EQ(crop.adjustCropRectForMinSize({ 50, 50 }), QRectF(85, 100, 50, 80));
    crop.setCropRect({ 0, 0, 60, 60 });
    EXPECT_EQ(crop.adjustCropRectForMinSize({ 50, 50 }), QRectF(0, 0, 60, 60));
}

TEST(QXTCropDescription, RatioComparison)
{
    struct Case {
        QSizeF a, b;
        // Expected answers without and with regard to orientation: 3:2 against 2:3 is a match in
        // the first sense only.
        bool plain, oriented;
    };
    // Ratios match by proportion, not by numbers: 3:2, 1 to 2/3 and 3000:2000 are all 1.5.
    // QXAspectRatio8x11 has to match 17:22, about 0.773, which is 8.5 by 11. Original, transposed
    // and freeform are markers that match themselves but not the other ratios paired with them
    // here.
    const Case cases[] = {
        { QXAspectRatio3x2, QXAspectRatio3x2, true, true },
        { QXAspectRatio3x2, QXAspectRatio2x3, true, false },
        { QXAspectRatio3x2, { 1, 2.0 / 3.0 }, true, true },
        { QXAspectRatio3x2, { 3000, 2000 }, true, true },
        { QXAspectRatio3x2, QXAspectRatio4x3, false, false },
        { QXAspectRatio8x11, { 17, 22 }, true, true },
        { QXAspectRatioOriginal, QXAspectRatioOriginal, true, true },
        { QXAspectRatioOriginal, QXAspectRatioTransposed, false, false },
        { QXAspectRatioFreeform, QXAspectRatio1x1, false, false },
        { QXAspectRatioFreeform, QXAspectRatioFreeform, true, true },
        { QXAspectRatioFacebookFeed, QXAspectRatio16x9, false, false },
        { QXAspectRatioFacebookFeed, QXAspectRatio4x5, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QXTCropDescription::cropRatio(c.a, c.b), c.plain)
            << c.a.width() << ":" << c.a.height() << " vs " << c.b.width() << ":" << c.b.height();
        // Passing true makes the order of width and height count.
        EXPECT_EQ(QXTCropDescription::cropRatio(c.a, c.b, true), c.oriented)
            << c.a.width() << ":" << c.a.height() << " vs " << c.b.width() << ":" << c.b.height();
    }
}
