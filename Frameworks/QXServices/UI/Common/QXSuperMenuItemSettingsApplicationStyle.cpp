/*
 * Builds menu item settings by value. The tool bar look starts from a copy of the application
 * look, so a change to the base reaches it wherever it sets no value of its own.
 */
#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"

#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"

QXSuperMenuItemSettings QXSuperMenuItemSettingsApplicationStyle::applicationStyle()
{
    QXSuperMenuItemSettings s;
    // Two colours and two separator measures are looked up by key on each call; the rest is fixed
    // here.
    s.setOnStateColor(
        KRCommon::uiPropertiesColorForKey(QStringLiteral("QXSuperMenuItemApplicationStyleOnStateColorKey")));
    s.setOffStateColor(Qt::white);
    s.setHighlightStateColor(Qt::white);
    s.setSelectionColor(KRCommon::uiPropertiesColorForKey(
        QStringLiteral("QXSuperMenuItemApplicationStyleSelectionColorKey")));
    s.setDisabledStateAlpha(0.5);
    s.setSeparatorColor(qxWhite(105.0 / 255.0, 0.4));
    s.setSeparatorLineWidth(KRCommon::uiPropertiesFloatForKey(
        QStringLiteral("QXSuperMenuItemApplicationStyleSeparatorLineWidth")));
    s.setLeftMargin(20);
    s.setRightMargin(20);
    s.setSeparatorHeight(
        KRCommon::uiPropertiesFloatForKey(QStringLiteral("QXSuperMenuItemApplicationStyleSeparatorHeight")));
    s.setOnStateImageName(QStringLiteral("menu_tick_mark"));
    s.setHighlightedOnStateImageName(QStringLiteral("menu_tick_mark"));
    return s;
}

QXSuperMenuItemSettings QXSuperMenuItemSettingsApplicationStyle::applicationToolBarStyle()
{
    QXSuperMenuItemSettings s = applicationStyle();
    // Repeats the base value, so changing the alpha in applicationStyle() alone leaves tool bar
    // items at 0.5.
    s.setDisabledStateAlpha(0.5);
    // Colour, height and line width of the separator are all replaced, so the looked-up measures
    // play no part in this look.
    s.setSeparatorColor(qxWhite(0.24, 1));
    s.setLeftMargin(32);
    s.setRightMargin(32);
    s.setSeparatorHeight(12);
    s.setSeparatorLineWidth(2);
    return s;
}
