#pragma once

#include <QColor>
#include <QMargins>

class QScrollBar;

// The application's thin scroller: a rounded knob in a narrow slot, drawn
// through the scroll bar's style sheet. Insets move the slot in from the edge.
struct QXAbstractScroller {
    double cornerRadius = 5;
    QColor knobColor { 255, 255, 255, 51 };
    double scrollerWidth = 3;
    double knobSlotWidth = 3;

    // Positive insets move the slot away from the edge; negative ones cannot leave the view and count as 0.
    void install(QScrollBar* bar, const QMargins& insets) const;
};
