/*
 * Collects presses into a polygon over the image and gives the closed outline to the delegate.
 * m_points holds the state: empty while idle, filled from the first press until the polygon is
 * closed or dropped. That first press comes through the widget's own handlers and installs
 * application-wide monitors, which take the later presses and keys; moves come by either route.
 * Closing and abandoning both remove the monitors along with the points.
 */
#include "Classes/Tools/Erase/QXPolygonView.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

QXPolygonView::QXPolygonView(QXPolygonViewDelegate* delegate, QWidget* parent)
    : QWidget(parent)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("QXPolygonView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves must arrive with no button held, since the pointer is followed between clicks.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(qxcursors::polygonalCursor());
}

// The monitors are registered with a shared object, which would otherwise keep their callbacks
// after the view is gone.
QXPolygonView::~QXPolygonView()
{
    clearMonitors();
}

QPointF QXPolygonView::firstPoint() const
{
    return m_points && !m_points->isEmpty() ? m_points->first() : QPointF();
}

// The square is centred on the first corner: for a corner at (100, 50) it spans 93 to 107 across
// and 43 to 57 down. While idle it would lie around (0, 0), so callers test m_points first.
QRectF QXPolygonView::firstPointArea() const
{
    const QPointF first = firstPoint();
    return { first.x() - kClosingAreaSide / 2, first.y() - kClosingAreaSide / 2, kClosingAreaSide, kClosingAreaSide };
}

QPointF QXPolygonView::validateRangeFirstPoint(const QPointF& point)
{
    m_highlightedFirstPoint = false;
    if (m_points && firstPointArea().contains(point)) {
        m_highlightedFirstPoint = true;
        return firstPoint();
    }
    return point;
}

// ---- input

void QXPolygonView::mouseDownAt(const QPointF& point, int clickCount)
{
    if (!m_points) {
        addMonitors();
        m_points = QPolygonF({ point });
    } else if (clickCount == 2 || firstPointArea().contains(point)) {
        // The path is built before the points are dropped, and the monitors are gone before the
        // delegate is called, so the delegate finds the view idle.
        QPainterPath closed;
        closed.addPolygon(*m_points);
        closed.closeSubpath();
        clearMonitors();
        m_points.reset();
        update();
        if (m_delegate)
            m_delegate->polygonViewPoligonPath(*this, closed);
        return;
    }
    m_points->append(point); // the new live end
    update();
}

void QXPolygonView::mouseMovedTo(const QPointF& point)
{
    if (!m_points)
        return;
    const QPointF snapped = validateRangeFirstPoint(point);
    if (m_points->size() > 1)
        m_points->last() = snapped;
    update();
}

void QXPolygonView::mousePressEvent(QMouseEvent* event)
{
    // Once a polygon is begun the monitor takes every press; this is the first one.
    mouseDownAt(event->position(), 1);
}

void QXPolygonView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mouseDownAt(event->position(), 2);
}

// Covers moves over the view itself; the monitor skips this receiver so that they are not handled
// twice.
void QXPolygonView::mouseMoveEvent(QMouseEvent* event)
{
    mouseMovedTo(event->position());
}

void QXPolygonView::clear()
{
    clearMonitors();
    m_points.reset();
    update();
}

// Detaches the view without deleting it, so its holder still has to.
void QXPolygonView::close()
{
    clear();
    setParent(nullptr);
}

// ---- monitors

void QXPolygonView::addMonitors()
{
    clearMonitors();
    auto& monitor = QXEventMonitor::shared();
    const QPointer<QXPolygonView> self(this);
    // Widgets only: an event reaches the application's filter once for the window and once for
    // each widget it is delivered to.
    const auto viewPoint = [self](QEvent* event) {
        // Global coordinates are used because the receiver may be another widget, so a corner can
        // fall outside the view. self is not checked here; callers test it first.
        return self->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition());
    };
    m_eventMonitors.push_back(monitor.addLocalMonitor(
        { QEvent::MouseButtonPress, QEvent::MouseButtonDblClick }, [self, viewPoint](QObject* receiver, QEvent* event) {
            if (!self || !receiver->isWidgetType())
                return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
                return false;
            self->mouseDownAt(viewPoint(event), event->type() == QEvent::MouseButtonDblClick ? 2 : 1);
            return true;
        }));
    // Keeps the widget under the pointer from getting a release for a press that was taken above.
    m_eventMonitors.push_back(monitor.addLocalMonitor({ QEvent::MouseButtonRelease }, [self](QObject* receiver, QEvent*) {
        return self && receiver->isWidgetType();
    }));
    m_eventMonitors.push_back(monitor.addLocalMonitor({ QEvent::MouseMove }, [self, viewPoint](QObject* receiver, QEvent* event) {
        if (self && receiver->isWidgetType() && receiver != self.data())
            self->mouseMovedTo(viewPoint(event));
        return false;
    }));
    // Any key abandons the polygon and goes no further: ahead of the window's key equivalents,
    // which would otherwise run a command's key (X, dodge and burn) and never let it come here.
    // An accepted override keeps the key from any shortcut; its key press follows.
    m_eventMonitors.push_back(monitor.addLocalMonitor(
        { QEvent::ShortcutOverride }, [self](QObject* receiver, QEvent* event) {
            if (!self || !receiver->isWidgetType())
                return false;
            event->accept();
            return true;
        },
        true));
    m_eventMonitors.push_back(monitor.addLocalMonitor(
        { QEvent::KeyPress, QEvent::Wheel }, [self](QObject* receiver, QEvent*) {
            if (!self || !receiver->isWidgetType())
                return false;
            // Removes the running monitor itself, so nothing captured is used after this call.
            self->clear();
            return true;
        },
        true));
    // In place of watching other applications: leaving this one abandons the polygon.
    m_applicationState = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            clear();
    });
    // The window is remembered because, after a parent change, window() may already give another
    // one when the filter has to come off.
    m_watchedWindow = window();
    if (m_watchedWindow && m_watchedWindow != this)
        m_watchedWindow->installEventFilter(this);
}

void QXPolygonView::clearMonitors()
{
    m_highlightedFirstPoint = false;
    // Tokens, connection and window filter are set up together, so without tokens there is nothing
    // to undo and repeated calls do no harm.
    if (m_eventMonitors.empty())
        return;
    for (const quint64 token : m_eventMonitors)
        QXEventMonitor::shared().removeMonitor(token);
    m_eventMonitors.clear();
    disconnect(m_applicationState);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow.clear();
}

bool QXPolygonView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowDeactivate)
        clear();
    return QWidget::eventFilter(watched, event);
}

bool QXPolygonView::event(QEvent* event)
{
    // Taken off the screen, the polygon and its monitors go with it.
    if (event->type() == QEvent::ParentChange)
        clear();
    return QWidget::event(event);
}

// Qt also sends this when an ancestor is hidden, which drops the polygon too.
void QXPolygonView::hideEvent(QHideEvent* event)
{
    clear();
    QWidget::hideEvent(event);
}

// ---- drawing

void QXPolygonView::paintEvent(QPaintEvent*)
{
    if (!m_points)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    // Qt counts dashes in pen widths: 8 on 4 off at width 2, then 6 on 6 off at phase −1 at 1.5.
    QPen black(QColor(0, 0, 0), 2);
    black.setDashPattern({ 8 / 2.0, 4 / 2.0 });
    black.setDashOffset(0);
    painter.setPen(black);
    painter.drawPolyline(*m_points);
    QPen white(QColor(255, 255, 255), 1.5);
    white.setDashPattern({ 6 / 1.5, 6 / 1.5 });
    // Both patterns repeat every 12 units and so stay in step: black covers 0 to 8 and white,
    // shifted by 1, covers 1 to 7, leaving a black edge at both ends of the white dash, line caps
    // aside.
    white.setDashOffset(-1 / 1.5);
    painter.setPen(white);
    painter.drawPolyline(*m_points);
    if (m_highlightedFirstPoint)
        highlightFirstPoint(painter);
    painter.restore();
}

void QXPolygonView::highlightFirstPoint(QPainter& painter) const
{
    // The circle fills the closing square, 14 across; a click in the square's corners closes the
    // polygon too, though it lies outside the circle.
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(firstPointArea());
}
