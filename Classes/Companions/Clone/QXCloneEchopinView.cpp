/*
 * Connects the clone overlay to the marker driver: it answers the driver's geometry questions from
 * the widget and feeds it window and view events. An event filter sits on the view and on its
 * top-level window, and moves to the new window when the view is reparented. Points arrive y-up
 * and are flipped to Qt's y-down before any mapping.
 */
#include "Classes/Companions/Clone/QXCloneEchopinView.h"

#include "Classes/Tools/Clone/QXCloneAndStampView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

QXCloneEchopinView::QXCloneEchopinView(QXCloneAndStampView* view, QXCloneEchopinDriver::HandleFactory makeHandle)
    : m_view(view), m_driver(*this, std::move(makeHandle))
{
    // Made inside the overlay's constructor: only the QWidget part may be touched here.
    static_cast<QWidget*>(view)->installEventFilter(this);
    observeNotificationsFromWindow(static_cast<QWidget*>(view)->window());
}

QXCloneEchopinView::~QXCloneEchopinView()
{
    stopObservingNotificationsFromWindow(m_window);
}

void QXCloneEchopinView::install()
{
    // The cast is unchecked, so the factory may only be given a QXCloneAndStampView.
    QXCloneMarkerProtocol::setFactory([](QWidget* view) -> std::unique_ptr<QXCloneMarkerProtocol> {
        return std::make_unique<QXCloneEchopinView>(static_cast<QXCloneAndStampView*>(view));
    });
}

bool QXCloneEchopinView::detectPopoverPresence()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && QXSuperPopoverController::popoverControllerIfAvailable(window))
            return true;
    return false;
}

bool QXCloneEchopinView::isWindowKey() const
{
    return m_view && m_view->window()->isActiveWindow();
}

bool QXCloneEchopinView::isViewShown() const
{
    return m_view && m_view->isVisible();
}

bool QXCloneEchopinView::isCursorRectsDisabled() const
{
    return m_view && m_view->isCursorRectsDisabled();
}

QPoint QXCloneEchopinView::toWidget(const QPointF& viewPoint) const
{
    // Flips the y axis: in a view 100 high, y = 30 becomes 70. Rounded, as hit-testing takes whole
    // pixels.
    return QPointF(viewPoint.x(), m_view->height() - viewPoint.y()).toPoint();
}

bool QXCloneEchopinView::hitsView(const QPointF& viewPoint) const
{
    if (!m_view)
        return false;
    QWidget* window = m_view->window();
    // childAt() gives the topmost visible child, so a widget lying over the view at that point
    // makes this false.
    return window->childAt(m_view->mapTo(window, toWidget(viewPoint))) == m_view;
}

QPointF QXCloneEchopinView::convertPointToScreen(const QPointF& viewPoint) const
{
    // A window has no handle until its native window is created.
    if (!m_view || !m_view->window()->windowHandle())
        return {};
    return m_view->mapToGlobal(QPointF(viewPoint.x(), m_view->height() - viewPoint.y()));
}

void QXCloneEchopinView::observeNotificationsFromWindow(QWidget* window)
{
    // A view without a parent is its own window and already has the filter.
    if (!window || window == m_view)
        return;
    m_window = window;
    window->installEventFilter(this);
}

void QXCloneEchopinView::stopObservingNotificationsFromWindow(QWidget* window)
{
    if (window)
        window->removeEventFilter(this);
    if (m_window == window)
        m_window = nullptr;
}

bool QXCloneEchopinView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
            m_driver.windowMove();
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            m_driver.setPopoverShown(detectPopoverPresence());
            // Needed even when the popover state is unchanged, since the setter then returns early
            // and the key window has still changed.
            m_driver.adjustEchopinVisibility();
            break;
        default:
            break;
        }
    } else if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            m_driver.adjustEchopinVisibility();
            break;
        // Sent while the old parent is still in place; ParentChange follows once window() answers
        // the new one.
        case QEvent::ParentAboutToChange:
            stopObservingNotificationsFromWindow(m_window);
            break;
        case QEvent::ParentChange:
            observeNotificationsFromWindow(m_view->window());
            break;
        default:
            break;
        }
    }
    // Only observes: the events go on to their widgets.
    return false;
}
