/*
 * Styles a scroll bar as a thin rounded knob on a transparent track, building one style sheet for
 * its orientation.
 */
#include "Frameworks/QXServices/UI/Common/QXAbstractScroller.h"

#include <QScrollBar>

void QXAbstractScroller::install(QScrollBar* bar, const QMargins& insets) const
{
    if (!bar)
        return;
    const bool vertical = bar->orientation() == Qt::Vertical;
    // Only the inset on the bar's outer side counts. A right inset of 4 with the default widths
    // gives a vertical bar of 3 + 4 = 7 pixels with a margin of 4, which leaves 3 for the knob.
    const int edge = std::max(0, vertical ? insets.right() : insets.bottom());
    const int thickness = int(std::max(scrollerWidth, knobSlotWidth)) + edge;
    const QString knob = knobColor.name(QColor::HexArgb);
    const QString sheet = vertical
        ? QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: %1px; margin: 0 %2px 0 0; }"
            "QScrollBar::handle:vertical { background: %3; border-radius: %4px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        : QStringLiteral(
            "QScrollBar:horizontal { background: transparent; height: %1px; margin: 0 0 %2px 0; }"
            "QScrollBar::handle:horizontal { background: %3; border-radius: %4px; min-width: 24px; }"
            "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
            "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }");
    // The radius is held to half the knob's width: with the defaults, min(5, 1.5) = 1.5.
    bar->setStyleSheet(
        sheet.arg(thickness).arg(edge).arg(knob).arg(std::min(cornerRadius, scrollerWidth / 2)));
    // Keeps the insets as given, negative ones included.
    bar->setProperty("qxScrollerInsets", QVariant::fromValue(insets));
}
