/*
 * Builds complete menu and popover settings by value. The tool bar look copies applicationStyle(),
 * the arrow-up look copies the tool bar look, and popoverWithApplicationStyleSettings() copies the
 * base as well, so a change there reaches them all. The presets, history and dark looks start from
 * fresh settings and have to be changed on their own. Background colours depend on the
 * transparency setting at the time of the call, so settings built earlier keep the old colour
 * until they are built again.
 */
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"

#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"
#include "Platform/UI/QXWorkspace.h"

QColor QXSuperMenuSettingsApplicationStyle::popoverBackbroundColor()
{
    return KRCommon::uiPropertiesColorForKey(QXWorkspace::accessibilityDisplayShouldReduceTransparency()
            ? QStringLiteral("QXSuperMenuApplicationStyleBackgroundColorWithoutBlurKey")
            : QStringLiteral("QXSuperMenuApplicationStyleBackgroundColorWithBlurKey"));
}

QColor QXSuperMenuSettingsApplicationStyle::presetPopoverBackbroundColor()
{
    QColor color = KRCommon::uiPropertiesColorForKey(QStringLiteral("QXPresetPopoverBackgroundColorKey"));
    // An invalid colour goes back as it came. Otherwise the alpha from the lookup is replaced by
    // 0.8, unless transparency is to be reduced, when it is kept.
    if (color.isValid() && !QXWorkspace::accessibilityDisplayShouldReduceTransparency())
        color.setAlphaF(0.8f);
    return color;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::applicationStyle()
{
    QXSuperMenuSettings s;
    s.setBlurBackground(true);
    s.setCornerRadius(
        KRCommon::uiPropertiesFloatForKey(QStringLiteral("QXSuperMenuApplicationStyleCornerRadiusKey")));
    s.setArrowDirection(64);
    s.setColor(popoverBackbroundColor());
    s.setBorderColor(qxWhite(0, 0.1));
    s.setBorderWidth(1);
    s.setShadowSettings({ 0, -2, 4, 0.5 });
    s.setTopMargin(5);
    s.setBottomMargin(5);
    // The item look is nested in the menu settings; a derived style that wants other items has to
    // replace it as a whole.
    s.setMenuItemSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
    s.setContentEdgeInsets({ 0, 3, 0, 0 });
    // The border width is set once more after the insets: the style ends without a border.
    s.setBorderWidth(0);
    s.setPopoverOffsetsFromPositionView({ 2, 0, 2, 0 });
    s.setItemsSpacing(0);
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle()
{
    QXSuperMenuSettings s = applicationStyle();
    s.setArrowDirection(8);
    s.setPopoverOffsetsFromPositionView({ 0, 0, 2, 0 });
    // Takes the place of the item settings that applicationStyle() put in, which would otherwise
    // keep margins of 20 where the tool bar look has 32.
    s.setMenuItemSettings(QXSuperMenuItemSettingsApplicationStyle::applicationToolBarStyle());
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::applicationToolBarStyleWithArrowUp()
{
    QXSuperMenuSettings s = applicationToolBarStyle();
    // The direction and the item settings are already these after applicationToolBarStyle(); the
    // arrow size is what sets this look apart.
    s.setArrowDirection(8);
    s.setArrowSize(QSizeF(20, 10));
    s.setMenuItemSettings(QXSuperMenuItemSettingsApplicationStyle::applicationToolBarStyle());
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithApplicationStyleSettings()
{
    // What is not set below comes from the base, including the border width of 0 it ends with and
    // its margins of 5.
    QXSuperMenuSettings s = applicationStyle();
    s.setArrowSize(QSizeF(20, 7));
    s.setPopoverOffsetsFromPositionView({ 4, 4, 4, 4 });
    s.setPopoverOffset(QPointF(0, 0));
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithPresetsStyleSettings()
{
    // Starts from a default-constructed object, so the top and bottom margins, the item spacing
    // and the offsets are the class defaults and not those of applicationStyle().
    QXSuperMenuSettings s;
    s.setBlurBackground(true);
    s.setCornerRadius(5);
    s.setArrowDirection(16);
    s.setArrowSize(QSizeF(20, 7));
    s.setColor(presetPopoverBackbroundColor());
    s.setBorderColor(qxWhite(0, 0.2));
    s.setBorderWidth(1);
    s.setShadowSettings({ 0, 2, 4, 0.3 });
    s.setMenuItemSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
    s.setContentEdgeInsets({ 0, 0, 0, 0 });
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithHistoryStyleSettings()
{
    QXSuperMenuSettings s;
    s.setArrowSize(QSizeF(28, 11));
    s.setPopoverOffsetsFromPositionView({ 4, 4, 4, 4 });
    s.setPopoverOffset(QPointF(0, 0));
    s.setBorderWidth(1);
    s.setBlurBackground(true);
    s.setCornerRadius(5);
    s.setArrowDirection(8);
    // Shares its background with applicationStyle(), so a change to that colour shows in both,
    // while the border, the shadow and the margins are separate.
    s.setColor(popoverBackbroundColor());
    s.setBorderColor(qxWhite(0, 0.2));
    s.setShadowSettings({ 0, -2, 4, 0.3 });
    s.setTopMargin(4);
    s.setBottomMargin(4);
    s.setMenuItemSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
    s.setContentEdgeInsets({ 0, 0, 0, 0 });
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithDarkStyleSettings()
{
    // Starts from defaultSettings() and sets no item settings, so the items keep what that call
    // gives them. The colour test below reads the opposite way from
    // accessibilityDisplayShouldReduceTransparency(): true picks the translucent 23/255 at 0.7,
    // false the opaque 57/255.
    QXSuperMenuSettings s = QXSuperMenuSettings::defaultSettings();
    s.setCornerRadius(4);
    s.setArrowSize(QSizeF(20, 7));
    s.setBorderColor(qxWhite(60.0 / 255.0, 1));
    s.setBorderWidth(1);
    // reduceTransparency() answers true when translucency may be used.
    s.setColor(QXWorkspace::reduceTransparency() ? qxWhite(23.0 / 255.0, 0.7) : qxWhite(57.0 / 255.0, 1));
    s.setShadowSettings({ 0, -3, 6, 0 });
    s.setBlurBackground(true);
    s.setContentEdgeInsets({ 0, 0, 0, 0 });
    return s;
}
