/*
 * Checks the export rules that need no view: the pixel size worked out from an original size, a
 * constraint and a resize type, the colour space for a popup row, and the properties a written
 * image starts with. The functions are static and are compared with fixed results.
 */
#include "Classes/Export/QXExportHelper.h"

#include <gtest/gtest.h>

TEST(ExportSizeRule, EveryCase)
{
    using H = QXExportHelper;
    struct Case {
        const char* name;
        QSizeF original;
        QSizeF constraint;
        quint64 type;
        bool doNotEnlarge;
        QSizeF expected;
    };
    // For the long and short side the length sits in the constraint's height. A box is turned to
    // match the image, so 1000×3000 and 3000×1000 both scale 6000×4000 by min(3000/6000,
    // 1000/4000) = 0.25. Fractions are dropped. The strip shows the cap working on the result: a
    // short side of 1000 would make the long one 200000, so it is held at 15000 and the short side
    // becomes 75.
    const Case cases[] = {
        {"long side", {6000, 4000}, {0, 2000}, H::LongSide, false, {2000, 1333}},
        {"short side", {6000, 4000}, {0, 2000}, H::ShortSide, false, {3000, 2000}},
        {"box upright", {6000, 4000}, {1000, 3000}, H::Dimensions, false, {1500, 1000}},
        {"box lying", {6000, 4000}, {3000, 1000}, H::Dimensions, false, {1500, 1000}},
        {"original", {6000, 4000}, {123, 456}, H::Original, false, {6000, 4000}},
        {"unknown type is original", {6000.7, 4000.2}, {123, 456}, 9, true, {6000, 4000}},
        {"raised to 50", {6000, 4000}, {0, 40}, H::LongSide, false, {50, 33}},
        {"capped at 15000", {6000, 4000}, {0, 20000}, H::LongSide, false, {15000, 10000}},
        {"short side of a tall strip", {100, 20000}, {0, 1000}, H::ShortSide, false, {75, 15000}},
        {"do not enlarge", {1200, 800}, {0, 3000}, H::LongSide, true, {1200, 800}},
        {"enlarge", {1200, 800}, {0, 3000}, H::LongSide, false, {3000, 2000}},
        {"portrait long side", {4000, 6000}, {0, 3000}, H::LongSide, false, {2000, 3000}},
        {"square counts as portrait", {1000, 1000}, {0, 500}, H::ShortSide, false, {500, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(H::imageSizeFromOriginalSize(c.original, c.constraint, c.type, c.doNotEnlarge), c.expected);
    }
}

TEST(ExportSizeRule, ColourSpaceRows)
{
    const std::pair<qint64, QXImageColorSpace> rows[] = {
        {0, QXImageColorSpaceSRGB}, {1, QXImageColorSpaceAdobeRGB}, {2, QXImageColorSpaceProPhoto},
        {3, QXImageColorSpaceUnspecified}, {-1, QXImageColorSpaceUnspecified}};
    // Rows outside 0 to 2, including -1, must map to the unspecified space.
    for (const auto& [row, space] : rows)
        EXPECT_EQ(QXExportHelper::colorSpaceForOptionsViewIndex(row), space) << row;
}

TEST(ExportSizeRule, WritablePropertiesStartAtQuality85WithATiffDictionary)
{
    const QVariantMap made = QXExportHelper::mutableImagePropertiesForProperties(std::nullopt);
    EXPECT_DOUBLE_EQ(made.value(QStringLiteral("kCGImageDestinationLossyCompressionQuality")).toDouble(), 0.85);
    EXPECT_TRUE(made.value(QStringLiteral("{TIFF}")).canConvert<QVariantMap>());
    // An existing TIFF dictionary has to be kept with its entries, not replaced by an empty one.
    const QVariantMap kept = QXExportHelper::mutableImagePropertiesForProperties(
        QVariantMap{{QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("Make"), QStringLiteral("M")}}}});
    EXPECT_EQ(kept.value(QStringLiteral("{TIFF}")).toMap().value(QStringLiteral("Make")).toString(), QStringLiteral("M"));
}
