/*
 * Keeps a rotated, possibly mirrored frame as centre, size and angle, draws it with its handles
 * and edits it with the mouse. Qt events are flipped to y-up points and passed on; the press must
 * come first, as it picks resizing, turning or moving and stores the points that drag steps start
 * from. Drag steps go through the setters, which ask for a repaint, then refresh the cursor and
 * call the event callback. Painting arms a one-shot timer that asks for the next paint, which
 * keeps the dashes crawling.
 */
#include "Classes/Tools/Transform/QXTransformControlView.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/Helpers/AffineTransformAddition.h"

#include <QCursor>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double length(const QPointF& p)
{
    return std::hypot(p.x(), p.y());
}

// Zero gives 0: bezierPathForType relies on that to tell a side handle, which has one zero
// coordinate, from a corner.
double sign(double value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

} // namespace

QXTransformControlView::QXTransformControlView(QWidget* parent)
    : QXSMouseEventTrackingView(parent)
{
    commonInit();
}

void QXTransformControlView::commonInit()
{
    setObjectName(QStringLiteral("QXTransformControlView"));
    // The control point radius stays 0 here, which makes the hit squares empty: no handle can be
    // grabbed or hovered until setControlPointRadius gets a positive value.
    m_lineColor = Qt::white;
    m_lineWidth = 1;
    m_controlPointColor = Qt::white;
    m_center = { 0.5, 0.5 };
    m_size = { 0.4, 0.4 };
    m_angle = std::numbers::pi / 4;
    m_highlightedControlPoint = 0;
    m_aspectRatio = 1;
    // This is also the hit-test order: where handles overlap on a very small frame, the earlier
    // type wins.
    m_controlPoints = { 1, 2, 3, 4, 5, 6, 7, 8 };
    setAttribute(Qt::WA_TranslucentBackground);
    m_redrawTimer.setSingleShot(true);
    m_redrawTimer.setInterval(kRedrawIntervalMs);
    QObject::connect(&m_redrawTimer, &QTimer::timeout, this, [this] { redraw(); });
}

// ---- setters: a redraw only for a real change

void QXTransformControlView::setCenter(const QPointF& center)
{
    // Qt compares QPointF values, and the QSizeF values in setSize, approximately, so a difference
    // at rounding level leaves the old value in place. setAngle compares exactly.
    if (center == m_center)
        return;
    m_center = center;
    redraw();
}

void QXTransformControlView::setSize(const QSizeF& size)
{
    if (size == m_size)
        return;
    m_size = size;
    redraw();
}

void QXTransformControlView::setAngle(double angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    redraw();
}

void QXTransformControlView::setLineColor(const QColor& color)
{
    if (color == m_lineColor)
        return;
    m_lineColor = color;
    redraw();
}

void QXTransformControlView::setLineWidth(double width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    redraw();
}

void QXTransformControlView::setControlPointColor(const QColor& color)
{
    if (color == m_controlPointColor)
        return;
    m_controlPointColor = color;
    redraw();
}

void QXTransformControlView::setControlPointRadius(double radius)
{
    if (radius == m_controlPointRadius)
        return;
    m_controlPointRadius = radius;
    redraw();
}

void QXTransformControlView::setHighlightedControlPoint(quint64 type)
{
    if (type == m_highlightedControlPoint)
        return;
    m_highlightedControlPoint = type;
    redraw();
}

// ---- handles and transforms

QPointF QXTransformControlView::controlPointForType(quint64 type)
{
    switch (type) {
    case 1: return { -0.5, 0.5 };
    case 2: return { 0, 0.5 };
    case 3: return { 0.5, 0.5 };
    case 4: return { 0.5, 0 };
    case 5: return { 0.5, -0.5 };
    case 6: return { 0, -0.5 };
    case 7: return { -0.5, -0.5 };
    case 8: return { -0.5, 0 };
    default:
        QXLOG(kUnsupportedControlPointTypeMessage);
        return {};
    }
}

quint64 QXTransformControlView::oppositeControlPointType(quint64 type)
{
    // Half way round the ring of eight: 1 gives 4 % 8 + 1 = 5, and 6 gives 9 % 8 + 1 = 2.
    return type >= 1 && type <= 8 ? (type + 3) % 8 + 1 : 0;
}

QPointF QXTransformControlView::controlPointCenterForType(quint64 type) const
{
    // The size keeps its sign, so a mirrored frame has its handles swapped: in a view 1000 wide
    // with relative width −0.4, type 3 lies at x = 0.5 × −0.4 × 1000 = −200, left of the centre.
    const QPointF unit = controlPointForType(type);
    return { unit.x() * m_size.width() * width(), unit.y() * m_size.height() * height() };
}

QRectF QXTransformControlView::controlPointRectAtCenter(const QPointF& point) const
{
    const double r = m_controlPointRadius;
    return { point.x() - r, point.y() - r, 2 * r, 2 * r };
}

QRectF QXTransformControlView::rectAtBottomLeftPoint(const QPointF& a, const QPointF& b)
{
    return QRectF(a, b).normalized();
}

QTransform QXTransformControlView::getAffineTransformAtCenter(const QPointF& center, double angle) const
{
    // Row vectors: x' = m11·x + m21·y + dx, so this is a counter-clockwise turn (y up), then the move.
    const double c = std::cos(angle), s = std::sin(angle);
    return QTransform(c, s, -s, c, center.x() * width(), center.y() * height());
}

QPointF QXTransformControlView::absoluteCenter() const
{
    return { m_center.x() * width(), m_center.y() * height() };
}

QPointF QXTransformControlView::absoluteTopLeft() const
{
    // Follows handle 1, not whichever corner is at the top left on screen, so together with the
    // two corners below it also carries the frame's turn and mirroring.
    return getAfffineTransform().map(controlPointCenterForType(1));
}

QPointF QXTransformControlView::absoluteBottomLeft() const
{
    return getAfffineTransform().map(controlPointCenterForType(7));
}

QPointF QXTransformControlView::absoluteBottomRight() const
{
    return getAfffineTransform().map(controlPointCenterForType(5));
}

void QXTransformControlView::adjustParametersForPoints(const QMap<quint64, QPointF>& points)
{
    QList<QPointF> sources, targets;
    for (auto it = points.cbegin(); it != points.cend(); ++it) {
        sources.append(controlPointForType(it.key()));
        targets.append(it.value());
    }
    // The sources are unit positions around (0, 0), so the translation of the fitted transform is
    // the frame's centre in view units: (500, 250) in a 1000 × 500 view becomes the relative
    // centre (0.5, 0.5).
    const auto transform = qxaffine::affineTransformForTransformPoints(sources, targets);
    QSizeF scale;
    double rotation = 0;
    // Every failure leaves before the first setter, so a rejected set never changes only part of
    // the geometry.
    if (!transform || !qxaffine::obtainScale(*transform, &scale, &rotation) || width() <= 0 || height() <= 0) {
        QXLOG(kCouldNotAdjustParametersMessage);
        return;
    }
    setCenter({ transform->dx() / width(), transform->dy() / height() });
    setSize({ scale.width() / width(), scale.height() / height() });
    setAngle(rotation);
}

quint64 QXTransformControlView::drawnControlPointType(quint64 type, const QSizeF& size)
{
    const bool widthNegative = size.width() < 0, heightNegative = size.height() < 0;
    if (widthNegative == heightNegative)
        return type;
    // Indexed by type with a filler at 0, so the range check must stay ahead of the lookup. With
    // only the width negative, type 3 sits at the top left and is drawn as 1; with only the height
    // negative it sits at the bottom right and is drawn as 5.
    static constexpr quint64 kWidthMirror[9] = { 0, 3, 2, 1, 8, 7, 6, 5, 4 };
    static constexpr quint64 kHeightMirror[9] = { 0, 7, 6, 5, 4, 3, 2, 1, 8 };
    if (type < 1 || type > 8)
        return type;
    return widthNegative ? kWidthMirror[type] : kHeightMirror[type];
}

QPainterPath QXTransformControlView::bezierPathForType(quint64 type) const
{
    // The shape is drawn for the remapped type at the place its own unit position names on the
    // unsigned frame, so a mirrored frame shows brackets that fit the corners they sit on.
    const quint64 drawn = drawnControlPointType(type, m_size);
    const QPointF unit = controlPointForType(drawn);
    const double w = std::abs(m_size.width() * width()), h = std::abs(m_size.height() * height());
    const double ox = sign(unit.x()), oy = sign(unit.y());
    const double lw = m_lineWidth;
    // The bend lies one line width outside the frame, and the stroke is two line widths thick, so
    // its inner edge meets the frame's edge. For type 3 on a 400 × 200 frame with line width 1, p0
    // is (201, 101), the horizontal arm runs from x = 184 to 202 and the vertical one from y = 101
    // to 84.
    const QPointF p0(unit.x() * w + ox * lw, unit.y() * h + oy * lw);
    QPainterPath path;
    if (ox != 0 && oy != 0) {
        // The horizontal arm runs one line width past the bend so that it is square.
        path.moveTo(p0.x() - ox * kCornerArmLength, p0.y());
        path.lineTo(p0.x() + ox * lw, p0.y());
        path.moveTo(p0);
        path.lineTo(p0.x(), p0.y() - oy * kCornerArmLength);
    } else if (oy != 0) {
        path.moveTo(p0.x() - kSideBarHalfLength, p0.y());
        path.lineTo(p0.x() + kSideBarHalfLength, p0.y());
    } else if (ox != 0) {
        path.moveTo(p0.x(), p0.y() - kSideBarHalfLength);
        path.lineTo(p0.x(), p0.y() + kSideBarHalfLength);
    }
    return path;
}

// ---- drawing

void QXTransformControlView::paintEvent(QPaintEvent*)
{
    if (!isVisible())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Frame-local → view (y-up) → widget (y-down).
    painter.setTransform(getAfffineTransform() * QTransform(1, 0, 0, -1, 0, height()));
    const double w = std::abs(m_size.width() * width()), h = std::abs(m_size.height() * height());
    QPen outline(m_lineColor, m_lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dashes in line widths.
    const double unit = m_lineWidth > 0 ? m_lineWidth : 1;
    // Dashes and gaps stay 5 units long at any positive line width: at width 2 the pattern is 2.5
    // and 2.5, which Qt multiplies by 2 again. The phase is divided in the same way.
    outline.setDashPattern({ 5 / unit, 5 / unit });
    outline.setDashOffset(m_dashPhase / unit);
    outline.setCosmetic(false);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // The lower limit keeps a frame less than 2 units wide or high from getting a negative side
    // after the inset.
    painter.drawRect(QRectF(-w / 2 + 1, -h / 2 + 1, std::max(0.0, w - 2), std::max(0.0, h - 2)));
    QPen handles(m_controlPointColor, 2 * m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(handles);
    for (quint64 type : m_controlPoints)
        painter.drawPath(bezierPathForType(type));
    // Advances per paint, not per time, so repaints caused by a drag move the dashes too.
    m_dashPhase += 1;
    loopDrawing();
}

void QXTransformControlView::loopDrawing()
{
    // One pending redraw at most: a new request replaces the scheduled one.
    m_redrawTimer.start();
}

void QXTransformControlView::hideEvent(QHideEvent* event)
{
    // Breaks the chain of paint and timer; showEvent starts it again through redraw().
    m_redrawTimer.stop();
    adjustCursor();
    QXSMouseEventTrackingView::hideEvent(event);
}

void QXTransformControlView::showEvent(QShowEvent* event)
{
    QXSMouseEventTrackingView::showEvent(event);
    adjustCursor();
    redraw();
}

// ---- pointer

bool QXTransformControlView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SmartZoomNativeGesture) {
            smartMagnifyWithEvent(gesture);
            return true;
        }
    }
    return QXSMouseEventTrackingView::event(event);
}

void QXTransformControlView::leftMouseDown(QMouseEvent* event)
{
    leftMouseDownAt(flipped(event->position()));
}

void QXTransformControlView::leftMouseDragged(QMouseEvent* event)
{
    leftMouseDraggedTo(flipped(event->position()), event);
}

void QXTransformControlView::leftMouseUp(QMouseEvent* event)
{
    leftMouseUpAt(flipped(event->position()));
}

void QXTransformControlView::mouseMoved(QMouseEvent* event)
{
    adjustCursor(flipped(event->position()));
}

std::optional<quint64> QXTransformControlView::hitControlPoint(const QPointF& point) const
{
    const QTransform t = getAfffineTransform();
    for (quint64 type : m_controlPoints)
        // Axis-aligned in the view, however the frame is turned.
        if (controlPointRectAtCenter(t.map(controlPointCenterForType(type))).contains(point))
            return type;
    return std::nullopt;
}

void QXTransformControlView::leftMouseDownAt(const QPointF& point)
{
    m_startDragLocation = point;
    m_dragPointType = 0;
    m_dragging = false;
    m_rotating = false;
    const QTransform t = getAfffineTransform();
    // Handles are tried first because their squares reach over the frame's edge, where the press
    // would otherwise count as a move or a turn. The opposite handle's place is stored as the
    // point that dragResize holds still.
    if (const auto hit = hitControlPoint(point)) {
        m_dragPointType = *hit;
        m_dragging = true;
        m_dragPointStartLocation = t.map(controlPointCenterForType(*hit));
        m_oppositePointStartLocation = t.map(controlPointCenterForType(oppositeControlPointType(*hit)));
    } else if (QRectF(QPointF(0, 0), QSizeF(width(), height())).contains(point)) {
        // The type stays 0, and the stored start is the frame's centre: the pivot for a turn, the
        // base for a move. A press that hits no handle and lies outside the bounds leaves
        // m_dragging false, so later drag and release calls do nothing.
        m_dragging = true;
        m_dragPointStartLocation = t.map(QPointF(0, 0));
        const QPointF local = t.inverted().map(point);
        const QRectF frame = rectAtBottomLeftPoint(controlPointCenterForType(7), controlPointCenterForType(3));
        m_rotating = !frame.contains(local);
    }
    if (m_dragging)
        adjustCursor(point);
}

void QXTransformControlView::setRelativeCenterFromAbsolute(const QPointF& absolute)
{
    if (width() <= 0 || height() <= 0)
        return;
    setCenter({ absolute.x() / width(), absolute.y() / height() });
}

void QXTransformControlView::dragRotate(const QPointF& point)
{
    const QPointF c = m_dragPointStartLocation;
    const QPointF d0 = m_startDragLocation - c, d1 = point - c;
    const double l0 = length(d0), l1 = length(d1);
    // At the centre the turn has no direction: the step is skipped rather than turned into NaN.
    if (l1 < kRotationEpsilon)
        return;
    if (l0 < kRotationEpsilon) {
        m_startDragLocation = point;
        return;
    }
    // The cross product over both lengths is the sine of the turn, positive counter-clockwise:
    // from (100, 0) to (80, 60) it is 6000 / 10000 = 0.6, about 0.64 radians. Rounding can push
    // the quotient just past 1, where asin gives NaN, hence the clamp.
    const double sine = std::clamp((d0.x() * d1.y() - d0.y() * d1.x()) / (l0 * l1), -1.0, 1.0);
    setAngle(m_angle + std::asin(sine));
    // The next step measures from here, so the angle adds up step by step and is not wrapped at a
    // full turn. Moves and resizes keep measuring from the press.
    m_startDragLocation = point;
}

void QXTransformControlView::dragResize(const QPointF& point)
{
    const quint64 type = m_dragPointType;
    // Width over height in view units, not of the relative sizes. Zero is replaced because locked
    // left and right handles divide by it.
    const double a = m_aspectRatio == 0 ? 1 : m_aspectRatio;
    // The line the handle may travel along, first in the frame's own axes, then turned with the
    // frame and brought to unit length so that the dot product below is a distance. An unlocked
    // corner clears it and follows the pointer freely.
    QPointF u(a, 1);
    switch (type) {
    case 4:
    case 8: u = { a, 0 }; break;
    case 2:
    case 6: u = { 0, 1 }; break;
    case 1:
    case 5: u = { -a, 1 }; break;
    default: break;
    }
    u = getAffineTransformAtCenter({ 0, 0 }, m_angle).map(u);
    if (const double l = length(u); l > 0)
        u /= l;
    const bool corner = type == 1 || type == 3 || type == 5 || type == 7;
    if (type < 1 || type > 8)
        QXLOG(kUnsupportedControlPointTypeMessage);
    else if (!m_locked && corner)
        u = {};
    // Example without a turn, in a 1000 × 500 view with centre (0.5, 0.5) and size (0.4, 0.4):
    // type 4 starts at (700, 250), its opposite at (300, 250). A drag by (50, 30) keeps only the
    // 50 along u, so the handle goes to (750, 250), the centre to (525, 250), l.x is 225 and the
    // width 450 / 1000 = 0.45.
    const QPointF d = point - m_startDragLocation;
    const QPointF movement = u.isNull() ? d : QPointF::dotProduct(d, u) * u;
    const QPointF handle = m_dragPointStartLocation + movement;
    const QPointF center = (handle + m_oppositePointStartLocation) / 2;
    const double bw = width(), bh = height();
    if (bw <= 0 || bh <= 0)
        return;
    const QPointF relativeCenter(center.x() / bw, center.y() / bh);
    // Measured from the new centre, each coordinate is half a side. Its sign is kept: a handle
    // dragged past its opposite gives a negative side, which is how the frame becomes mirrored.
    const QPointF l = getAffineTransformAtCenter(relativeCenter, m_angle).inverted().map(handle);
    double w = m_size.width(), h = m_size.height();
    switch (type) {
    case 1: w = -2 * l.x() / bw; h = 2 * l.y() / bh; break;
    case 3: w = 2 * l.x() / bw; h = 2 * l.y() / bh; break;
    case 5: w = 2 * l.x() / bw; h = -2 * l.y() / bh; break;
    case 7: w = -2 * l.x() / bw; h = -2 * l.y() / bh; break;
    case 2:
        h = 2 * l.y() / bh;
        // The locked side is worked out in view units and then divided by its own bound, since
        // width and height are relative to different lengths: height 200 with a = 2 gives width
        // 400, or 0.4 of a view 1000 wide.
        if (m_locked)
            w = a * (2 * l.y()) / bw;
        break;
    case 6:
        h = -2 * l.y() / bh;
        if (m_locked)
            w = a * (-2 * l.y()) / bw;
        break;
    case 4:
        w = 2 * l.x() / bw;
        if (m_locked)
            h = (2 * l.x() / a) / bh;
        break;
    case 8:
        w = -2 * l.x() / bw;
        if (m_locked)
            h = (-2 * l.x() / a) / bh;
        break;
    default:
        QXLOG(kUnsupportedControlPointTypeMessage);
        w = h = 0;
        break;
    }
    setCenter(relativeCenter);
    setSize({ w, h });
}

void QXTransformControlView::leftMouseDraggedTo(const QPointF& point, QInputEvent* event)
{
    if (!m_dragging)
        return;
    if (m_dragPointType != 0)
        dragResize(point);
    else if (m_rotating)
        dragRotate(point);
    else
        setRelativeCenterFromAbsolute(m_dragPointStartLocation + (point - m_startDragLocation));
    adjustCursor(point);
    // Runs after the geometry has changed, so the callback can read the new corners. A call
    // without an event reports MouseMove with a null pointer.
    if (m_eventCallback)
        m_eventCallback(event ? int(event->type()) : int(QEvent::MouseMove), event);
}

void QXTransformControlView::leftMouseUpAt(const QPointF& point)
{
    if (!m_dragging)
        return;
    // The drag type and the rotating flag keep their values until the next press, so they mean
    // something only while m_dragging is true.
    m_dragging = false;
    adjustCursor(point);
}

void QXTransformControlView::smartMagnifyWithEvent(QInputEvent* event)
{
    if (m_eventCallback)
        m_eventCallback(kSmartMagnifyEventType, event);
}

// ---- cursor

void QXTransformControlView::setCursorRectsDisabled(bool disabled)
{
    if (disabled == m_cursorRectsDisabled)
        return;
    m_cursorRectsDisabled = disabled;
    // With the rectangles back, the views below choose the cursor again.
    if (!disabled)
        unsetCursor();
}

QCursor QXTransformControlView::resizingCursorForType(quint64 type) const
{
    // Uses the signed position in view units, so the cursor follows the frame's real proportions
    // and mirroring: for type 3 at (100, 100) and an angle of π/4 the direction is π/2, straight
    // up.
    const QPointF local = controlPointCenterForType(type);
    return qxcursors::resizingCursor(m_angle + std::atan2(local.y(), local.x()));
}

void QXTransformControlView::adjustCursor(std::optional<QPointF> point)
{
    const QPointF p = point ? *point : flipped(mapFromGlobal(QCursor::pos().toPointF()));
    const QRectF bounds(QPointF(0, 0), QSizeF(width(), height()));
    QWidget* top = window();
    const QPoint inWindow = mapTo(top, flipped(p).toPoint());
    // childAt finds the frontmost child at that point, so a widget lying over this view keeps its
    // own cursor. It needs y-down window coordinates, hence the flip back.
    const bool topmost = top && top->childAt(inWindow) == this;
    if (!isVisible() || !bounds.contains(p) || !topmost) {
        setCursorRectsDisabled(false);
        return;
    }
    std::optional<QCursor> cursor;
    const QTransform t = getAfffineTransform();
    // A running drag decides the cursor before any hit test, so it stays the same when the pointer
    // slips off the handle.
    if (m_dragging && m_rotating) {
        const QPointF d = p - absoluteCenter();
        cursor = qxcursors::rotationCursor(std::atan2(d.y(), d.x()) - std::numbers::pi / 4);
    } else if (m_dragging && m_dragPointType != 0) {
        cursor = resizingCursorForType(m_dragPointType);
    } else if (m_dragging) {
        cursor = QCursor(Qt::ClosedHandCursor);
    } else {
        // Each miss clears the highlight and the first hit sets it and stops, so it ends as the
        // hovered type or 0. A drag leaves it untouched.
        for (quint64 type : m_controlPoints) {
            if (controlPointRectAtCenter(t.map(controlPointCenterForType(type))).contains(p)) {
                setHighlightedControlPoint(type);
                cursor = resizingCursorForType(type);
                break;
            }
            setHighlightedControlPoint(0);
        }
        if (!cursor) {
            const QRectF frame = rectAtBottomLeftPoint(controlPointCenterForType(7), controlPointCenterForType(3));
            cursor = frame.contains(t.inverted().map(p)) ? QCursor(Qt::OpenHandCursor)
                                                         : qxcursors::rotationCursor(std::atan2(
                                                               p.y() - absoluteCenter().y(), p.x() - absoluteCenter().x())
                                                                                     - std::numbers::pi / 4);
        }
    }
    qxcursors::setCursorForView(this, cursor ? *cursor : QCursor(Qt::ArrowCursor));
    setCursorRectsDisabled(true);
}
