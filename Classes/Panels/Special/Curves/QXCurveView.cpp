/*
 * Turns pointer input over a square and the three arrows below it into knots and a midtone power,
 * and paints the resulting tone curve. The mouse events flip y and feed leftMouseDown,
 * leftMouseDragged and leftMouseUp, which share the active knot and arrow indexes for the length
 * of one press. Edits change m_knots and m_power, then performChanges() drops the cached curve,
 * repaints and runs the action; toneCurve() rebuilds the curve when next asked. m_knots must hold
 * at least two entries sorted by x, because its first and last entries serve as the black and
 * white points.
 */
#include "Classes/Panels/Special/Curves/QXCurveView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr QSizeF kArrowSize { 7, 14 };
const QColor kArrowFills[] = { Qt::black, QColor(0x60, 0x60, 0x60), Qt::white };

// Hit testing and drawing both pass knots through here, so a knot lying outside the unit square is
// still grabbed where it is painted.
QPointF clampedUnit(const QPointF& p)
{
    return { std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0) };
}
void sortByX(QList<QPointF>& knots)
{
    std::stable_sort(knots.begin(), knots.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
}
} // namespace

QXCurveView::QXCurveView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kViewSize);
}

// Spans width − 1 because the side has 200 whole positions: in curveBounds() x 0 gives 5 and x 1
// gives 204. The rounding loses precision, so convertPoint() does not return the exact input.
QPointF QXCurveView::convertRelativePoint(const QPointF& relative, const QRectF& rect)
{
    return { std::round(relative.x() * (rect.width() - 1)) + rect.x(), std::round(relative.y() * (rect.height() - 1)) + rect.y() };
}

QPointF QXCurveView::convertPoint(const QPointF& point, const QRectF& rect)
{
    return { (point.x() - rect.x()) / (rect.width() - 1), (point.y() - rect.y()) / (rect.height() - 1) };
}

const QXToneCurve& QXCurveView::toneCurve()
{
    if (!m_toneCurve)
        m_toneCurve = QXToneCurve::curveWithPoints(m_knots, m_power);
    return *m_toneCurve;
}

void QXCurveView::setToneCurve(const QXToneCurve& curve)
{
    m_toneCurve = curve;
    // setPower() shifts whatever interior knots are held, so the curve's own points are stored
    // after it; in the other order they would be moved by the change of power.
    setPower(curve.power());
    m_knots = curve.controlPoints();
    update();
}

void QXCurveView::setKnots(const QList<QPointF>& knots, double power)
{
    m_knots = knots;
    setPower(power);
}

// Moves the interior knots so that they keep their place on the warped axis: raising to 1/gOld
// finds that place, raising to gNew goes back to x. With ends at 0 and 1, a knot at 0.5 goes to
// 0.5^0.25, about 0.84, when the power goes from 0.5 to 1. The cached curve stays as it is, so an
// edit must be followed by performChanges().
void QXCurveView::setPower(double q)
{
    if (q == m_power)
        return;
    const double gOld = QXToneCurvePowerFunction(m_power);
    const double gNew = QXToneCurvePowerFunction(q);
    if (m_knots.size() >= 2) {
        const double x0 = m_knots.first().x();
        const double span = m_knots.last().x() - x0;
        if (span != 0)
            for (qsizetype i = 1; i + 1 < m_knots.size(); ++i) {
                const double t = (m_knots[i].x() - x0) / span;
                m_knots[i].setX(std::pow(std::pow(t, 1 / gOld), gNew) * span + x0);
            }
    }
    m_power = q;
}

void QXCurveView::performChanges()
{
    m_toneCurve.reset();
    update();
    if (m_action)
        m_action(this);
}

// The target is a 17-point square around the knot's rounded position. Where targets overlap, the
// lower index wins.
qint64 QXCurveView::knotIndexAtPoint(const QPointF& point) const
{
    for (qsizetype i = 0; i < m_knots.size(); ++i) {
        const QPointF at = convertRelativePoint(clampedUnit(m_knots[i]), curveBounds());
        if (QRectF(at.x() - 8, at.y() - 8, 17, 17).contains(point))
            return i;
    }
    return kNotFound;
}

// The midtone arrow sits at the fraction m_power of the way between the end knots. With ends 0 and
// 1 and power 0.5 its left edge is 100 + 5 − 3 = 102, which centres the 7-point arrow on 105.5.
QRectF QXCurveView::rectForAdjusterIndex(qint64 index) const
{
    const double first = m_knots.first().x(), last = m_knots.last().x();
    const double pos = index == 0 ? first : index == 2 ? last : first + m_power * (last - first);
    return { std::round(pos * 200) + 5 - std::floor(kArrowSize.width() / 2), 0, kArrowSize.width(), kArrowSize.height() };
}

qint64 QXCurveView::adjusterIndexAtPoint(const QPointF& point) const
{
    for (qint64 i = 0; i < 3; ++i)
        if (rectForAdjusterIndex(i).contains(point))
            return i;
    return kNotFound;
}

// Accepts only points strictly between the end knots in x, so a new knot can't become the black or
// white point. It returns the knot's index after sorting, or kNotFound when the point is outside,
// repeated or beyond kMaxKnots.
qint64 QXCurveView::addKnot(const QPointF& point)
{
    const QPointF p = convertPoint(point, curveBounds());
    if (p.x() < 0 || p.x() > 1 || p.y() < 0 || p.y() > 1)
        return kNotFound;
    if (!(p.x() > m_knots.first().x() && p.x() < m_knots.last().x()) || m_knots.size() >= kMaxKnots
        || m_knots.contains(p))
        return kNotFound;
    m_knots.append(p);
    sortByX(m_knots);
    return m_knots.indexOf(p);
}

// End knots return to their corners and interior ones are removed, so the list can't fall below
// its two ends.
void QXCurveView::resetKnotAtIndex(qint64 index)
{
    if (index < 0 || index >= m_knots.size())
        return;
    if (index == 0)
        m_knots[0] = QPointF(0, 0);
    else if (index == m_knots.size() - 1)
        m_knots[index] = QPointF(1, 1);
    else
        m_knots.removeAt(index);
    performChanges();
}

// Moves an end knot and carries the interior knots along, keeping the midtone arrow at least
// kMinArrowDistance from both ends. A refusal changes neither the knots nor the power.
bool QXCurveView::moveKnotAnIndex(qint64 index, const QPointF& relative)
{
    const bool left = index == 0;
    const QPointF oldFirst = m_knots.first(), oldLast = m_knots.last();
    const double L = left ? relative.x() : oldFirst.x();
    const double R = left ? oldLast.x() : relative.x();
    const double span = R - L;
    const double m = L + m_power * span;
    const auto refused = [&](double h) { return h > 1 || h < 0 || std::abs(R - (L + span * h)) < kMinArrowDistance; };
    // Too close to the left end, the midtone is pushed out by raising the power: L 0, R 0.4 and
    // power 0.1 put it at 0.04, so the power becomes 0.05 / 0.4 = 0.125. A zero span makes h
    // infinite, which refused() rejects.
    if (std::abs(m - L) < kMinArrowDistance) {
        const double h = kMinArrowDistance / span;
        if (refused(h))
            return false;
        m_power = h;
    } else if (std::abs(R - m) < kMinArrowDistance) {
        const double h = (R - kMinArrowDistance - L) / span;
        if (refused(h))
            return false;
        m_power = h;
    } else if (L > R) {
        return false;
    }
    const QPointF newFirst = left ? relative : oldFirst;
    const QPointF newLast = left ? oldLast : relative;
    // Linear map from the old end range to the new one, used on both axes: when the first x goes
    // from 0 to 0.2 and the last stays at 1, a knot at 0.5 goes to 0.6. A zero old range has no
    // scale, so the value is kept.
    const auto remap = [](double v, double o0, double o1, double n0, double n1) {
        return o1 - o0 == 0 ? v : (v - o0) / (o1 - o0) * (n1 - n0) + n0;
    };
    for (qsizetype i = 1; i + 1 < m_knots.size(); ++i)
        m_knots[i] = QPointF(remap(m_knots[i].x(), oldFirst.x(), oldLast.x(), newFirst.x(), newLast.x()),
            remap(m_knots[i].y(), oldFirst.y(), oldLast.y(), newFirst.y(), newLast.y()));
    m_knots[left ? 0 : m_knots.size() - 1] = relative;
    return true;
}

void QXCurveView::moveActiveKnotToPoint(const QPointF& point)
{
    if (m_activeKnotIndex == kNotFound)
        return;
    // The edit area shrunk by one point: x in [6, 204], y in [22, 220].
    const QRectF bounds = curveBounds();
    const QPointF clamped(std::clamp(point.x(), bounds.left() + 1, bounds.left() + bounds.width() - 1),
        std::clamp(point.y(), bounds.top() + 1, bounds.top() + bounds.height() - 1));
    // The clamped pointer gives values from 1/199 to 1 on each axis, so p is inside the unit
    // square however far the drag goes.
    const QPointF p = convertPoint(clamped, curveBounds());
    const qint64 last = m_knots.size() - 1;
    if (m_activeKnotIndex == 0 || m_activeKnotIndex == last) {
        moveKnotAnIndex(m_activeKnotIndex, p);
        performChanges();
        return;
    }
    qint64 newIndex = kNotFound;
    for (qint64 k = 0; k <= last; ++k) {
        if (k == m_activeKnotIndex)
            continue;
        const double kx = convertRelativePoint(clampedUnit(m_knots[k]), curveBounds()).x();
        // Within about five points of another knot the whole move is dropped, which keeps two
        // knots from sharing an x. Nothing has been written yet, so returning here is harmless to
        // the list.
        if (clamped.x() >= kx - 5 && clamped.x() < kx + 6)
            return;
        if ((kx > clamped.x() && k < m_activeKnotIndex) || (clamped.x() > kx && k > m_activeKnotIndex))
            newIndex = k;
    }
    // Index 0 or last means the pointer has passed an end knot; the move is dropped because those
    // indexes stand for the black and white points.
    if (newIndex == 0 || newIndex == last)
        return;
    if (newIndex == kNotFound) {
        m_knots[m_activeKnotIndex] = p;
    } else {
        // Passing a neighbour reorders the list: knot 1 dragged right past knot 2 is taken out and
        // put back at index 2. The active index follows it, so the drag goes on with the same
        // knot.
        m_knots.removeAt(m_activeKnotIndex);
        m_knots.insert(newIndex, p);
        m_activeKnotIndex = newIndex;
    }
    performChanges();
}

void QXCurveView::moveActiveAdjusterToPointX(double x)
{
    if (m_activeAdjusterIndex == kNotFound)
        return;
    const double r = (x - 5) / 199;
    if (m_activeAdjusterIndex == 1) {
        // The midtone arrow can push an end knot ahead of it. With a 0.4, c 1 and r 0.42, a
        // becomes 0.37 and the power 0.05 / 0.63, about 0.08.
        double a = m_knots.first().x(), c = m_knots.last().x();
        if (r < a + kMinArrowDistance) {
            a = std::max(0.0, r - kMinArrowDistance);
            moveKnotAnIndex(0, QPointF(a, m_knots.first().y()));
        } else if (r > c - kMinArrowDistance) {
            c = std::min(1.0, r + kMinArrowDistance);
            moveKnotAnIndex(m_knots.size() - 1, QPointF(c, m_knots.last().y()));
        }
        // The gap must exceed twice the minimum distance, or the clamp's lower bound could pass
        // its upper one; otherwise the power stays as it is.
        if (c - a > 2 * kMinArrowDistance)
            setPower((std::clamp(r, a + kMinArrowDistance, c - kMinArrowDistance) - a) / (c - a));
    } else {
        const qint64 index = m_activeAdjusterIndex == 0 ? 0 : m_knots.size() - 1;
        // An end arrow borrows the knot drag at the knot's own y, so only x follows the pointer.
        // The index is cleared afterwards so that the moveActiveKnotToPoint() call in
        // leftMouseDragged() doesn't apply the pointer's y as well.
        m_activeKnotIndex = index;
        moveActiveKnotToPoint(convertRelativePoint(QPointF(r, m_knots[index].y()), curveBounds()));
        m_activeKnotIndex = kNotFound;
    }
    performChanges();
}

// A knot under the pointer takes precedence over an arrow for a double click, which resets what it
// hits. The knot index is then cleared, as the reset may have removed that knot and left the index
// naming another.
void QXCurveView::leftMouseDown(const QPointF& point, int clickCount)
{
    m_activeKnotIndex = knotIndexAtPoint(point);
    m_activeAdjusterIndex = adjusterIndexAtPoint(point);
    if (m_activeKnotIndex != kNotFound && clickCount == 2) {
        resetKnotAtIndex(m_activeKnotIndex);
        m_activeKnotIndex = kNotFound;
    } else if (m_activeAdjusterIndex != kNotFound && clickCount == 2) {
        if (m_activeAdjusterIndex == 0)
            resetKnotAtIndex(0);
        else if (m_activeAdjusterIndex == 2)
            resetKnotAtIndex(m_knots.size() - 1);
        else
            setPower(0.5);
    } else if (m_activeKnotIndex == kNotFound && m_activeAdjusterIndex == kNotFound) {
        // The new knot becomes active at once, so the same press can drag it. Remembering its
        // index lets leftMouseUp() keep it if the press ends outside the square.
        m_activeKnotIndex = addKnot(point);
        m_lastCreatedKnotIndex = m_activeKnotIndex;
    }
    performChanges();
}

void QXCurveView::leftMouseDragged(const QPointF& point)
{
    m_dragging = true;
    moveActiveAdjusterToPointX(point.x());
    moveActiveKnotToPoint(point);
    performChanges();
}

// Releasing an interior knot more than 15 points outside the square removes it, except at the
// index created by this press. m_dragging is cleared first, so the action sent by the removal
// already sees isDragging() as false; a release without removal sends no action.
void QXCurveView::leftMouseUp(const QPointF& point)
{
    m_dragging = false;
    const qint64 last = m_knots.size() - 1;
    if (m_activeKnotIndex > 0 && m_activeKnotIndex < last && m_activeKnotIndex != m_lastCreatedKnotIndex
        && !curveBounds().adjusted(-15, -15, 15, 15).contains(point))
        resetKnotAtIndex(m_activeKnotIndex);
    m_activeKnotIndex = kNotFound;
    m_activeAdjusterIndex = kNotFound;
    m_lastCreatedKnotIndex = kNotFound;
    update();
}

void QXCurveView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftMouseDown(yUp(event->position()), 1);
}

// Qt sends this in place of the second press, and the base implementation would call
// mousePressEvent(), which passes a count of 1 and would never reset anything.
void QXCurveView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftMouseDown(yUp(event->position()), 2);
}

void QXCurveView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        leftMouseDragged(yUp(event->position()));
}

void QXCurveView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftMouseUp(yUp(event->position()));
}

// Samples are 0.25 points apart in x. A curve that yields no table draws nothing, its knots
// included.
void QXCurveView::drawCurve(QPainter& painter, const QXToneCurve& curve, const QColor& color, bool withKnots)
{
    const auto table = curve.tableWithNumberOfElements(kDrawnElements);
    if (!table)
        return;
    const QColor ink = color.isValid() ? color : QColor(Qt::white);
    QPainterPath path;
    bool started = false;
    double previousY = 0;
    const double N = double(kDrawnElements);
    for (qint64 i = 0; i < kDrawnElements; ++i) {
        const double x = 199 * double(i) / N + 5;
        // The sample must be the first argument: std::max then returns a NaN unchanged and the
        // check below can skip it, whereas the reverse order would turn it into 22.
        const double y = std::max(199 * (*table)[i] + 21, 22.0);
        if (std::isnan(y))
            continue;
        const QPointF at(x, height() - y);
        if (!started) {
            path.moveTo(at);
            started = true;
        } else {
            path.lineTo(at);
            // Where y changes by less than about 0.25 between samples, a slope below about 1,
            // half-point marks thicken the line.
            if (std::abs(y - previousY) < 200 / N)
                painter.fillRect(QRectF(at.x(), at.y(), 0.5, 0.5), ink);
        }
        previousY = y;
    }
    painter.setPen(QPen(ink, 1));
    painter.drawPath(path);
    if (!withKnots)
        return;
    for (qsizetype i = 0; i < curve.controlPoints().size(); ++i) {
        const QPointF knot = clampedUnit(curve.controlPoints()[i]);
        const QPointF at(199 * knot.x() + 5, height() - (199 * knot.y() + 21));
        painter.setOpacity(i == m_activeKnotIndex ? 0.5 : 1.0);
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
        painter.setBrush(ink);
        painter.drawEllipse(at, 4.5, 4.5);
        painter.setOpacity(1.0);
    }
    painter.setBrush(Qt::NoBrush);
}

void QXCurveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(curveBounds().x(), height() - curveBounds().bottom(), 200, 200);
    painter.fillRect(area, QColor(0x1c, 0x1c, 0x1c));
    painter.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 1));
    for (int i = 1; i < 4; ++i) {
        painter.drawLine(QPointF(area.left() + i * 50, area.top()), QPointF(area.left() + i * 50, area.bottom()));
        painter.drawLine(QPointF(area.left(), area.top() + i * 50), QPointF(area.right(), area.top() + i * 50));
    }
    // The other curves are drawn only when each has a colour, and before the edited one so that it
    // lies on top.
    if (m_additionalCurves.size() == m_additionalCurvesColors.size())
        for (qsizetype i = 0; i < m_additionalCurves.size(); ++i)
            if (!m_additionalCurves[i].isIdentical())
                drawCurve(painter, m_additionalCurves[i], m_additionalCurvesColors[i], false);
    drawCurve(painter, toneCurve(), m_curveColor, true);

    // The arrows, y-up rectangles flipped onto the widget.
    const auto flipped = [this](const QRectF& r) { return QRectF(r.x(), height() - r.bottom(), r.width(), r.height()); };
    const QRectF a0 = flipped(rectForAdjusterIndex(0)), a2 = flipped(rectForAdjusterIndex(2));
    painter.fillRect(QRectF(a0.center().x(), a0.top() + 4, a2.center().x() - a0.center().x(), 2), QColor(0x50, 0x50, 0x50));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (qint64 i = 0; i < 3; ++i) {
        const QRectF r = flipped(rectForAdjusterIndex(i));
        painter.setPen(Qt::gray);
        painter.setBrush(Qt::NoBrush);
        // Without antialiasing a one-point pen covers one point more than the rectangle's width,
        // so width − 1 fills exactly the arrow's 7 points.
        painter.drawRect(QRectF(r.x(), r.y() + 5, r.width() - 1, r.height() - 5));
        painter.fillRect(QRectF(r.x() + 1, r.y() + 6, r.width() - 2, r.height() - 6), kArrowFills[i]);
        QPainterPath triangle;
        triangle.moveTo(r.x(), r.y() + 4);
        triangle.lineTo(r.x() + r.width() / 2, r.y());
        triangle.lineTo(r.x() + r.width(), r.y() + 4);
        triangle.closeSubpath();
        painter.fillPath(triangle, Qt::gray);
    }
}
