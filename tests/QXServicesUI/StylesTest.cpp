/*
 * Compares the ready-made menu and popover styles with the values in the property list they are
 * built from. The list must be loaded before a style or colour is asked for, and the
 * reduced-transparency setting is forced so that the desktop's own choice has no effect. That
 * setting decides between the colours with and without blur, and it is consulted when a style is
 * requested.
 */
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Platform/UI/QXWorkspace.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Style = QXSuperMenuSettingsApplicationStyle;

struct StylesTest : ::testing::Test {
    void SetUp() override
    {
        // If the list cannot be loaded, the assertion fails and the test body is skipped.
        ASSERT_TRUE(
            KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + "/Resources/UIProperties.plist"));
        QXWorkspace::setReduceTransparencyOverride(0);
    }
    void TearDown() override
    {
        // Lifts the forced value, which would otherwise stay in place for later tests in the
        // process.
        QXWorkspace::setReduceTransparencyOverride(-1);
    }
};

TEST_F(StylesTest, TheToolbarStyleWithArrowUpDiffersOnlyInTheArrow)
{
    const QXSuperMenuSettings toolbar = Style::applicationToolBarStyle();
    QXSuperMenuSettings arrowUp = Style::applicationToolBarStyleWithArrowUp();
    EXPECT_EQ(toolbar.arrowSize(), QXSuperMenuSettings::defaultSettings().arrowSize());
    EXPECT_EQ(arrowUp.arrowSize(), QSizeF(20, 10));
    arrowUp.setArrowSize(toolbar.arrowSize());
    EXPECT_EQ(arrowUp.popoverOffsetsFromPositionView(), toolbar.popoverOffsetsFromPositionView());
    EXPECT_EQ(arrowUp.arrowDirection(), toolbar.arrowDirection());
    // The toolbar style with the arrow up also carries the wide left margin for its rows.
    EXPECT_EQ(arrowUp.menuItemSettings().leftMargin(), 32);
    EXPECT_EQ(toolbar.popoverOffsetsFromPositionView(), (QXEdgeInsets { 0, 0, 2, 0 }));
}

TEST_F(StylesTest, TheApplicationStyleEndsWithoutABorder)
{
    const QXSuperMenuSettings s = Style::applicationStyle();
    EXPECT_EQ(s.borderWidth(), 0);
    // The border still has a colour, so it is the zero width that keeps it from showing.
    EXPECT_TRUE(s.borderColor().isValid());
    EXPECT_DOUBLE_EQ(
        s.cornerRadius(), KRCommon::uiPropertiesFloatForKey("QXSuperMenuApplicationStyleCornerRadiusKey"));
    EXPECT_EQ(s.color(),
        KRCommon::uiPropertiesColorForKey("QXSuperMenuApplicationStyleBackgroundColorWithBlurKey"));
    EXPECT_EQ(s.contentEdgeInsets(), (QXEdgeInsets { 0, 3, 0, 0 }));
    EXPECT_EQ(s.menuItemSettings().onStateColor(),
        KRCommon::uiPropertiesColorForKey("QXSuperMenuItemApplicationStyleOnStateColorKey"));
    EXPECT_EQ(s.menuItemSettings().onStateImageName(), "menu_tick_mark");
}

TEST_F(StylesTest, ReducedTransparencyTakesTheOpaqueColours)
{
    const QColor translucentPreset = Style::presetPopoverBackbroundColor();
    // QColor stores its channels as 16-bit numbers by default, so 0.8 comes back only nearly
    // exact.
    EXPECT_NEAR(translucentPreset.alphaF(), 0.8, 1e-3);
    EXPECT_NEAR(Style::popoverWithDarkStyleSettings().color().alphaF(), 0.7, 1e-3);

    // Styles requested from here on take the opaque colours; the same calls gave translucent ones
    // before.
    QXWorkspace::setReduceTransparencyOverride(1);
    const QXSuperMenuSettings dark = Style::popoverWithDarkStyleSettings();
    EXPECT_NEAR(dark.color().redF(), 57.0 / 255.0, 1e-3);
    EXPECT_DOUBLE_EQ(dark.color().alphaF(), 1.0);
    EXPECT_EQ(Style::applicationStyle().color(),
        KRCommon::uiPropertiesColorForKey("QXSuperMenuApplicationStyleBackgroundColorWithoutBlurKey"));
    // The presets colour keeps the alpha it is stored with.
    EXPECT_EQ(Style::presetPopoverBackbroundColor(),
        KRCommon::uiPropertiesColorForKey("QXPresetPopoverBackgroundColorKey"));
}

} // namespace
