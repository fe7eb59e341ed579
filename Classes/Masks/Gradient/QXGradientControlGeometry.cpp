/*
 * Turns pointer and key input into the centre, half-height and tilt of a linear gradient. Hovering
 * picks the state, the press stores the anchor that state needs, and each drag step runs the
 * calculation for it, so the state has to be current before mouseDown(). Hit tests and stretching
 * first turn the pointer into the control's frame, where the lines are level. The origin is a
 * fraction of the bounds and the half-height a fraction of their height, so the size has to be set
 * before points are converted.
 */
#include "Classes/Masks/Gradient/QXGradientControlGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }
} // namespace

bool QXGradientControlGeometry::setRelativeOrigin(QPointF origin)
{
    if (origin == m_relativeOrigin)
        return false;
    m_relativeOrigin = origin;
    return true;
}

bool QXGradientControlGeometry::setRelativeHeight(double height)
{
    if (height == m_relativeHeight)
        return false;
    m_relativeHeight = height;
    return true;
}

void QXGradientControlGeometry::setTilt(double tilt)
{
    // The sines and cosines may use the unreduced angle, since whole turns do not change them. The
    // inverse pair is the same turn the other way, ready for tiltedPoint().
    m_tilt = std::fmod(tilt, 2 * kPi);
    m_tiltSin = std::sin(tilt);
    m_tiltCos = std::cos(tilt);
    m_invSin = std::sin(2 * kPi - tilt);
    m_invCos = std::cos(2 * kPi - tilt);
}

void QXGradientControlGeometry::resetExceptMode()
{
    m_state = Waiting;
    setTilt(0);
    m_relativeOrigin = kUnplaced;
    m_relativeHeight = 0;
}

QPointF QXGradientControlGeometry::center() const
{
    return { m_size.width() * m_relativeOrigin.x(), m_size.height() * m_relativeOrigin.y() };
}

// With y up, a positive tilt turns forwards clockwise: at π/2 a point one to the right of the
// centre lands one below it. Both directions pivot on the current centre, so a round trip only
// holds while origin, size and tilt stay unchanged.
QPointF QXGradientControlGeometry::tiltedPoint(QPointF point, bool backwards) const
{
    const QPointF c = center();
    const double dx = point.x() - c.x(), dy = point.y() - c.y();
    const double s = backwards ? m_invSin : m_tiltSin;
    const double co = backwards ? m_invCos : m_tiltCos;
    return { c.x() + co * dx + s * dy, c.y() - s * dx + co * dy };
}

unsigned QXGradientControlGeometry::hoverStateForLocation(QPointF location, bool waitForBeginning) const
{
    // Waiting is sticky: hovering cannot leave it, only a release after placing or an explicit
    // setState() does.
    if (m_state == Waiting)
        return Waiting;
    if (waitForBeginning)
        return Waiting;
    const QPointF q = tiltedPoint(location, true);
    const QPointF c = center();
    const double d = q.y() - c.y();
    const double h = heightPoints();
    // The order matters: the square around the centre lies inside the rotate strip, and the strip
    // overlaps the edges when they are near. With a half-height of 50 points, d = 45 gives
    // StretchUp, d = -45 StretchDown and d = 25 Idle.
    if (std::abs(d) < kHitDistance && std::abs(q.x() - c.x()) < kHitDistance)
        return Move;
    // A collapsed gradient is widened from its centre line rather than turned.
    if (std::abs(d) < kHitDistance)
        return m_relativeHeight > 0.02 ? Rotate : StretchUp;
    if (std::abs(d - h) < kHitDistance)
        return StretchUp;
    if (std::abs(d + h) < kHitDistance)
        return StretchDown;
    return Idle;
}

void QXGradientControlGeometry::updateStateForLocation(QPointF location, bool waitForBeginning)
{
    m_state = hoverStateForLocation(location, waitForBeginning);
}

void QXGradientControlGeometry::mouseDown(QPointF location)
{
    m_beginPoint = location;
    if (m_state == Move || m_state == StretchUp || m_state == StretchDown)
        m_lastDragLocation = location;
    else if (m_state == Rotate) {
        const QPointF c = center();
        // Passing x before y measures the angle clockwise from straight up, matching the direction
        // of the tilt.
        m_lastAngle = std::atan2(location.x() - c.x(), location.y() - c.y());
    }
}

bool QXGradientControlGeometry::mouseDragged(QPointF p)
{
    switch (m_state) {
    case Waiting: beginDrawingCalculationForLocation(p); return true;
    case Move: dragCalculationForLocation(p); return true;
    case Rotate: rotateCalculationForLocation(p); return true;
    case StretchUp:
    case StretchDown: stretchCalculationForLocation(p); return true;
    default: return false;
    }
}

void QXGradientControlGeometry::beginDrawingCalculationForLocation(QPointF p)
{
    const double w = m_size.width(), h = m_size.height();
    const QPointF b = m_beginPoint;
    // The added π puts the +height edge at the press and the -height edge at the pointer. In 200
    // by 100 bounds, a drag from (50, 20) to (50, 60) gives tilt π, origin (0.25, 0.4) and
    // half-height 0.2.
    setTilt(std::atan2(p.x() - b.x(), p.y() - b.y()) + kPi);
    m_relativeOrigin = { (b.x() + p.x()) / (2 * w), (b.y() + p.y()) / (2 * h) };
    m_relativeHeight = std::hypot(p.x() - b.x(), p.y() - b.y()) / h / 2;
}

void QXGradientControlGeometry::dragCalculationForLocation(QPointF p)
{
    const double w = m_size.width(), h = m_size.height();
    // Works from the previous step. At width 200 and origin x 0.9, a move of 40 to the right asks
    // for 1.1, stops at 1 and leaves the anchor 20 points behind the pointer.
    const QPointF o = m_relativeOrigin + QPointF((p.x() - m_lastDragLocation.x()) / w, (p.y() - m_lastDragLocation.y()) / h);
    const QPointF clamped(clamp01(o.x()), clamp01(o.y()));
    m_relativeOrigin = clamped;
    // The overshoot stays with the anchor: the centre follows again only once the
    // pointer is back where the centre stopped.
    m_lastDragLocation = p - QPointF((o.x() - clamped.x()) * w, (o.y() - clamped.y()) * h);
}

void QXGradientControlGeometry::rotateCalculationForLocation(QPointF p)
{
    const QPointF c = center();
    const double a = std::atan2(p.x() - c.x(), p.y() - c.y());
    // Adds only the change since the last step, so the gradient does not jump to the pointer on
    // the press. Where atan2 wraps, the change is off by a full turn, which leaves the lines where
    // they are.
    setTilt(m_tilt + a - m_lastAngle);
    m_lastAngle = a;
}

void QXGradientControlGeometry::stretchCalculationForLocation(QPointF p)
{
    const double w = m_size.width(), h = m_size.height();
    const QPointF q = tiltedPoint(p, true);
    const QPointF c = center();
    // How far the pointer is beyond the pulled edge, negative when inside it. Half goes to the
    // centre and half to the half-height, so the other edge stays put: at height 100 with edges at
    // 30 and 70, pulling the upper one to 80 gives centre 55 and half-height 0.25.
    const double e = m_state == StretchUp ? q.y() - (c.y() + heightPoints()) : (c.y() - heightPoints()) - q.y();
    const QPointF newCenter(c.x(), m_state == StretchUp ? c.y() + e / 2 : c.y() - e / 2);
    const QPointF turned = tiltedPoint(newCenter, false);
    const QPointF clamped(std::clamp(float(turned.x()), 0.0f, float(w)), std::clamp(float(turned.y()), 0.0f, float(h)));
    // The limited centre is taken back into the old frame to correct the half-height for what the
    // clamp removed. The new origin is stored last because tiltedPoint() still needs the old one
    // here.
    const QPointF u = tiltedPoint(clamped, true);
    double height = m_relativeHeight + (e - 2 * (u.y() - newCenter.y())) / h / 2;
    if (height < 0) {
        // Pulled across the other edge: the gradient turns over.
        height = -height;
        // The half turn swaps the edges, so the pulled one is still under the pointer and the
        // state can stay as it is. With edges 30 and 70, pulling the upper one to 20 gives -0.05,
        // kept as 0.05 around centre 25.
        setTilt(m_tilt + kPi);
    }
    m_relativeHeight = height;
    m_relativeOrigin = { clamped.x() / w, clamped.y() / h };
}

bool QXGradientControlGeometry::mouseUp()
{
    // A first drawing ends with the pointer on the -height edge, hence StretchDown. A click
    // without a drag leaves the origin at 1.2, so the state stays Waiting and nothing is reported.
    if (m_state == Waiting && m_relativeOrigin.x() <= 1)
        m_state = StretchDown;
    return m_state != Waiting;
}

void QXGradientControlGeometry::centerIfUnplaced()
{
    if (m_relativeOrigin.x() > 1 && m_relativeOrigin.y() > 1)
        m_relativeOrigin = { 0.5, 0.5 };
}

void QXGradientControlGeometry::changeSize(double step)
{
    centerIfUnplaced();
    const double h = m_size.height() == 0 ? 1 : m_size.height();
    // The step moves each edge, so the whole band changes by twice as much: 10 points at height
    // 200 add 0.05. Shrinking stops at zero and does not turn the gradient over.
    m_relativeHeight = std::max(0.0, m_relativeHeight + step / h);
}

void QXGradientControlGeometry::changeRotate(double step)
{
    centerIfUnplaced();
    setTilt(m_tilt + step);
}

void QXGradientControlGeometry::moveMask(QPointF delta)
{
    centerIfUnplaced();
    m_relativeOrigin = { clamp01(m_relativeOrigin.x() - delta.x() / m_size.width()),
        clamp01(m_relativeOrigin.y() - delta.y() / m_size.height()) };
}

QXGradientControlGeometry::Line QXGradientControlGeometry::lineAtOffset(double offset) const
{
    const double w = m_size.width();
    const double y = center().y() + offset;
    // The ends lie at least two widths from the centre along the line, so after turning they stay
    // out of sight unless the view is much taller than wide.
    return { tiltedPoint(QPointF(-2 * w, y), false), tiltedPoint(QPointF(3 * w, y), false) };
}
