#include "Classes/Companions/Clone/QXCloneEchopinView.h"

#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

QXCloneEchopinView::QXCloneEchopinView(QWidget* view, QXCloneEchopinDriver::HandleFactory makeHandle)
    : m_view(view), m_driver(*this, std::move(makeHandle))
{
    view->installEventFilter(this);
    observeNotificationsFromWindow(view->window());
    adjustEventsMonitor();
}

QXCloneEchopinView::~QXCloneEchopinView()
{
    if (m_monitor)
        QXEventMonitor::shared().removeMonitor(m_monitor);
    stopObservingNotificationsFromWindow(m_window);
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
    return m_pointerOver;
}

QPoint QXCloneEchopinView::toWidget(const QPointF& viewPoint) const
{
    return QPointF(viewPoint.x(), m_view->height() - viewPoint.y()).toPoint();
}

bool QXCloneEchopinView::hitsView(const QPointF& viewPoint) const
{
    if (!m_view)
        return false;
    QWidget* window = m_view->window();
    return window->childAt(m_view->mapTo(window, toWidget(viewPoint))) == m_view;
}

QPointF QXCloneEchopinView::convertPointToScreen(const QPointF& viewPoint) const
{
    if (!m_view || !m_view->window()->windowHandle())
        return {};
    return m_view->mapToGlobal(QPointF(viewPoint.x(), m_view->height() - viewPoint.y()));
}

void QXCloneEchopinView::observeNotificationsFromWindow(QWidget* window)
{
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
            adjustEventsMonitor();
            m_driver.adjustEchopinVisibility();
            break;
        default:
            break;
        }
    } else if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            m_pointerOver = event->type() == QEvent::Enter;
            m_driver.adjustEchopinVisibility();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            adjustEventsMonitor();
            m_driver.adjustEchopinVisibility();
            break;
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
    return false;
}

void QXCloneEchopinView::adjustEventsMonitor()
{
    const bool wanted = isViewShown() && isWindowKey();
    if (wanted == (m_monitor != 0))
        return;
    if (!wanted) {
        QXEventMonitor::shared().removeMonitor(m_monitor);
        m_monitor = 0;
        return;
    }
    // Pointer moves and Option; the events go on as they came.
    m_monitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseMove, QEvent::KeyPress, QEvent::KeyRelease },
        [this](QObject*, QEvent* event) {
            const auto* input = static_cast<QInputEvent*>(event);
            bool alt = input->modifiers().testFlag(Qt::AltModifier);
            if (event->type() != QEvent::MouseMove && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Alt)
                alt = event->type() == QEvent::KeyPress;
            m_driver.setOptionPressed(alt);
            return false;
        });
}
