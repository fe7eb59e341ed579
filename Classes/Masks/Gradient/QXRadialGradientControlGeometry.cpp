/*
 * Computes the shape, the hit test and the edits of a control made of two ellipses. View points
 * are moved to the centre and turned back by the tilt, so hit tests and radius drags work on
 * upright ellipses. The hover test yields a state, mouseDown records the reference that state
 * needs, and mouseDragged changes the shape according to it. The y radii are not stored but follow
 * from the aspect ratio. Pointer steps divide by the width, the height and the shorter side, so
 * they need a size that is not empty.
 */
#include "Classes/Masks/Gradient/QXRadialGradientControlGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// Counter-clockwise for a positive angle, as y points up: (1, 0) turned by π/2 gives (0, 1).
QPointF rotated(QPointF p, double angle)
{
    const double s = std::sin(angle), c = std::cos(angle);
    return { c * p.x() - s * p.y(), s * p.x() + c * p.y() };
}
} // namespace

// fmod keeps the sign of the tilt, so the result lies between -2π and 2π: 5π/2 becomes π/2, while
// -π/2 stays as it is.
void QXRadialGradientControlGeometry::setTilt(double tilt) { m_tilt = std::fmod(tilt, 2 * kPi); }

void QXRadialGradientControlGeometry::reset()
{
    setTilt(0);
    m_relativeOrigin = { 0.5, 0.5 };
    m_relativeInner = double(0.2f);
    m_aspectRatio = 1;
    m_relativeOuter = double(0.4f);
}

QPointF QXRadialGradientControlGeometry::center() const
{
    return { m_size.width() * m_relativeOrigin.x(), m_size.height() * m_relativeOrigin.y() };
}

QPointF QXRadialGradientControlGeometry::transform(QPointF controlPoint) const
{
    return center() + rotated(controlPoint, m_tilt);
}

QPointF QXRadialGradientControlGeometry::convertPointToControlCoordinates(QPointF viewPoint) const
{
    return rotated(viewPoint - center(), -m_tilt);
}

// Undoes the flattening of y before measuring. With an aspect ratio of 0.5 the point (0, 20) gives
// hypot(0, 40) = 40. The ratio must not be zero.
double QXRadialGradientControlGeometry::ellipticDistance(QPointF c) const
{
    return std::hypot(c.x(), c.y() / m_aspectRatio);
}

QRectF QXRadialGradientControlGeometry::innerBorderRect() const
{
    const double r = innerRadiusX();
    return { -r, -r * m_aspectRatio, 2 * r, 2 * r * m_aspectRatio };
}

QRectF QXRadialGradientControlGeometry::outerBorderRect() const
{
    const double r = outerRadiusX();
    return { -r, -r * m_aspectRatio, 2 * r, 2 * r * m_aspectRatio };
}

QRectF QXRadialGradientControlGeometry::controlPointRectForPoint(QPointF point)
{
    const double half = kControlPointSide / 2;
    return { point.x() - half, point.y() - half, kControlPointSide, kControlPointSide };
}

// atan2 gets x first, so the result is the usual polar angle less π, up to a full turn: a point
// right of the centre gives -π, one above it -π/2. It grows counter-clockwise, and the constant
// offset cancels because Rotate uses differences only.
double QXRadialGradientControlGeometry::angleOfPoint(QPointF p) const
{
    const QPointF c = center();
    return -(std::atan2(p.x() - c.x(), p.y() - c.y()) + kPi / 2);
}

// Scaling x by the aspect ratio gives the direction the point would have if the ellipse were
// stretched back to a circle. With a ratio of 0.5, control point (10, 5) becomes atan2(5, 5) =
// π/4, and the result is the tilt less 3π/4.
double QXRadialGradientControlGeometry::angleOfCursor(QPointF viewPoint) const
{
    const QPointF c = convertPointToControlCoordinates(viewPoint);
    return m_tilt - (std::atan2(m_aspectRatio * c.x(), c.y()) + kPi / 2);
}

// The first hit wins, so small targets are tested before the areas around them. Inner handles come
// before outer ones and take the pointer where their squares overlap.
int QXRadialGradientControlGeometry::hoverStateForLocation(QPointF location, bool waitForBeginning) const
{
    if (waitForBeginning)
        return Waiting;
    const QPointF c = convertPointToControlCoordinates(location);
    const auto hits = [&c](QPointF point) { return controlPointRectForPoint(point).contains(c); };
    if (hits(innerLeftControlPoint()))
        return InnerLeft;
    if (hits(innerRightControlPoint()))
        return InnerRight;
    if (hits(innerTopControlPoint()))
        return InnerTop;
    if (hits(innerBottomControlPoint()))
        return InnerBottom;
    if (hits(outerLeftControlPoint()))
        return OuterLeft;
    if (hits(outerRightControlPoint()))
        return OuterRight;
    if (hits(outerTopControlPoint()))
        return OuterTop;
    if (hits(outerBottomControlPoint()))
        return OuterBottom;
    // The tolerance counts along the x radius. With an aspect ratio of 0.5 the band therefore
    // reaches only 2.5 points to either side of the outline at the top and bottom.
    const double rho = ellipticDistance(c);
    if (std::abs(innerRadiusX() - rho) < kOutlineDistance)
        return InnerOutline;
    if (std::abs(outerRadiusX() - rho) < kOutlineDistance)
        return OuterOutline;
    if (hits(centerControlPoint()))
        return Move;
    // A strip along both axes turns the control even inside the ellipses; elsewhere the inside
    // moves it and the outside turns it.
    if (std::abs(c.x()) < kOutlineDistance || std::abs(c.y()) < kOutlineDistance)
        return Rotate;
    return rho > outerRadiusX() ? Rotate : Move;
}

// Records a reference only for the states that work with differences; handles and outlines use the
// pointer's position itself.
void QXRadialGradientControlGeometry::mouseDown(QPointF p)
{
    const double m = minSide();
    if (m_state == Waiting) {
        // A new ellipse starts at the pointer: radii of 3 and 6 points.
        m_relativeInner = kMinInnerRadius / m;
        m_relativeOuter = kMinGap / m;
        m_relativeOrigin = { p.x() / m_size.width(), p.y() / m_size.height() };
    } else if (m_state == Rotate) {
        m_lastAngle = angleOfPoint(p);
    } else if (m_state == Move) {
        m_lastDragLocation = p;
    }
}

// Keeps the ratio of the radii unless the gap would fall under 6 points. With m = 100, an inner
// radius of 0.03 and a ratio of 2, the outer becomes max(0.09, 0.06) = 0.09.
void QXRadialGradientControlGeometry::setInnerKeepingRatio(double relativeInner, double ratio, double m)
{
    m_relativeInner = relativeInner;
    m_relativeOuter = std::max(relativeInner + kMinGap / m, relativeInner * ratio);
}

bool QXRadialGradientControlGeometry::mouseDragged(QPointF p)
{
    const double w = m_size.width(), h = m_size.height();
    // Size changes use the point held inside the view, while Move and Rotate use the raw one.
    const QPointF q(std::clamp(p.x(), 0.0, w), std::clamp(p.y(), 0.0, h));
    const QPointF c = convertPointToControlCoordinates(q);
    const double rho = ellipticDistance(c);
    const double m = minSide();
    // Read before the cases below overwrite either radius; the inner radius must not be zero.
    const double ratio = m_relativeOuter / m_relativeInner;
    QPointF nextAnchor = p;
    switch (m_state) {
    case Move: {
        const QPointF o = m_relativeOrigin
            + QPointF((p.x() - m_lastDragLocation.x()) / w, (p.y() - m_lastDragLocation.y()) / h);
        const QPointF clamped(clamp01(o.x()), clamp01(o.y()));
        m_relativeOrigin = clamped;
        // What the clamp cut off is taken back from the anchor, so the centre waits at the edge
        // for the pointer. At width 100, dragging an origin of 0.9 by 20 points gives 1.1, clamped
        // to 1, and the pointer must come back 10 points before the centre moves.
        nextAnchor = p - QPointF((o.x() - clamped.x()) * w, (o.y() - clamped.y()) * h);
        break;
    }
    case Rotate: {
        const double a = angleOfPoint(p);
        // Where atan2 wraps, the difference jumps by a full turn, which leaves the orientation the
        // same.
        setTilt(m_tilt + a - m_lastAngle);
        m_lastAngle = a;
        break;
    }
    case InnerTop:
    case InnerBottom:
        // Only the shared ratio changes, so the outer ellipse grows in height too. With m = 200
        // and an inner radius of 0.2, a pointer 20 points from the x axis gives 20 / 40 = 0.5.
        m_aspectRatio = std::max(kMinInnerRadius, std::abs(c.y())) / (m * m_relativeInner);
        break;
    case OuterTop:
    case OuterBottom:
        m_aspectRatio = std::max(kMinOuterYRadius, std::abs(c.y())) / (m * m_relativeOuter);
        break;
    case InnerLeft:
    case InnerRight:
    case OuterLeft:
    case OuterRight: {
        const bool inner = m_state == InnerLeft || m_state == InnerRight;
        // An outer handle is converted to the inner radius it implies, so both scale together: 80
        // points at a ratio of 2 mean an inner radius of 40.
        const double ri = std::max(kMinInnerRadius, inner ? std::abs(c.x()) : std::abs(c.x()) / ratio);
        // The inner y radius stays where it was.
        const double y = m_relativeInner * m_aspectRatio;
        setInnerKeepingRatio(ri / m, ratio, m);
        m_aspectRatio = y / m_relativeInner;
        break;
    }
    case InnerOutline:
        // rho is the new x radius and rho times the aspect ratio the new y radius; a step that
        // takes either to 3 points or less is dropped.
        if (std::min(rho, rho * m_aspectRatio) > kMinInnerRadius)
            setInnerKeepingRatio(rho / m, ratio, m);
        break;
    case OuterOutline:
        // Above an aspect ratio of 1 the last bound is the stricter floor: an inner radius of 0.1,
        // a gap of 0.03 and a ratio of 2 give 0.26 instead of 0.13.
        m_relativeOuter = std::max({ rho / m, m_relativeInner + kMinGap / m,
            m_aspectRatio * (m_relativeInner + kMinGap / m) });
        break;
    case Waiting:
        // The press placed the ellipse; the next steps size it from its inner outline.
        m_state = InnerOutline;
        break;
    default:
        break;
    }
    m_lastDragLocation = nextAnchor;
    return true;
}

bool QXRadialGradientControlGeometry::changeSize(double s)
{
    const double m = keyMinSide();
    // Refuses the whole step at the limit instead of shortening it; the negated test also refuses
    // a NaN.
    if (!(innerRadiusX() + s > kMinInnerRadius))
        return false;
    setInnerKeepingRatio(m_relativeInner + s / m, m_relativeOuter / m_relativeInner, m);
    return true;
}

bool QXRadialGradientControlGeometry::changeFeather(double s)
{
    if (!(outerRadiusX() + s > innerRadiusX() + kMinGap))
        return false;
    m_relativeOuter += s / keyMinSide();
    return true;
}

bool QXRadialGradientControlGeometry::changeRotate(double step)
{
    // A positive step lowers the tilt, which turns the control clockwise.
    setTilt(m_tilt - step);
    return true;
}

bool QXRadialGradientControlGeometry::changeHeight(double s)
{
    const double m = keyMinSide();
    // Turns points of inner y radius into a change of ratio. With an inner x radius of 40, a step
    // of 4 adds 0.1; an outer radius of 80 then gains 8 points in height.
    const double d = s / (m_relativeInner * m);
    const double aspect = m_aspectRatio + d;
    if (!(m * m_relativeInner * aspect > kMinInnerRadius && aspect * m_relativeOuter * m > kMinOuterYRadius))
        return false;
    m_aspectRatio = aspect;
    return true;
}

bool QXRadialGradientControlGeometry::changeWidth(double s)
{
    const double m = keyMinSide();
    if (!(innerRadiusX() + s > kMinInnerRadius))
        return false;
    const double oldInner = m_relativeInner, oldAspect = m_aspectRatio;
    setInnerKeepingRatio(m_relativeInner + s / m, m_relativeOuter / m_relativeInner, m);
    // Keeps the inner height while the width changes: going from 0.2 to 0.25 at a ratio of 1 gives
    // 0.2 / 0.25 = 0.8.
    m_aspectRatio = oldInner * oldAspect / m_relativeInner;
    return true;
}

// The delta is subtracted, so a positive x moves the centre left and a positive y moves it down.
// The clamp keeps the centre within the view.
bool QXRadialGradientControlGeometry::moveMask(QPointF delta)
{
    m_relativeOrigin = { clamp01(m_relativeOrigin.x() - delta.x() / m_size.width()),
        clamp01(m_relativeOrigin.y() - delta.y() / m_size.height()) };
    return true;
}
