// The crop settings and the two number formatters of the crop tool, as tables.
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Tools/Crop/QXCropNumberText.h"
#include "Classes/Tools/Crop/QXCropRatioFormatter.h"
#include "Classes/Tools/Crop/QXCropRatios.h"
#include "Classes/Tools/Crop/QXCropTransformNumberFormatter.h"
#include "Platform/QXNotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Counts only posts from the given sender that arrive while the action runs. One that came later
// would be missed, since the observer is removed right after; it must be, as it refers to the
// local counter.
int countPosts(const QString& name, const void* sender, const std::function<void()>& action)
{
    int posts = 0;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(name, sender, [&](const QXNotification&) { ++posts; });
    action();
    QXNotificationCenter::defaultCenter().removeObserver(token);
    return posts;
}

// The image size is the same throughout, so these descriptions differ only in their rectangle
// unless a test changes more.
QXTCropDescription crop(const QRectF& rect)
{
    QXTCropDescription d;
    d.setCropRect(rect);
    d.setImageSize({ 600, 400 });
    return d;
}

} // namespace

TEST(CropModeSettings, TheHeldDescriptionPostsNothingAnEqualCopyPosts)
{
    QXCropModeSettings settings;
    const QString name = QXCropModeSettings::kQXCropModeSettingsCropDescriptionDidChange;
    EXPECT_EQ(countPosts(name, &settings, [&] { settings.setCropDescription(crop({ 0, 0, 100, 100 })); }), 1);
    // The settings tie the description they hold to themselves.
    EXPECT_EQ(settings.cropDescription()->cropModeSettings(), &settings);
    // What counts is being the held object, not having equal values: handing it back is silent,
    // while a separate copy with the same rectangle is announced in the next check.
    EXPECT_EQ(countPosts(name, &settings, [&] { settings.setCropDescription(settings.cropDescription()); }), 0);
    EXPECT_EQ(countPosts(name, &settings, [&] { settings.setCropDescription(crop({ 0, 0, 100, 100 })); }), 1);
    // In place: nothing announced.
    EXPECT_EQ(countPosts(name, &settings, [&] { settings.editableCropDescription()->setGuidesType(1); }), 0);
}

TEST(CropModeSettings, ValidityChangesAndReset)
{
    // A side of exactly 50 is still valid. 49.9 is not, even with 200 for the other side, and
    // neither is having no description.
    EXPECT_TRUE(QXCropModeSettings::isValidCropDescription(crop({ 0, 0, 50, 50 })));
    EXPECT_FALSE(QXCropModeSettings::isValidCropDescription(crop({ 0, 0, 49.9, 200 })));
    EXPECT_FALSE(QXCropModeSettings::isValidCropDescription(std::nullopt));

    QXCropModeSettings settings;
    QXTCropDescription turned = crop({ 10, 20, 300, 200 });
    turned.setRotation(0.2);
    turned.setAspectRatio(QXAspectRatio3x2);
    turned.setGuidesType(1);
    settings.setCropDescription(turned);
    // The initial description must not share its data with the held one: the edit in place below
    // has to show up as a change against it.
    settings.setInitialCropDescription(settings.cropDescription());
    EXPECT_FALSE(settings.cropDescriptionHasChanges());
    settings.editableCropDescription()->setRotation(0.3);
    EXPECT_TRUE(settings.cropDescriptionHasChanges());

    settings.resetCropDescriptionToOriginalImageSize({ 600, 400 });
    const QXTCropDescription& reset = *settings.cropDescription();
    EXPECT_EQ(reset.cropRect(), QRectF(0, 0, 600, 400));
    EXPECT_EQ(reset.imageSize(), QSizeF(600, 400));
    EXPECT_EQ(reset.rotation(), 0);
    EXPECT_EQ(reset.aspectRatio(), QXAspectRatioFreeform);
    // Of the values set above, only the guides outlast the reset.
    EXPECT_EQ(reset.guidesType(), 1u);
}

TEST(CropFormatters, RatioFieldParsesAndTypes)
{
    const QXCropRatioFormatter f;
    // A refused text still yields a value, the one the field is corrected to: "0.0005" is raised
    // to 0.001 and "100000" lowered to 99999. Values are rounded to three decimals, so 1.23456
    // gives 1.235, and the comma in "1,200" groups thousands.
    const struct {
        QString text;
        bool accepted;
        double value;
    } cases[] = {
        { "", false, 0.001 }, { "0", false, 0.001 }, { "1.5", true, 1.5 }, { "1.23456", true, 1.235 },
        { "100000", false, 99999 }, { "1,200", true, 1200 }, { "0.0005", false, 0.001 },
    };
    for (const auto& c : cases) {
        // A fresh variant for each case, so a call that wrote nothing could not pass on the value
        // of the case before.
        QVariant value;
        EXPECT_EQ(f.getObjectValue(&value, c.text, nullptr), c.accepted) << c.text.toStdString();
        EXPECT_NEAR(value.toDouble(), c.value, 1e-9) << c.text.toStdString();
    }
    QString error;
    // The value pointer may be null; the error is reported all the same.
    EXPECT_FALSE(f.getObjectValue(nullptr, QStringLiteral("abc"), &error));
    EXPECT_EQ(error, qxcropnumber::kConvertErrorKey);
    EXPECT_EQ(f.stringForObjectValue(1.23456), QStringLiteral("1.235"));
    EXPECT_EQ(f.stringForObjectValue(7.0), QStringLiteral("7"));
    for (const char* typed : { "-", "-1", "1x", "1.2.3", " 1" })
        EXPECT_FALSE(f.isPartialStringValid(QString::fromLatin1(typed), nullptr, nullptr)) << typed;
    // A partial text need only be able to become a ratio: "1." may go on to 1.5, and the empty
    // text must pass so that a field can be cleared, though both tables refuse it as a final
    // value.
    for (const char* typed : { "", "1", "1.", "0.25" })
        EXPECT_TRUE(f.isPartialStringValid(QString::fromLatin1(typed), nullptr, nullptr)) << typed;
}

TEST(CropFormatters, SizeFieldTakesWholePixelsOnly)
{
    QXCropTransformNumberFormatter f;
    f.setMinimum(50);
    f.setMaximum(600);
    // The text is cut to whole pixels and then brought within 50 to 600: "12.7" becomes 12 and
    // then 50. The last number is too large for 64 bits and must still end at the maximum instead
    // of wrapping round.
    const struct {
        QString text;
        bool accepted;
        qint64 value;
    } cases[] = {
        { "", false, 50 }, { "0", false, 50 }, { "12.7", false, 50 }, { "300", true, 300 },
        { "601", false, 600 }, { "99999999999999999999", false, 600 },
    };
    for (const auto& c : cases) {
        QVariant value;
        EXPECT_EQ(f.getObjectValue(&value, c.text, nullptr), c.accepted) << c.text.toStdString();
        EXPECT_EQ(value.toLongLong(), c.value) << c.text.toStdString();
    }
    // With the standard bounds a decimal is cut to its whole part and still refused.
    const QXCropTransformNumberFormatter plain;
    QVariant twelve;
    EXPECT_FALSE(plain.getObjectValue(&twelve, QStringLiteral("12.7"), nullptr));
    EXPECT_EQ(twelve.toLongLong(), 12);
    QString error;
    EXPECT_FALSE(plain.getObjectValue(nullptr, QStringLiteral("px"), &error));
    EXPECT_EQ(error, qxcropnumber::kConvertErrorKey);

    // The count is shared by all formatters, so it is compared with its state just before and not
    // with 0.
    const int beeps = QXFormatter::beepCount();
    EXPECT_FALSE(f.isPartialStringValid(QStringLiteral("-"), nullptr, nullptr));
    EXPECT_EQ(QXFormatter::beepCount(), beeps) << "a lone minus is refused quietly";
    EXPECT_FALSE(f.isPartialStringValid(QStringLiteral("12.7"), nullptr, nullptr));
    EXPECT_EQ(QXFormatter::beepCount(), beeps + 1);
    EXPECT_TRUE(f.isPartialStringValid(QStringLiteral("127"), nullptr, nullptr));
    EXPECT_TRUE(f.isPartialStringValid(QString(), nullptr, nullptr));
}

TEST(CropRatios, TagsTitlesAndOrientation)
{
    EXPECT_EQ(qxcropratios::aspectRatioForButtonType(3, {}), QXAspectRatio3x2);
    EXPECT_EQ(qxcropratios::aspectRatioForButtonType(10, {}), QXAspectRatio8x11);
    // Tags that stand for no ratio give a size of 0 by 0.
    EXPECT_EQ(qxcropratios::aspectRatioForButtonType(22, {}), QSizeF(0, 0));
    EXPECT_EQ(qxcropratios::aspectRatioForButtonType(99, {}), QSizeF(0, 0));
    // Custom tags start at 23, so this one reads the first entry of the list passed in.
    EXPECT_EQ(qxcropratios::aspectRatioForButtonType(23, { QStringLiteral("{7, 3}") }), QSizeF(7, 3));
    const QStringList custom { QStringLiteral("{7, 3}") };
    // Titles go by proportion: 2 by 2 reads as 1:1, and 14 by 6 finds the custom 7:3. Orientation
    // counts as well: 4 by 6 is 2:3, while 3 by 7 does not match the custom 7:3 and falls back to
    // "Custom".
    const struct {
        QSizeF ratio;
        const char* title;
    } cases[] = {
        { QXAspectRatioOriginal, "Original" }, { QXAspectRatioTransposed, "Transposed" }, { QXAspectRatioFreeform, "Free" },
        { { 2, 2 }, "1:1 (Square)" }, { { 6, 4 }, "3:2" }, { { 4, 6 }, "2:3" }, { { 11, 8.5 }, "11:8.5" },
        { QXAspectRatioFacebookCover, "Cover" }, { { 14, 6 }, "7:3" }, { { 3, 7 }, "Custom" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxcropratios::ratioButtonTitleForAspectRatio(c.ratio, custom), QString::fromLatin1(c.title))
            << c.title;
    // 20 fixed ratios and Enter Custom (tags 23…27 are the custom ones); separators between groups.
    int entries = 0, separators = 0;
    // A tag of 0 marks a separator, so no real entry may use it.
    for (const auto& entry : qxcropratios::fixedEntries())
        (entry.tag ? entries : separators)++;
    EXPECT_EQ(entries, 21);
    EXPECT_EQ(separators, 6);
}
