/*
 * Shows a popover's content either through the framework's popover or in a frameless window of its
 * own, chosen when the controller is constructed. Methods that present or close test
 * m_systemPopover and hand over to the base class when it is null. For the own window, presenting
 * places it beside an anchor, starts an input monitor and adds the controller to a process-wide
 * list of shown popovers. The three ways of closing clear m_systemShown first and end in
 * closeSystemPopover, which undoes what presenting set up.
 */
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"

#include "Frameworks/QXServices/UI/Controls/QXSView.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

bool& extensionRoad()
{
    static bool on = false;
    return on;
}

// Presenting loops over a copy of this list, because closing another popover removes its entry
// here. The entries are weak, and each removal also sweeps out those whose controller is gone.
QList<QPointer<QXASuperPopoverController>>& shownExtensionPopovers()
{
    static QList<QPointer<QXASuperPopoverController>> list;
    return list;
}

// Any popover window, of this road or the framework's.
bool isPopoverWindow(QWidget* window)
{
    // The extension popover class declares no Q_OBJECT, so a dynamic_cast is what tells it apart.
    return dynamic_cast<QXAExtensionPopover*>(window) || QXSuperPopoverController::popoverControllerIfAvailable(window);
}

constexpr int kAnchorSide = 10;

} // namespace

// The flag is read when a controller is constructed, so switching it later leaves existing
// controllers on the road they started with.
void QXASuperPopoverController::setUsesExtensionPopovers(bool on) { extensionRoad() = on; }
bool QXASuperPopoverController::usesExtensionPopovers() { return extensionRoad(); }

QXASuperPopoverController::QXASuperPopoverController(
    QWidget* contentViewController, QWidget* ownerWindow, bool systemPopover)
    : QXSuperPopoverController(contentViewController, ownerWindow)
{
    // Without content no window is made even when one was asked for, and the controller then
    // behaves as the framework's.
    if (!contentViewController)
        return;
    // Polishing comes first so that the style's fonts and margins count in the size, which the
    // background takes over below.
    contentViewController->ensurePolished();
    contentViewController->adjustSize();
    if (!systemPopover)
        return;
    // The owner window plays no part: the popover is a window of its own.
    m_systemPopover = new QXAExtensionPopover(this);
    auto* background = new QXAExtensionPopoverBackgroundView(m_systemPopover);
    background->setObjectName(QStringLiteral("QXAExtensionPopoverBackgroundView"));
    background->resize(contentViewController->size());
    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content now belongs to the background, and so is destroyed together with the popover
    // window.
    contentViewController->setParent(background);
    layout->addWidget(contentViewController);
    auto* windowLayout = new QVBoxLayout(m_systemPopover);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(background);
}

QXASuperPopoverController::~QXASuperPopoverController()
{
    removeEventMonitors();
    shownExtensionPopovers().removeIf([this](const auto& p) { return !p || p == this; });
    // The anchor is a child of the caller's view and the popover window has no parent, so both are
    // deleted here. Either pointer may already be null.
    delete m_systemPopoverFromView.data();
    delete m_systemPopover.data();
}

void QXASuperPopoverController::presentPopoverFromRect(const QRectF& rect, QWidget* view, const QMouseEvent* event,
    quint64 preferredArrowDirection, bool anchorsToPositionView)
{
    if (!m_systemPopover) {
        QXSuperPopoverController::presentPopoverFromRect(rect, view, preferredArrowDirection, anchorsToPositionView);
        return;
    }
    if (!view)
        return;
    // A new popover closes the shown ones, unless it opens from inside one of them.
    for (const auto& other : std::vector(shownExtensionPopovers().begin(), shownExtensionPopovers().end()))
        if (other && other != this && view->window() != other->m_systemPopover)
            other->closePopover();
    switch (preferredArrowDirection) {
    case qxarrow::kRight: m_systemPopover->edge = 2; break;
    case qxarrow::kLeft: m_systemPopover->edge = 0; break;
    case qxarrow::kAbove: m_systemPopover->edge = 3; break;
    default: m_systemPopover->edge = 1; break;
    }
    QWidget* anchor = view;
    // A mouse event replaces the whole view as anchor with a small invisible widget at the
    // pointer, and overrides the arrow direction with the right side. An event at x 30 in the view
    // gives an anchor over 30 to 39, and the popover starts at 40.
    if (event) {
        delete m_systemPopoverFromView.data();
        m_systemPopoverFromView = new QWidget(view);
        m_systemPopoverFromView->setObjectName(QStringLiteral("QXAExtensionPopoverAnchor"));
        m_systemPopoverFromView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_systemPopoverFromView->setGeometry(
            QRect(view->mapFromGlobal(event->globalPosition().toPoint()), QSize(kAnchorSide, kAnchorSide)));
        m_systemPopoverFromView->show();
        anchor = m_systemPopoverFromView;
        m_systemPopover->edge = 2;
    }
    if (auto* background = m_systemPopover->findChild<QXAExtensionPopoverBackgroundView*>()) {
        background->blurred = blurBackground;
        background->backgroundColor = color;
    }
    // The handler id is kept, so presenting again while the monitor is active adds no second one.
    // The weak pointer lets an event that arrives after the controller's end pass.
    if (closesWhenPopoverResignsKey && !m_eventHandler) {
        QPointer<QXASuperPopoverController> weak(this);
        m_eventHandler = QXEventMonitor::shared().addLocalMonitor(monitoredEvents(),
            [weak](QObject* receiver, QEvent* e) { return weak && weak->handleLocalEvent(receiver, e); });
    }
    // Presenting again may use a view in another window, so the link to the former window is
    // dropped first.
    QObject::disconnect(m_ownerGone);
    m_ownerGone = connect(view->window(), &QObject::destroyed, this, [this] { closePopover(); });

    // Placed on the chosen side of the whole anchor.
    m_systemPopover->adjustSize();
    const QRect area(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QSize size = m_systemPopover->size();
    QPoint at;
    // For an anchor at (100, 200) of 40 by 20 and a popover of 200 by 100, side 1 gives x 119 -
    // 100 = 19 and y 200 + 20 = 220, while side 3 gives y 200 - 100 = 100. QRect's centre rounds
    // down, hence 119.
    switch (m_systemPopover->edge) {
    case 0: at = QPoint(area.left() - size.width(), area.center().y() - size.height() / 2); break;
    case 2: at = QPoint(area.left() + area.width(), area.center().y() - size.height() / 2); break;
    case 3: at = QPoint(area.center().x() - size.width() / 2, area.top() - size.height()); break;
    default: at = QPoint(area.center().x() - size.width() / 2, area.top() + area.height()); break;
    }
    m_systemPopover->move(at);
    m_systemPopover->show();
    if (auto* background = m_systemPopover->findChild<QXAExtensionPopoverBackgroundView*>())
        background->viewDidMoveToWindow();
    m_systemPopover->raise();
    // Set before the notification, so observers already find the popover shown. Removing the old
    // entry before appending keeps one entry per controller.
    m_systemShown = true;
    shownExtensionPopovers().removeIf([this](const auto& p) { return !p || p == this; });
    shownExtensionPopovers().append(this);
    QXNotificationCenter::defaultCenter().post(kQXSuperPopoverDidShow, nullptr);
}

QSet<QEvent::Type> QXASuperPopoverController::monitoredEvents() const
{
    return { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseMove, QEvent::KeyPress,
        QEvent::KeyRelease };
}

// Answering true swallows the event, false lets it go on to its receiver.
bool QXASuperPopoverController::handleLocalEvent(QObject* receiver, QEvent* event)
{
    if (!m_systemShown)
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* window = widget ? widget->window() : nullptr;
    // This mode is decided before the closing rules, so while it is on, no click or key closes the
    // popover from here.
    if (skipMouseAndKeyEventsHandling)
        return window && window == m_systemPopover;
    if (!widget || isPopoverWindow(window))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // A left press outside closes the popover and goes no further, so it does not also act on
        // what lies under it. A right press closes it too but still reaches its receiver, which
        // can open a context menu.
        if (button == Qt::LeftButton) {
            closePopover();
            return true;
        }
        if (button == Qt::RightButton)
            closePopover();
        return false;
    }
    case QEvent::KeyPress:
        closePopover();
        return true;
    default:
        return false;
    }
}

void QXASuperPopoverController::closePopover(QObject* sender)
{
    if (!m_systemPopover) {
        QXSuperPopoverController::closePopover(sender);
        return;
    }
    if (!m_systemShown)
        return;
    // Cleared before the window hides and the callback runs, so a nested close returns at the
    // check above.
    m_systemShown = false;
    m_systemPopover->hide();
    if (auto callback = takeCloseCallback())
        callback();
    closeSystemPopover();
}

// Reached from the window's closeEvent, so there is nothing left to hide. After closePopover has
// run, the flag is already down and the callback is not called twice.
void QXASuperPopoverController::popoverDidClose()
{
    if (!m_systemShown)
        return;
    m_systemShown = false;
    if (auto callback = takeCloseCallback())
        callback();
    closeSystemPopover();
}

void QXASuperPopoverController::forceClosePopover(QObject* sender)
{
    if (!m_systemPopover) {
        QXSuperPopoverController::close(CloseReason::Code);
        return;
    }
    if (!m_systemShown)
        return;
    m_systemShown = false;
    m_systemPopover->hide();
    // As every other close: nothing of the popover keeps watching the input.
    takeCloseCallback();
    closeSystemPopover();
}

// The callers have already cleared m_systemShown and dealt with the callback, so the closed
// notification follows the callback.
void QXASuperPopoverController::closeSystemPopover()
{
    QXNotificationCenter::defaultCenter().post(kQXSuperPopoverDidClose, nullptr);
    shownExtensionPopovers().removeIf([this](const auto& p) { return !p || p == this; });
    if (m_systemPopoverFromView) {
        m_systemPopoverFromView->hide();
        m_systemPopoverFromView->deleteLater();
        m_systemPopoverFromView = nullptr;
    }
    removeEventMonitors();
    QObject::disconnect(m_ownerGone);
    // Deletion is deferred because a close can come from this object's own event handler or its
    // window's closeEvent, which still have to return. If an observer has presented the popover
    // again by now, the flag is up and the controller stays.
    if (deletesOnClose() && !m_systemShown)
        deleteLater();
}

void QXASuperPopoverController::removeEventMonitors()
{
    // Zero means no monitor, so the destructor can call this after a close has already done it.
    if (m_eventHandler) {
        QXEventMonitor::shared().removeMonitor(m_eventHandler);
        m_eventHandler = 0;
    }
}

QXAExtensionPopover::QXAExtensionPopover(QXASuperPopoverController* parent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , m_parent(parent)
{
    setObjectName(QStringLiteral("QXAExtensionPopover"));
}

void QXAExtensionPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The background fill covers the whole window, whatever its size.
    if (auto* fill = findChild<QWidget*>(QStringLiteral("QXAExtensionPopoverFill"), Qt::FindDirectChildrenOnly))
        fill->setGeometry(rect());
}

// QWidget::hide sends no close event, so this path is for a window that is closed directly, not
// for closePopover.
void QXAExtensionPopover::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (m_parent)
        m_parent->popoverDidClose();
}

// The fill is a child of the popover window, not of this view; lowering it there puts it behind
// the content.
void QXAExtensionPopoverBackgroundView::viewDidMoveToWindow()
{
    QWidget* popover = window();
    if (blurred || !backgroundColor.isValid() || !popover || popover == this
        || popover->findChild<QXSView*>(QStringLiteral("QXAExtensionPopoverFill"), Qt::FindDirectChildrenOnly))
        return;
    auto* fill = new QXSView(popover);
    fill->setObjectName(QStringLiteral("QXAExtensionPopoverFill"));
    fill->setBackgroundColor(backgroundColor);
    fill->setPassesClicksThrough(true);
    fill->setGeometry(popover->rect());
    fill->lower();
    fill->show();
}
