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
    if (color.isValid() && !QXWorkspace::accessibilityDisplayShouldReduceTransparency())
        color.setAlphaF(0.8f);
    return color;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::applicationStyle()
{
    QXSuperMenuSettings s;
    s.blurBackground = true;
    s.cornerRadius
        = KRCommon::uiPropertiesFloatForKey(QStringLiteral("QXSuperMenuApplicationStyleCornerRadiusKey"));
    s.arrowDirection = 64;
    s.color = popoverBackbroundColor();
    s.borderColor = qxWhite(0, 0.1);
    s.borderWidth = 1;
    s.shadowSettings = { 0, -2, 4, 0.5 };
    s.topMargin = 5;
    s.bottomMargin = 5;
    s.menuItemSettings = QXSuperMenuItemSettingsApplicationStyle::applicationStyle();
    s.contentEdgeInsets = { 0, 3, 0, 0 };
    // The border width is set once more after the insets: the style ends without a border.
    s.borderWidth = 0;
    s.popoverOffsetsFromPositionView = { 2, 0, 2, 0 };
    s.itemsSpacing = 0;
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle()
{
    QXSuperMenuSettings s = applicationStyle();
    s.arrowDirection = 8;
    s.popoverOffsetsFromPositionView = { 0, 0, 2, 0 };
    s.menuItemSettings = QXSuperMenuItemSettingsApplicationStyle::applicationToolBarStyle();
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::applicationToolBarStyleWithArrowUp()
{
    QXSuperMenuSettings s = applicationToolBarStyle();
    s.arrowDirection = 8;
    s.arrowSize = QSizeF(20, 10);
    s.menuItemSettings = QXSuperMenuItemSettingsApplicationStyle::applicationToolBarStyle();
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithApplicationStyleSettings()
{
    QXSuperMenuSettings s = applicationStyle();
    s.arrowSize = QSizeF(20, 7);
    s.popoverOffsetsFromPositionView = { 4, 4, 4, 4 };
    s.popoverOffset = QPointF(0, 0);
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithPresetsStyleSettings()
{
    QXSuperMenuSettings s;
    s.blurBackground = true;
    s.cornerRadius = 5;
    s.arrowDirection = 16;
    s.arrowSize = QSizeF(20, 7);
    s.color = presetPopoverBackbroundColor();
    s.borderColor = qxWhite(0, 0.2);
    s.borderWidth = 1;
    s.shadowSettings = { 0, 2, 4, 0.3 };
    s.menuItemSettings = QXSuperMenuItemSettingsApplicationStyle::applicationStyle();
    s.contentEdgeInsets = { 0, 0, 0, 0 };
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithHistoryStyleSettings()
{
    QXSuperMenuSettings s;
    s.arrowSize = QSizeF(28, 11);
    s.popoverOffsetsFromPositionView = { 4, 4, 4, 4 };
    s.popoverOffset = QPointF(0, 0);
    s.borderWidth = 1;
    s.blurBackground = true;
    s.cornerRadius = 5;
    s.arrowDirection = 8;
    s.color = popoverBackbroundColor();
    s.borderColor = qxWhite(0, 0.2);
    s.shadowSettings = { 0, -2, 4, 0.3 };
    s.topMargin = 4;
    s.bottomMargin = 4;
    s.menuItemSettings = QXSuperMenuItemSettingsApplicationStyle::applicationStyle();
    s.contentEdgeInsets = { 0, 0, 0, 0 };
    return s;
}

QXSuperMenuSettings QXSuperMenuSettingsApplicationStyle::popoverWithDarkStyleSettings()
{
    QXSuperMenuSettings s = QXSuperMenuSettings::defaultSettings();
    s.cornerRadius = 4;
    s.arrowSize = QSizeF(20, 7);
    s.borderColor = qxWhite(60.0 / 255.0, 1);
    s.borderWidth = 1;
    // reduceTransparency() answers true when translucency may be used.
    s.color = QXWorkspace::reduceTransparency() ? qxWhite(23.0 / 255.0, 0.7) : qxWhite(57.0 / 255.0, 1);
    s.shadowSettings = { 0, -3, 6, 0 };
    s.blurBackground = true;
    s.contentEdgeInsets = { 0, 0, 0, 0 };
    return s;
}
