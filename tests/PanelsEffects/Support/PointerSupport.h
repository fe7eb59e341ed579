#pragma once

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace pointertest {

// The pointer moved onto a point of `widget` with no button held, as the window system reports
// it: the cursor goes there too, since hover tests read it.
inline void movePointer(QWidget* widget, QPoint at)
{
    QCursor::setPos(widget->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Puts the pointer back where it was, so later tests do not start with it over their rows.
struct PointerKeeper {
    QPoint was = QCursor::pos();
    ~PointerKeeper() { QCursor::setPos(was); }
};

} // namespace pointertest
