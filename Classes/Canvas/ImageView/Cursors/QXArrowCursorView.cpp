/*
 * Watches mouse moves through a shared event monitor and puts the arrow on the whole view while a
 * plain descendant is under the pointer. Moves, geometry changes and showing or hiding lead to the
 * same hit test, whose answer goes through one setter that acts only on a change. The monitor is
 * held from construction to destruction.
 */
#include "Classes/Canvas/ImageView/Cursors/QXArrowCursorView.h"

#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

QXArrowCursorView::QXArrowCursorView(QWidget* parent)
    : QXAbstractBackgroundView(parent)
{
    m_eventsMonitor = QXEventMonitor::shared().addLocalMonitor(
        { QEvent::MouseMove }, [self = QPointer<QXArrowCursorView>(this)](QObject*, QEvent* event) {
            if (self)
                self->adjustCursorAtGlobalPosition(static_cast<QMouseEvent*>(event)->globalPosition());
            return false;
        });
}

QXArrowCursorView::~QXArrowCursorView()
{
    QXEventMonitor::shared().removeMonitor(m_eventsMonitor);
}

void QXArrowCursorView::adjustCursor()
{
    adjustCursorAtGlobalPosition(QCursor::pos());
}

void QXArrowCursorView::adjustCursorAtGlobalPosition(const QPointF& global)
{
    QWidget* top = window();
    // In an inactive window the test is skipped and the present cursor state stays.
    if (!top || top != QApplication::activeWindow())
        return;
    const QPoint p = mapFromGlobal(global).toPoint();
    QWidget* hit = isVisible() && rect().contains(p) ? childAt(p) : nullptr;
    // Over the view itself or a descendant with its own cursor, nothing is forced.
    const bool force = hit && !dynamic_cast<QXCustomCursorProtocol*>(hit);
    setCursorRectsDisabled(force);
}

void QXArrowCursorView::setCursorRectsDisabled(bool disabled)
{
    if (disabled == m_cursorRectsDisabled)
        return;
    m_cursorRectsDisabled = disabled;
    if (disabled)
        setCursor(customCursor());
    else
        unsetCursor();
}

bool QXArrowCursorView::event(QEvent* event)
{
    const bool handled = QXAbstractBackgroundView::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        adjustCursor();
        break;
    // Gives the cursor back before the view leaves its parent, without a hit test.
    case QEvent::ParentAboutToChange:
        setCursorRectsDisabled(false);
        break;
    default:
        break;
    }
    // The base class has already handled the event, and its answer is passed on unchanged.
    return handled;
}
