/*
 * Draws a draggable sun marker over the canvas and reports its place to a callback as fractions of
 * the image. Pointer moves without the left button run the hover test, which sets m_state; press
 * and drag then act on that state, so a drag starts only if the hover test found the marker first.
 * Geometry is kept in y-up points: modelPoint flips the pointer on the way in and markerTopLeft
 * flips the marker on the way out.
 */
#include "Classes/Tools/SunRays/QXSunLightRaysControlView.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Masks/QXMaskArtwork.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

QXSunLightRaysControlView::QXSunLightRaysControlView(QWidget* parent)
    : QXSMouseEventTrackingView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    commonInit();
}

QXSunLightRaysControlView::~QXSunLightRaysControlView()
{
    if (m_eventMonitor)
        QXEventMonitor::shared().removeMonitor(m_eventMonitor);
}

void QXSunLightRaysControlView::commonInit()
{
    // A non-zero id means the monitor is installed. Adding a second one would overwrite the id the
    // destructor needs to remove the first.
    if (m_eventMonitor)
        return;
    reset();
    QPointer<QXSunLightRaysControlView> weak(this);
    // This application's pointer moves only; nothing watches other programs.
    m_eventMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseMove }, [weak](QObject*, QEvent* event) {
        auto* move = static_cast<QMouseEvent*>(event);
        // The state stays as it is while the left button is down. A fast drag can leave the marker
        // more than 15 points behind, and a state of 0 would stop it midway.
        if (weak && !(move->buttons() & Qt::LeftButton))
            weak->updateStateForEvent(weak->mapFromGlobal(move->globalPosition()));
        return false;
    });
}

void QXSunLightRaysControlView::reset()
{
    m_state = 0;
    m_relativeOrigin = QPointF(1.2, 1.2);
}

void QXSunLightRaysControlView::setRelativeOrigin(const QPointF& origin)
{
    // Only the marker's old and new places: the view covers the canvas, and a whole update
    // repaints the whole picture under it on every step of a drag.
    const QRect before = markerRect();
    m_relativeOrigin = origin;
    // The second markerRect() runs after the assignment, so it gives the new place.
    update(QRegion(before) + markerRect());
}

void QXSunLightRaysControlView::setImageBounds(const QRectF& bounds)
{
    if (bounds == m_imageBounds)
        return;
    // The fraction is kept, so the marker follows the image: 0.5 of bounds at x 100 and 400 wide
    // is 300, and at 800 wide it is 500.
    m_imageBounds = bounds;
    update();
}

QPointF QXSunLightRaysControlView::markerTopLeft(const QSizeF& size) const
{
    const QPointF p = originFromRelativeOrigin();
    const QPointF corner(std::floor(p.x() - size.width() / 2), std::floor(p.y() - size.height() / 2));
    // With a height of 400, a centre at y-up (100, 300) and a 25 × 25 marker, the corner is (87,
    // 287) and the widget's top left is (87, 400 − 287 − 25) = (87, 88).
    return { corner.x(), height() - corner.y() - size.height() };
}

QRect QXSunLightRaysControlView::markerRect() const
{
    const QSizeF size = qxmaskartwork::imageNamed(QStringLiteral("control_center")).deviceIndependentSize();
    // A pixel more on each side for the marker's fractional size.
    return QRectF(markerTopLeft(size), size).toAlignedRect().adjusted(-1, -1, 1, 1);
}

QPointF QXSunLightRaysControlView::originFromRelativeOrigin() const
{
    return { m_imageBounds.x() + m_relativeOrigin.x() * m_imageBounds.width(),
             m_imageBounds.y() + m_relativeOrigin.y() * m_imageBounds.height() };
}

void QXSunLightRaysControlView::sendCallbackForLowRes(bool lowRes)
{
    if (m_callback)
        m_callback(lowRes, m_relativeOrigin.x(), m_relativeOrigin.y());
}

void QXSunLightRaysControlView::updateStateForEvent(const QPointF& widgetPoint)
{
    if (!window())
        return;
    const QPointF m = modelPoint(widgetPoint);
    const QPointF p = originFromRelativeOrigin();
    // The hit area is a square, not a circle: 14 points off on both axes is a hit, exactly 15 on
    // one axis is a miss.
    m_state = std::abs(m.x() - p.x()) < kHitDistance && std::abs(m.y() - p.y()) < kHitDistance ? 1 : 0;
    updateCursor(Pointer::Moved, mapToGlobal(widgetPoint));
}

void QXSunLightRaysControlView::leftMouseDown(QMouseEvent* event)
{
    if (m_state == 1) {
        m_lastDragLocation = modelPoint(event->position());
        m_beginPoint = m_lastDragLocation;
    }
    updateCursor(Pointer::Pressed, event->globalPosition());
}

void QXSunLightRaysControlView::leftMouseDragged(QMouseEvent* event)
{
    if (m_state == 0)
        return;
    const QPointF m = modelPoint(event->position());
    const QSizeF size = m_imageBounds.size();
    // An image without area would make the divisions below fail.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QPointF moved = m_relativeOrigin - QPointF((m_lastDragLocation.x() - m.x()) / size.width(),
                                                     (m_lastDragLocation.y() - m.y()) / size.height());
    const QPointF clamped(std::clamp(moved.x(), kMinRelative, kMaxRelative), std::clamp(moved.y(), kMinRelative, kMaxRelative));
    // The way the clamp cut off stays owed: the sun moves back only once the pointer has
    // come back past the place where it stopped.
    const QPointF cut((moved.x() - clamped.x()) * size.width(), (moved.y() - clamped.y()) * size.height());
    // Take a width of 400 and a sun at 1.45. A drag of 40 points right gives 1.55, clamped to 1.5,
    // which cuts off 20 points. The stored location lies 20 points behind the pointer, so coming
    // back 10 still clamps to 1.5 and coming back 30 gives 1.475.
    m_lastDragLocation = m - cut;
    setRelativeOrigin(clamped);
    sendCallbackForLowRes(true);
    updateCursor(Pointer::Pressed, event->globalPosition());
}

void QXSunLightRaysControlView::leftMouseUp(QMouseEvent* event)
{
    m_state = 1;
    sendCallbackForLowRes(false);
    updateCursor(Pointer::Released, event->globalPosition());
}

void QXSunLightRaysControlView::updateCursor(Pointer pointer, const QPointF& globalPosition)
{
    const bool over = rect().contains(mapFromGlobal(globalPosition).toPoint());
    const QCursor cursor = !over || m_state != 1 ? QCursor(Qt::ArrowCursor)
        : QCursor(pointer == Pointer::Pressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    // Only where our window is the one in front under the pointer.
    qxcursors::qxSetForView(cursor, this, globalPosition);
}

void QXSunLightRaysControlView::paintEvent(QPaintEvent*)
{
    const QPixmap mark = qxmaskartwork::imageNamed(QStringLiteral("control_center"));
    if (mark.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(markerTopLeft(mark.deviceIndependentSize()), mark);
}
