/*
 * Shows a content widget in a frameless pop-up window next to an anchor, with an arrow, a border
 * and a shadow, and decides when it goes away. Presenting creates the window if there is none,
 * places it, then enters the popover in a shared list of open ones, installs an event monitor and
 * watches owner, anchor and content for destruction. The window paints or masks itself from the
 * body, arrow tip and direction that `placeWindow` writes into it. Escape, an outside click, a
 * lost owner and a hidden window all end in `close`, which takes these registrations back before
 * it tells anyone.
 */
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuSettings.h"

#include "Platform/QXNotificationCenter.h"
#include "Platform/UI/QXEventMonitor.h"
#include "Platform/UI/QXWorkspace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace {

// Open popovers, oldest first; a popover opened from inside another stays on top of it.
QList<QPointer<QXSuperPopoverController>>& openPopovers()
{
    // Weak pointers, so a popover deleted elsewhere leaves a null entry that the users of the list
    // drop, not a dangling one.
    static QList<QPointer<QXSuperPopoverController>> list;
    return list;
}

bool isVertical(quint64 direction)
{
    return direction != qxarrow::kRight && direction != qxarrow::kLeft;
}

} // namespace

// The window a popover shows: the shadow, the body with its arrow, the content.
class QXSuperPopoverWindow : public QWidget {
public:
    explicit QXSuperPopoverWindow(QXSuperPopoverController* controller)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , m_controller(controller)
        , m_translucent(QXWorkspace::desktopComposites())
    {
        // Without a compositor a translucent window shows black where it is clear, so the
        // window is opaque and cut to the popover's outline instead (no soft shadow then).
        if (m_translucent)
            setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("QXSuperPopoverWindow"));
    }

    bool isTranslucent() const { return m_translucent; }

    // After the body or arrow moved: the opaque window follows the outline.
    void outlineChanged()
    {
        if (m_translucent)
            return;
        // A mask stays fixed in the window until it is replaced, so each placement has to renew
        // it; otherwise the old outline would clip the new body.
        setMask(QRegion(outline().toFillPolygon().toPolygon(), Qt::WindingFill));
    }

    QXSuperPopoverController* controller() const { return m_controller; }

    QRectF body; // in window coordinates
    QPointF arrowTip; // in window coordinates
    quint64 direction = qxarrow::kBelow;

    QPainterPath outline() const
    {
        const QXSuperPopoverController* c = m_controller;
        QPainterPath path;
        if (!c)
            return path;
        path.addRoundedRect(body, c->cornerRadius, c->cornerRadius);
        const QSizeF arrow = const_cast<QXSuperPopoverController*>(c)->layout().arrowSize;
        if (arrow.width() <= 0 || arrow.height() <= 0)
            return path;
        const double half = arrow.width() / 2;
        QPolygonF triangle;
        switch (direction) {
        case qxarrow::kRight: // popover right of the anchor: arrow on its left edge
            // The base reaches half a unit into the body, so the union has no seam between arrow
            // and body. With a width of 18 it spans 9 to each side of the tip.
            triangle << arrowTip << QPointF(body.left() + 0.5, arrowTip.y() - half)
                     << QPointF(body.left() + 0.5, arrowTip.y() + half);
            break;
        case qxarrow::kLeft:
            triangle << arrowTip << QPointF(body.right() - 0.5, arrowTip.y() - half)
                     << QPointF(body.right() - 0.5, arrowTip.y() + half);
            break;
        case qxarrow::kAbove:
            triangle << arrowTip << QPointF(arrowTip.x() - half, body.bottom() - 0.5)
                     << QPointF(arrowTip.x() + half, body.bottom() - 0.5);
            break;
        default:
            triangle << arrowTip << QPointF(arrowTip.x() - half, body.top() + 0.5)
                     << QPointF(arrowTip.x() + half, body.top() + 0.5);
            break;
        }
        QPainterPath arrowPath;
        arrowPath.addPolygon(triangle);
        arrowPath.closeSubpath();
        return path.united(arrowPath);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_controller)
            return;
        const QXSuperPopoverController& c = *m_controller;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = outline();
        // A soft shadow from a few widening strokes of the outline.
        const QXShadowSettings& shadow = c.shadowSettings;
        if (m_translucent && shadow.opacity > 0 && shadow.blurRadius > 0) {
            const QPainterPath shifted = path.translated(shadow.offsetX, -shadow.offsetY);
            const int steps = int(std::ceil(shadow.blurRadius));
            for (int i = steps; i >= 1; --i) {
                // Strokes go from the widest to the narrowest and overlap, so the shadow darkens
                // towards the outline. With blur 8 and opacity 0.35 the first is 16 wide with
                // alpha 0.35 * (1 - 8/9) / 8 * 2.2, about 0.011; the last is 2 wide with about
                // 0.086.
                const double alpha = shadow.opacity * (1.0 - double(i) / (steps + 1)) / steps * 2.2;
                painter.setPen(QPen(QColor(0, 0, 0, int(std::clamp(alpha, 0.0, 1.0) * 255)), i * 2.0,
                    Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(shifted);
            }
        }
        QColor fill = c.color.isValid() ? c.color : QColor(0x2b, 0x2b, 0x2e);
        // "Blur" is a translucent fill; where translucency is unwanted the fill is opaque.
        if (!c.blurBackground || !QXWorkspace::reduceTransparency() || !m_translucent)
            fill.setAlphaF(1.0);
        if (!m_translucent)
            painter.fillRect(rect(), fill); // the mask's edge pixels too: nothing shows through
        painter.fillPath(path, fill);
        if (c.borderWidth > 0 && c.borderColor.isValid() && c.borderColor.alpha() > 0) {
            painter.setPen(QPen(c.borderColor, c.borderWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
    }

    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        // Qt hides a pop-up itself on a click outside it.
        if (m_controller && m_controller->isShown())
            m_controller->close(QXSuperPopoverController::CloseReason::ClickOutside);
    }

private:
    QPointer<QXSuperPopoverController> m_controller;
    const bool m_translucent;
};

// The owner is widened to its top-level window, because `filterEvent` compares it with the
// receiver's window. Nothing is shown until the popover is presented.
QXSuperPopoverController::QXSuperPopoverController(QWidget* contentViewController, QWidget* ownerWindow)
    : m_content(contentViewController)
    , m_owner(ownerWindow ? ownerWindow->window() : nullptr)
{ }

QXSuperPopoverController::~QXSuperPopoverController()
{
    // `close` could otherwise queue a `deleteLater` for an object already being destroyed.
    m_deletesOnClose = false;
    if (m_shown)
        close(CloseReason::OwnerGone);
    // Deleting the window also deletes the content widget, which became its child when first
    // presented.
    delete m_window.data();
    openPopovers().removeIf([this](const QPointer<QXSuperPopoverController>& p) { return !p || p == this; });
}

QWidget* QXSuperPopoverController::popoverWindow() const
{
    return m_window.data();
}

QXSuperPopoverController* QXSuperPopoverController::popoverControllerIfAvailable(QWidget* window)
{
    for (QWidget* w = window; w; w = w->parentWidget())
        if (auto* popover = dynamic_cast<QXSuperPopoverWindow*>(w))
            return popover->controller();
    return nullptr;
}

QXSuperPopoverController* QXSuperPopoverController::currentPopover()
{
    auto& list = openPopovers();
    // Entries are appended on showing, so after the closed ones are dropped the last is the
    // newest.
    list.removeIf([](const QPointer<QXSuperPopoverController>& p) { return p.isNull() || !p->isShown(); });
    return list.isEmpty() ? nullptr : list.last().data();
}

QRectF QXSuperPopoverController::anchorRectInGlobal() const
{
    // Without an anchor view the rectangle is taken as global already. With one, only the corner
    // is mapped and the size carries over unchanged.
    if (!m_anchorView)
        return QRectF(m_anchorRect);
    const QPointF topLeft = m_anchorView->mapToGlobal(m_anchorRect.topLeft());
    return QRectF(topLeft, m_anchorRect.size());
}

void QXSuperPopoverController::presentPopoverFromRect(
    const QRectF& rect, QWidget* view, quint64 preferredArrowDirection, bool anchorsToPositionView)
{
    if (!m_content)
        return;
    // Another popover gives way, unless this one is opened from inside it.
    if (QXSuperPopoverController* current = currentPopover(); current && current != this) {
        // A view inside the current popover makes this a nested one, and its parent stays open.
        if (popoverControllerIfAvailable(view) != current)
            current->close(CloseReason::NewPopover);
    }
    m_anchorView = view;
    m_anchorRect = rect;
    m_direction = preferredArrowDirection;
    m_anchors = anchorsToPositionView;
    if (!m_window) {
        m_window = new QXSuperPopoverWindow(this);
        m_content->setParent(m_window);
        m_content->show();
    }
    if (m_arrowCursor)
        m_window->setCursor(Qt::ArrowCursor);
    // Placed before it is shown, so the window does not first appear elsewhere. A popover already
    // open is only moved and repainted: registering it again would double the monitor, the
    // connections and the notification.
    placeWindow();
    if (m_shown) {
        m_window->update();
        return;
    }
    m_shown = true;
    openPopovers().append(this);

    m_monitor = QXEventMonitor::shared().addLocalMonitor(
        {}, [this](QObject* receiver, QEvent* event) { return filterEvent(receiver, event); });
    if (m_owner)
        m_connections << connect(
            m_owner, &QObject::destroyed, this, [this] { close(CloseReason::OwnerGone); });
    if (m_anchorView && m_anchorView != m_owner)
        m_connections << connect(
            m_anchorView, &QObject::destroyed, this, [this] { close(CloseReason::OwnerGone); });
    m_connections << connect(m_content, &QObject::destroyed, this, [this] { close(CloseReason::OwnerGone); });

    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_content->setFocus(Qt::PopupFocusReason);
    QXNotificationCenter::defaultCenter().post(kQXSuperPopoverDidShow, this);
}

void QXSuperPopoverController::placeWindow()
{
    if (!m_window || !m_content)
        return;
    QSize contentSize = m_content->sizeHint().expandedTo(m_content->minimumSize());
    // Equal minimum and maximum mean a fixed size, which wins over the size hint.
    if (m_content->minimumSize() == m_content->maximumSize())
        contentSize = m_content->minimumSize();
    contentSize = contentSize.expandedTo(QSize(1, 1));
    const QXEdgeInsets& insets = contentEdgeInsets;
    const QSizeF bodySize(
        contentSize.width() + insets.left + insets.right, contentSize.height() + insets.top + insets.bottom);
    const double arrowLength = m_layout.arrowSize.height();
    const QXShadowSettings& shadow = shadowSettings;
    const double margin
        = std::ceil(shadow.blurRadius + std::max(std::abs(shadow.offsetX), std::abs(shadow.offsetY)) + 1);

    const QRectF anchor = anchorRectInGlobal();
    const QXEdgeInsets& offsets = popoverOffsetsFromPositionView;
    // The point of the content the arrow should line up with.
    double alongContent = isVertical(m_direction) ? bodySize.width() / 2 : bodySize.height() / 2;
    // Item rectangles are in the content's coordinates, so the insets are added to get a distance
    // from the body's edge. A null rectangle keeps the middle.
    if (m_layout.dataSource) {
        const QRectF item = m_layout.dataSource->selectedItemRectForSuperPopover(this);
        if (!item.isEmpty() || !item.isNull())
            alongContent
                = isVertical(m_direction) ? insets.left + item.center().x() : insets.top + item.center().y();
    }
    QRectF body(QPointF(), bodySize);
    QPointF tip;
    switch (m_direction) {
    case qxarrow::kRight:
        tip = QPointF(anchor.right() + offsets.right, anchor.center().y());
        body.moveTopLeft(QPointF(tip.x() + arrowLength, tip.y() - alongContent));
        break;
    case qxarrow::kLeft:
        tip = QPointF(anchor.left() - offsets.left, anchor.center().y());
        body.moveTopLeft(QPointF(tip.x() - arrowLength - bodySize.width(), tip.y() - alongContent));
        break;
    case qxarrow::kAbove:
        tip = QPointF(anchor.center().x(), anchor.top() - offsets.top);
        body.moveTopLeft(QPointF(tip.x() - alongContent, tip.y() - arrowLength - bodySize.height()));
        break;
    default:
        // For an anchor from x 100 to 140 with its bottom at 50, a body 200 wide, an arrow 8 high
        // and no offsets, the tip lands at (120, 50) and the body's top left corner at (20, 58).
        tip = QPointF(anchor.center().x(), anchor.bottom() + offsets.bottom);
        body.moveTopLeft(QPointF(tip.x() - alongContent, tip.y() + arrowLength));
        break;
    }
    body.translate(popoverOffset.x(), popoverOffset.y());
    tip += popoverOffset;

    // Stay on the screen; the arrow keeps pointing at the anchor.
    QScreen* screen = m_anchorView ? m_anchorView->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRectF available = screen->availableGeometry();
        // Right is handled before left, so a body wider than the screen shows its left part. The
        // vertical limits apply only beside the anchor: above or below it, moving along y could
        // push the body over the anchor.
        if (body.right() > available.right())
            body.moveRight(available.right());
        if (body.left() < available.left())
            body.moveLeft(available.left());
        if (body.bottom() > available.bottom() && isVertical(m_direction) == false)
            body.moveBottom(available.bottom());
        if (body.top() < available.top() && isVertical(m_direction) == false)
            body.moveTop(available.top());
    }
    // The arrow stays off the rounded corners: radius 6 and width 18 keep the tip 6 + 9 = 15 from
    // the body's ends. In a body narrower than 30 the upper limit would fall below the lower one,
    // which `std::clamp` does not allow, so `std::max` raises it.
    const double keep = cornerRadius + m_layout.arrowSize.width() / 2;
    if (isVertical(m_direction))
        tip.setX(std::clamp(tip.x(), body.left() + keep, std::max(body.left() + keep, body.right() - keep)));
    else
        tip.setY(std::clamp(tip.y(), body.top() + keep, std::max(body.top() + keep, body.bottom() - keep)));

    // `united` ignores a rectangle of zero size, so the tip gets a tiny one to count.
    QRectF frame = body.united(QRectF(tip, QSizeF(0.01, 0.01))).adjusted(-margin, -margin, margin, margin);
    frame = QRectF(std::floor(frame.left()), std::floor(frame.top()), std::ceil(frame.width()),
        std::ceil(frame.height()));
    m_window->body = body.translated(-frame.topLeft());
    m_window->arrowTip = tip - frame.topLeft();
    m_window->direction = m_direction;
    m_window->setGeometry(frame.toRect());
    m_window->outlineChanged();
    const QRectF contentRect(m_window->body.left() + insets.left, m_window->body.top() + insets.top,
        contentSize.width(), contentSize.height());
    m_content->setGeometry(contentRect.toRect());
}

bool QXSuperPopoverController::filterEvent(QObject* receiver, QEvent* event)
{
    if (!m_shown || !m_window)
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    const bool insidePopover = widget && widget->window() == m_window;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape counts when it arrives in this popover, in the owner window or at an object that
        // is no widget, such as Qt's window object.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            && (insidePopover || !widget || widget->window() == m_owner)) {
            // Only the topmost popover answers the key.
            if (currentPopover() == this) {
                close(CloseReason::Key);
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        // A press inside another popover does not close this one, so working in a nested popover
        // keeps its parent open.
        if (widget && !insidePopover && !popoverControllerIfAvailable(widget)
            && widget->windowType() != Qt::Popup) {
            close(CloseReason::ClickOutside);
            return false; // the click still reaches what was clicked
        }
        break;
    case QEvent::MouseMove:
        // Moves with a button held still pass, so a drag begun elsewhere is not cut off.
        if (m_blockMouseMoves && widget && !insidePopover && !popoverControllerIfAvailable(widget)
            && QGuiApplication::mouseButtons() == Qt::NoButton)
            return true;
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // An anchored popover follows its view when the top-level window moves or resizes; a view
        // that moves within the window does not trigger this.
        if (m_anchors && m_anchorView && widget == m_anchorView->window())
            placeWindow();
        break;
    default:
        break;
    }
    return false;
}

void QXSuperPopoverController::close(CloseReason reason)
{
    if (!m_shown)
        return;
    // Cleared first, so that hiding the window below, whose `hideEvent` closes a popover still
    // shown, or another nested call returns at once and the first reason stands.
    m_shown = false;
    m_lastReason = reason;
    if (m_monitor) {
        QXEventMonitor::shared().removeMonitor(m_monitor);
        m_monitor = 0;
    }
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    openPopovers().removeIf([this](const QPointer<QXSuperPopoverController>& p) { return !p || p == this; });
    if (m_window && m_window->isVisible())
        m_window->hide();
    // The callback may present this popover again or delete things; take it first.
    std::function<void()> callback = std::move(m_closeCallback);
    // Emptied before anyone is told, so a callback set by an observer while presenting again is
    // kept for the next close and not run now.
    m_closeCallback = nullptr;
    QPointer<QXSuperPopoverController> self(this);
    QXNotificationCenter::defaultCenter().post(kQXSuperPopoverDidClose, this);
    if (callback)
        callback();
    // An observer or the callback may have deleted this object or shown it again. Deletion is
    // deferred because `close` may be running inside this object's own event filter or its
    // window's hide event.
    if (self && m_deletesOnClose && !m_shown)
        deleteLater();
}

// Copies values without placing the window again, so an open popover takes new insets and offsets
// only at its next placement.
void QXSuperPopoverController::applySettings(const QXSuperMenuSettings& settings)
{
    m_layout.arrowSize = settings.arrowSize();
    cornerRadius = settings.cornerRadius();
    borderColor = settings.borderColor();
    borderWidth = settings.borderWidth();
    color = settings.color();
    shadowSettings = settings.shadowSettings();
    blurBackground = settings.blurBackground();
    contentEdgeInsets = settings.contentEdgeInsets();
    popoverOffsetsFromPositionView = settings.popoverOffsetsFromPositionView();
    popoverOffset = settings.popoverOffset();
}
