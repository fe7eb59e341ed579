#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"

#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"

QXSuperMenuItemSettings QXSuperMenuItemSettingsApplicationStyle::applicationStyle()
{
    QXSuperMenuItemSettings s;
    s.onStateColor
        = KRCommon::uiPropertiesColorForKey(QStringLiteral("QXSuperMenuItemApplicationStyleOnStateColorKey"));
    s.offStateColor = Qt::white;
    s.highlightStateColor = Qt::white;
    s.selectionColor = KRCommon::uiPropertiesColorForKey(
        QStringLiteral("QXSuperMenuItemApplicationStyleSelectionColorKey"));
    s.disabledStateAlpha = 0.5;
    s.separatorColor = qxWhite(105.0 / 255.0, 0.4);
    s.separatorLineWidth = KRCommon::uiPropertiesFloatForKey(
        QStringLiteral("QXSuperMenuItemApplicationStyleSeparatorLineWidth"));
    s.leftMargin = 20;
    s.rightMargin = 20;
    s.separatorHeight
        = KRCommon::uiPropertiesFloatForKey(QStringLiteral("QXSuperMenuItemApplicationStyleSeparatorHeight"));
    s.onStateImageName = QStringLiteral("menu_tick_mark");
    s.highlightedOnStateImageName = QStringLiteral("menu_tick_mark");
    return s;
}

QXSuperMenuItemSettings QXSuperMenuItemSettingsApplicationStyle::applicationToolBarStyle()
{
    QXSuperMenuItemSettings s = applicationStyle();
    s.disabledStateAlpha = 0.5;
    s.separatorColor = qxWhite(0.24, 1);
    s.leftMargin = 32;
    s.rightMargin = 32;
    s.separatorHeight = 12;
    s.separatorLineWidth = 2;
    return s;
}
