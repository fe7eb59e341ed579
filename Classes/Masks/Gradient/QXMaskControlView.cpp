/*
 * Supplies what an on-canvas mask control needs around its own geometry: a pointer monitor that
 * feeds button-free moves to the subclass's hit test, flags that repaint when they change, and
 * handlers that swallow wheel and native gesture events. A subclass calls installMonitor at
 * set-up, and its updateStateForEvent can call followPointer to learn whether the pointer is
 * inside. The destructor removes the monitor again.
 */
#include "Classes/Masks/Gradient/QXMaskControlView.h"

#include "Platform/UI/QXEventMonitor.h"

#include <QPointer>

QXMaskControlView::QXMaskControlView(QWidget* parent)
    : QXSMouseEventTrackingView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

QXMaskControlView::~QXMaskControlView()
{
    if (m_monitor)
        QXEventMonitor::shared().removeMonitor(m_monitor);
}

// False tells the caller that its set-up has already run; an m_monitor of zero stands for no
// monitor.
bool QXMaskControlView::installMonitor()
{
    if (m_monitor)
        return false;
    QPointer<QXMaskControlView> weak(this);
    // Pointer moves anywhere in the application, so the lines hide when it leaves the control.
    m_monitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseMove }, [weak](QObject*, QEvent* event) {
        // Moves with the left button down are skipped: a drag must keep the state chosen by the
        // last hover test.
        auto* move = static_cast<QMouseEvent*>(event);
        if (weak && !(move->buttons() & Qt::LeftButton))
            weak->updateStateForEvent(weak->mapFromGlobal(move->globalPosition()));
        return false;
    });
    m_userInteractionEnabled = true;
    return true;
}

void QXMaskControlView::setWaitingFlag(bool wait)
{
    if (wait == m_waitForBeginning)
        return;
    m_waitForBeginning = wait;
    update();
}

bool QXMaskControlView::followPointer(QPointF point)
{
    const bool inside = rect().contains(point.toPoint());
    // The two flags are equal only when the stored one is out of date, so a repaint is asked for
    // just when the pointer crosses the edge.
    if (inside == m_linesHidden) {
        m_linesHidden = !inside;
        update();
    }
    return inside;
}

void QXMaskControlView::wheelEvent(QWheelEvent* event)
{
    // The canvas under the control neither scrolls nor zooms.
    event->accept();
}

bool QXMaskControlView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        event->accept();
        return true;
    }
    return QXSMouseEventTrackingView::event(event);
}
