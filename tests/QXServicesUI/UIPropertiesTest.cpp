/*
 * Checks how interface properties are read as colours, numbers, flags and raw objects, and which
 * alert types have texts. The properties are held in static state behind KRCommon, so a test that
 * replaces them would change what later tests in the process read. The fixture therefore loads the
 * shipped list again after each of its tests. The alert test reads no properties and does without
 * the fixture.
 */
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/QXPropertyList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest runs TearDown even when a fatal assertion ends the body early, so the reload does not
// depend on a test passing.
struct UIPropertiesTest : ::testing::Test {
    // Later tests of the program find the shipped properties, as a first read would.
    void TearDown() override { KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + "/Resources/UIProperties.plist"); }
};

TEST_F(UIPropertiesTest, ColoursComeInTwoFormsAndAnythingElseIsNone)
{
    QColor grey(0x9f, 0x9f, 0x9f);
    QColor halfGrey = grey;
    // QColor stores alpha as a 16-bit integer, so the expected colour is made from the same 0.5.
    // An 8-bit alpha of 127 or 128 would not compare equal.
    halfGrey.setAlphaF(0.5);
    // The first two entries are the accepted colour forms. The next two are dictionaries with one
    // member of the wrong type, and the rest are bare values for the number and flag readers.
    KRCommon::setUIProperties(QVariantMap {
        { "plain", "#9f9f9f" },
        { "withAlpha", QVariantMap { { "string", "#9f9f9f" }, { "alpha", 0.5 } } },
        { "alphaAsText", QVariantMap { { "string", "#9f9f9f" }, { "alpha", "0.5" } } },
        { "noString", QVariantMap { { "string", 9 }, { "alpha", 0.5 } } },
        { "number", 12 },
        { "text", "wide" },
        { "flag", true },
    });
    EXPECT_EQ(KRCommon::uiPropertiesColorForKey("plain"), grey);
    EXPECT_EQ(KRCommon::uiPropertiesColorForKey("withAlpha"), halfGrey);
    EXPECT_FALSE(KRCommon::uiPropertiesColorForKey("alphaAsText").isValid()); // not the opaque grey
    // An invalid QColor keeps "no colour" apart from black, which is a valid colour.
    EXPECT_FALSE(KRCommon::uiPropertiesColorForKey("noString").isValid());
    EXPECT_FALSE(KRCommon::uiPropertiesColorForKey("number").isValid());
    EXPECT_FALSE(KRCommon::uiPropertiesColorForKey("missing").isValid());
    EXPECT_DOUBLE_EQ(KRCommon::uiPropertiesFloatForKey("number"), 12);
    // Text reads as 0 here, so a caller cannot tell a wrong type from a stored zero.
    EXPECT_DOUBLE_EQ(KRCommon::uiPropertiesFloatForKey("text"), 0);
    // QVariant's own toBool would turn "wide" into true, so the reader has to look at the type
    // before converting.
    EXPECT_FALSE(KRCommon::uiPropertiesBoolForKey("text"));
    EXPECT_TRUE(KRCommon::uiPropertiesBoolForKey("flag"));
}

TEST_F(UIPropertiesTest, WithoutTheFileEverythingReadsEmpty)
{
    // A failed load must also empty the lookups, or values from an earlier load would linger. Both
    // keys read below exist in the shipped list, so they would reveal leftovers.
    EXPECT_FALSE(KRCommon::loadUIPropertiesFromFile("/nonexistent/UIProperties.plist"));
    EXPECT_FALSE(KRCommon::uiPropertiesObjectForKey("QXToolbarViewControllerBackgroundColorKey").isValid());
    EXPECT_DOUBLE_EQ(KRCommon::uiPropertiesFloatForKey("QXSuperMenuApplicationStyleCornerRadiusKey"), 0);
}

TEST_F(UIPropertiesTest, TheShippedListHasEveryKeyTheInterfaceReads)
{
    // Fatal, because without the list each key below would fail and hide the real cause.
    ASSERT_TRUE(
        KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + "/Resources/UIProperties.plist"));
    const char* colours[] = {
        "QXSuperMenuApplicationStyleBackgroundColorWithBlurKey",
        "QXSuperMenuApplicationStyleBackgroundColorWithoutBlurKey",
        "QXPresetPopoverBackgroundColorKey",
        "QXSuperMenuItemApplicationStyleOnStateColorKey",
        "QXSuperMenuItemApplicationStyleSelectionColorKey",
        "QXToolbarViewControllerBackgroundColorKey",
        "QXHeaderToolsControllerBackgroundColorKey",
        "QXHistogramViewBackgroundColorKey",
        "QXInfoViewControllerBackgroundColorKey",
        "QXLayerListViewControllerBackgroundColorKey",
        "QXLayerViewControllerActiveLayerColorKey",
        "QXLayerViewControllerSelectedLayerColorKey",
        "QXLayerViewControllerInactiveLayerColorKey",
        "QXParamHeaderViewControllerColorKey",
        "QXAdjustViewControllerBackgroundColorKey",
        "QXAdjustListViewControllerBackgroundColorKey",
        "QXAdjustListHeaderControllerBackgroundColorKey",
        "QXEffectParametersTabGroupsViewControllerSegmentedButtonDefaultColorKey",
        "QXPresetViewControllerBackgroundColorKey",
        "QXSaveAsPresetViewControllerBackgroundColorKey",
        "QXBatchProcessingBackgroundColor",
        "QXBatchProcessingHeaderColor",
        "QXBatchProcessingPresetTableColor",
    };
    // The fatal check on validity stops at the first bad key, while a colour that is too light is
    // noted and the loop goes on.
    for (const char* key : colours) {
        const QColor colour = KRCommon::uiPropertiesColorForKey(key);
        ASSERT_TRUE(colour.isValid()) << key;
        if (QByteArray(key).contains("Background")) { // a dark interface
            // HSL lightness is the mean of the largest and smallest channel, so a grey of 76
            // passes (76 / 255 is about 0.298) and 77 does not.
            EXPECT_LT(colour.lightnessF(), 0.3) << key;
        }
    }
    // A missing or non-numeric entry reads as 0, so being above zero also proves that the key is
    // there.
    for (const char* key :
        { "QXSuperMenuApplicationStyleCornerRadiusKey", "QXSuperMenuItemApplicationStyleSeparatorLineWidth",
            "QXSuperMenuItemApplicationStyleSeparatorHeight", "QXLayerListViewControllerItemsSpacingKey",
            "QXPresetGroupCellImageScaling" })
        EXPECT_GT(KRCommon::uiPropertiesFloatForKey(key), 0) << key;
    EXPECT_TRUE(KRCommon::uiPropertiesObjectForKey("QXBatchProcessingClockwiseSpiner").isValid());
}

TEST(KRCommonAlerts, OnlyTheImageSizeAlertHasTexts)
{
    // value_or turns a missing text into a failed comparison instead of reading an empty optional.
    EXPECT_EQ(KRCommon::messageTextForAlertType(0).value_or(""), "Incorrect image size");
    EXPECT_EQ(
        KRCommon::informativeTextForAlertType(0).value_or(""), "The minimum image size is 50x50 pixels.");
    EXPECT_FALSE(KRCommon::messageTextForAlertType(1).has_value());
    EXPECT_FALSE(KRCommon::informativeTextForAlertType(1).has_value());
}

} // namespace
