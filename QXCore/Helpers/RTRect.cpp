/*
 * Keeps a crop rectangle as four corners and turns, moves, resizes and fits it into bounds. The
 * anchor zone steers both addOffset and constrainByRect, so it has to be set before them. Fitting
 * works out how much size must go and hands that to addOffset as negative growth, so both share
 * one way of resizing. m_sin and m_cos must match m_rotation, because own-frame moves and limits
 * read them; setRotation changes the three together. The stored ratio is either 0 × 0, meaning
 * free, or two positive numbers of which the larger is 1, so it can be divided by.
 */
#include "QXCore/Helpers/RTRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

bool isMarker(const QSizeF& ratio, const QSizeF& marker)
{
    // QSizeF's own == is fuzzy; the markers are exact values.
    return ratio.width() == marker.width() && ratio.height() == marker.height();
}

// Limits only ever lower the running value; a candidate that is not a number is ignored.
double lower(double running, double candidate)
{
    // The fitting code starts its running value at 0, so the growth it finds is 0 or negative.
    return std::isnan(candidate) ? running : std::min(running, candidate);
}

double orZero(double value)
{
    return std::isnan(value) ? 0 : value;
}

} // namespace

RTRect::RTRect(const QRectF& rect, const QSizeF& aspectRatio, bool /*keepOrientation*/)
{
    // A negative width or height is turned round first, so that a really is the minimum corner: x
    // 100 with width -50 gives a.x = 50.
    const QRectF r = rect.normalized();
    m_a = QPointF(r.left(), r.top());
    m_b = QPointF(r.left(), r.bottom());
    m_c = QPointF(r.right(), r.bottom());
    m_d = QPointF(r.right(), r.top());

    QSizeF ratio = aspectRatio;
    if (isMarker(ratio, RTAspectRatioOriginal) || isMarker(ratio, RTAspectRatioTransposed))
        ratio = r.size();
    if (ratio.width() == 0 && ratio.height() == 0) {
        m_aspectRatio = RTAspectRatioFreeform;
        return;
    }
    // Dividing by the larger component makes it 1, so 300 × 200 is stored as 1 × 0.667. A width
    // that is not a number makes the ratio unusable, and the test below turns it into free.
    const double larger = std::isnan(ratio.width()) ? ratio.height() : std::max(ratio.width(), ratio.height());
    ratio = QSizeF(ratio.width() / larger, ratio.height() / larger);
    // A degenerate source (an empty rectangle taken as "original") has no
    // usable ratio; every later step divides by its components, so it is free.
    const bool usable = std::isfinite(ratio.width()) && std::isfinite(ratio.height()) && ratio.width() > 0
        && ratio.height() > 0;
    m_aspectRatio = usable ? ratio : RTAspectRatioFreeform;
}

RTRect RTRect::rectWithCGRect(const QRectF& rect, const QSizeF& aspectRatio, bool keepOrientation)
{
    return RTRect(rect, aspectRatio, keepOrientation);
}

RTRect::RTRect(const RTRect& other)
    : m_a(other.m_a)
    , m_b(other.m_b)
    , m_c(other.m_c)
    , m_d(other.m_d)
    , m_sin(other.m_sin)
    , m_cos(other.m_cos)
    , m_aspectRatioLocked(false)
    , m_anchorPoint(other.m_anchorPoint)
    , m_rotation(other.m_rotation)
    , m_aspectRatio(other.m_aspectRatio)
{
}

RTRect& RTRect::operator=(const RTRect& other)
{
    if (this != &other) {
        m_a = other.m_a;
        m_b = other.m_b;
        m_c = other.m_c;
        m_d = other.m_d;
        m_sin = other.m_sin;
        m_cos = other.m_cos;
        m_aspectRatioLocked = false;
        m_anchorPoint = other.m_anchorPoint;
        m_rotation = other.m_rotation;
        m_aspectRatio = other.m_aspectRatio;
    }
    return *this;
}

// Going through float first absorbs tiny errors: 2.4999999999 becomes 2.5 and rounds to 3. Above
// 16777216 a float no longer holds every whole number.
double RTRect::rounded(double value)
{
    return double(std::round(float(value)));
}

void RTRect::setRotation(double angle)
{
    // An angle that is infinite or not a number leaves the rectangle as it was.
    if (angle == m_rotation || !std::isfinite(angle))
        return;
    // Far-off angles would make the stepping below run for ever (or not move at all).
    if (std::abs(angle) > 1e6)
        angle = std::fmod(angle, kTwoPi);
    // An angle of -0.5 becomes about 5.78. Exactly 2π passes both loops and is kept as it is.
    while (angle < 0)
        angle += kTwoPi;
    while (angle > kTwoPi)
        angle -= kTwoPi;

    // Back to upright by the old angle, then forward by the new one, so m_rotation must not change
    // before this call. Each of the two turns rounds the corners to whole pixels.
    rotatePoints(-m_rotation);
    rotatePoints(angle);
    m_rotation = angle;
    m_sin = std::sin(angle);
    m_cos = std::cos(angle);
}

QPointF RTRect::rotatePoint(const QPointF& point, const QPointF& origin, double sine, double cosine)
{
    const double dx = point.x() - origin.x();
    const double dy = point.y() - origin.y();
    return QPointF(rounded(dx * cosine - dy * sine + origin.x()), rounded(dx * sine + dy * cosine + origin.y()));
}

QPointF RTRect::rotatePoint(const QPointF& point, const QPointF& origin) const
{
    return rotatePoint(point, origin, m_sin, m_cos);
}

void RTRect::rotatePoints(double angle)
{
    // The centre is taken once, before any corner moves. Sine and cosine come from the argument
    // and not from m_sin and m_cos, because setRotation calls this with other angles before it
    // updates those.
    const QPointF centre = pointBetweenPoint1(m_a, m_c);
    const double s = std::sin(angle), k = std::cos(angle);
    m_a = rotatePoint(m_a, centre, s, k);
    m_b = rotatePoint(m_b, centre, s, k);
    m_c = rotatePoint(m_c, centre, s, k);
    m_d = rotatePoint(m_d, centre, s, k);
}

QPointF RTRect::pointBetweenPoint1(const QPointF& p1, const QPointF& p2)
{
    return QPointF(p1.x() + (p2.x() - p1.x()) * 0.5, p1.y() + (p2.y() - p1.y()) * 0.5);
}

double RTRect::distanceBetweenPoint1(const QPointF& p1, const QPointF& p2)
{
    return std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
}

QPointF RTRect::pointAtZone(int zone) const
{
    switch (zone) {
    case kZoneA:
        return m_a;
    case kZoneB:
        return m_b;
    case kZoneC:
        return m_c;
    case kZoneD:
        return m_d;
    case kZoneMinXSide:
        return pointBetweenPoint1(m_a, m_b);
    case kZoneMaxYSide:
        return pointBetweenPoint1(m_b, m_c);
    case kZoneMaxXSide:
        return pointBetweenPoint1(m_c, m_d);
    case kZoneMinYSide:
        return pointBetweenPoint1(m_a, m_d);
    default:
        // 8, 9, 10, and anything callers should not pass: the centre.
        return pointBetweenPoint1(m_a, m_c);
    }
}

QPointF RTRect::corner(Corner which) const
{
    switch (which) {
    case Corner::A:
        return m_a;
    case Corner::B:
        return m_b;
    case Corner::C:
        return m_c;
    case Corner::D:
        break;
    }
    return m_d;
}

// Once the rectangle is turned, any of the four corners can be the outermost, so this and the next
// three methods compare them all.
double RTRect::minX() const
{
    return std::min({ m_a.x(), m_b.x(), m_c.x(), m_d.x() });
}

double RTRect::maxX() const
{
    return std::max({ m_a.x(), m_b.x(), m_c.x(), m_d.x() });
}

double RTRect::minY() const
{
    return std::min({ m_a.y(), m_b.y(), m_c.y(), m_d.y() });
}

double RTRect::maxY() const
{
    return std::max({ m_a.y(), m_b.y(), m_c.y(), m_d.y() });
}

QRectF RTRect::boundingRect() const
{
    return QRectF(minX(), minY(), maxX() - minX(), maxY() - minY());
}

void RTRect::addSimpleTranslation(const QSizeF& offset)
{
    const QPointF v(offset.width(), offset.height());
    m_a += v;
    m_b += v;
    m_c += v;
    m_d += v;
}

void RTRect::addTranslation(const QSizeF& offset)
{
    const QPointF v(offset.width(), offset.height());
    // Turning the moved corner about its old place turns only the offset into the outer frame. At
    // 90 degrees an offset of (10, 0) moves each corner by (0, 10).
    m_a = rotatePoint(m_a + v, m_a);
    m_b = rotatePoint(m_b + v, m_b);
    m_c = rotatePoint(m_c + v, m_c);
    m_d = rotatePoint(m_d + v, m_d);
}

// Only the order of the components changes, 1 × 0.5 becoming 0.5 × 1, and a free ratio stays 0 ×
// 0. While constrainByRect holds the lock the call does nothing.
void RTRect::swapAspectRatioAscending(bool ascending)
{
    if (m_aspectRatioLocked)
        return;
    const double small = std::min(m_aspectRatio.width(), m_aspectRatio.height());
    const double large = std::max(m_aspectRatio.width(), m_aspectRatio.height());
    m_aspectRatio = ascending ? QSizeF(small, large) : QSizeF(large, small);
}

void RTRect::addOffset(const QSizeF& growth)
{
    const double w = growth.width(), h = growth.height();
    // Must be read before the corners change, since the closing shift puts this point back. The
    // zone only decides where the growth ends up and whether the ratio is applied: a free ratio or
    // a centre anchor takes the growth as given.
    const QPointF anchorBefore = pointAtZone(m_anchorPoint);

    // Grow in the own frame with c held; the anchor is restored at the end.
    QPointF a = rotatePoint(QPointF(m_a.x() - w, m_a.y() - h), m_a);
    QPointF b = rotatePoint(QPointF(m_b.x() - w, m_b.y()), m_b);
    QPointF d = rotatePoint(QPointF(m_d.x(), m_d.y() - h), m_d);
    QPointF c = m_c;

    if (!isFreeRatio() && m_anchorPoint >= kZoneA && m_anchorPoint <= kZoneMinYSide) {
        const double width = distanceBetweenPoint1(a, d);
        const double height = distanceBetweenPoint1(a, b);
        double newWidth = width, newHeight = height;
        if (m_anchorPoint <= kZoneD) {
            // A corner drag can take the crop from landscape to portrait, so the ratio is first
            // oriented to the new shape, unless it is locked.
            swapAspectRatioAscending(width < height);
            const double rw = m_aspectRatio.width(), rh = m_aspectRatio.height();
            // Both branches find the largest rectangle of the ratio inside width × height, so one
            // of the two sides keeps its length. With ratio 1 × 0.5 and 100 × 80, implied is 160
            // and t is 0.625, which gives 100 × 50. With 100 × 40, implied is 80 and t is 1, which
            // gives 80 × 40.
            if (width >= height) {
                const double implied = rw * height / rh;
                double t = std::min(1.0, width / implied);
                if (std::isnan(t))
                    t = 1;
                newWidth = implied * t;
                newHeight = height * t;
            } else {
                const double implied = rh * width / rw;
                double t = std::min(1.0, height / implied);
                if (std::isnan(t))
                    t = 1;
                newWidth = width * t;
                newHeight = implied * t;
            }
        } else if (m_anchorPoint == kZoneMinXSide || m_anchorPoint == kZoneMaxXSide) {
            // With a left or right side anchored the width leads and the height follows; with a
            // top or bottom side anchored it is the reverse. At ratio 1 × 0.5 a width of 90 gives
            // a height of 45.
            newHeight = width * m_aspectRatio.height() / m_aspectRatio.width();
        } else {
            newWidth = height * m_aspectRatio.width() / m_aspectRatio.height();
        }

        // One side moves: the min-x side for the width, else the max-y side for the height.
        const double deltaWidth = width - newWidth;
        const double deltaHeight = height - newHeight;
        // At most one side differs by more than arithmetic noise. The tolerance matters because
        // noise in the width would otherwise take this branch and leave the height uncorrected.
        if (std::abs(deltaWidth) > 1e-9) {
            // (cos, sin) is the own x axis in the outer frame, so a and b move inward by the
            // surplus width.
            const QPointF along(deltaWidth * m_cos, deltaWidth * m_sin);
            a += along;
            b += along;
        } else if (std::abs(deltaHeight) > 1e-9) {
            // The own y axis is (-sin, cos); the opposite direction brings b and c towards the
            // min-y side by the surplus height.
            const QPointF against(deltaHeight * m_sin, -deltaHeight * m_cos);
            b += against;
            c += against;
        }
    }

    m_a = a;
    m_b = b;
    m_c = c;
    m_d = d;
    // Everything so far was built from c. Shifting all corners by the anchor's drift puts the
    // anchor back, without rounding, so corners may land on half pixels.
    const QPointF anchorAfter = pointAtZone(m_anchorPoint);
    addSimpleTranslation(QSizeF(anchorBefore.x() - anchorAfter.x(), anchorBefore.y() - anchorAfter.y()));
}

void RTRect::constrainByRect(const QRectF& bounds, double minSide)
{
    // The limits are worked out from the ratio as it stands. If addOffset could swap its
    // components during the fit, the growth it was given would no longer suit.
    m_aspectRatioLocked = true;
    if (m_anchorPoint < kZoneA || m_anchorPoint >= kZoneCentreHoldingWidth)
        constrainCentre(bounds);
    else
        constrainSideOrCorner(bounds, minSide);
    m_aspectRatioLocked = false;
}

void RTRect::constrainCentre(const QRectF& bounds)
{
    // The ratio is imposed first, because it may enlarge the rectangle and the steps below then
    // have to fit the result. addOffset makes no ratio correction for a centre anchor, so the
    // exact growth is given here: 100 × 80 at ratio 1 × 0.5 holding the width gets -30 in height.
    if (!isFreeRatio()) {
        const double rw = m_aspectRatio.width(), rh = m_aspectRatio.height();
        const double width = ownWidth(), height = ownHeight();
        int zone = m_anchorPoint;
        if (zone == kZoneCentre)
            zone = rw > rh ? kZoneCentreHoldingWidth : kZoneCentreHoldingHeight;
        if (zone == kZoneCentreHoldingWidth)
            addOffset(QSizeF(0, width * rh / rw - height));
        else
            addOffset(QSizeF(height * rw / rh - width, 0));
    }

    const QRectF bounds0 = bounds.normalized();
    // Compares the box around the turned corners with the bounds. Both own sides shrink by the
    // same factor, which keeps the ratio: a box 400 wide in bounds 300 wide gives t = 0.75, so a
    // quarter of each side goes. The factor is capped at 1, so a small crop is not enlarged.
    const double sx = bounds0.width() / (maxX() - minX());
    const double sy = bounds0.height() / (maxY() - minY());
    const double s = std::isnan(sx) ? sy : (std::isnan(sy) ? sx : std::min(sx, sy));
    double t = std::min(1.0, s);
    if (std::isnan(t))
        t = 1;
    if (t != 1)
        addOffset(QSizeF(-(1 - t) * ownWidth(), -(1 - t) * ownHeight()));

    // Shrinking about the centre can still leave the crop hanging over an edge, so it is slid
    // back. With minX at -20 and the left bound at 0, tx is 20.
    const double tx = orZero(std::max(0.0, bounds0.left() - minX())) - orZero(std::max(0.0, maxX() - bounds0.right()));
    const double ty = orZero(std::max(0.0, bounds0.top() - minY())) - orZero(std::max(0.0, maxY() - bounds0.bottom()));
    if (tx != 0 || ty != 0)
        addSimpleTranslation(QSizeF(tx, ty));
}

// Finds how much one dimension has to give up for one corner to come inside, and answers the lower
// of that and the running value. The corner must move with that dimension alone, at full rate,
// which factor then converts into growth of the dimension being solved for.
double RTRect::axisLimit(Corner which, Dimension dimension, double factor, double running,
                         const QRectF& bounds) const
{
    // The corner's outward direction as that dimension grows.
    QPointF u;
    if (dimension == Dimension::Width) {
        u = QPointF(m_cos, m_sin);
        if (which == Corner::A || which == Corner::B)
            u = -u;
    } else {
        u = QPointF(-m_sin, m_cos);
        if (which == Corner::A || which == Corner::D)
            u = -u;
    }
    const QPointF p = corner(which);
    const double overshoot[4] = { p.x() - bounds.right(), p.y() - bounds.bottom(), bounds.left() - p.x(),
                                  bounds.top() - p.y() };
    // How fast the corner nears the right, bottom, left and top bound for each unit of growth, in
    // the order of overshoot.
    const double rate[4] = { u.x(), u.y(), -u.x(), -u.y() };
    for (int side = 0; side < 4; ++side) {
        if (rate[side] == 0)
            continue;
        const double o = std::max(0.0, overshoot[side]);
        // An overshoot of 40 at rate 1 gives -40, and at rate 0.5 gives -80. Where growing would
        // lead the corner back inside, the rate is negative and the candidate positive, so it
        // cannot lower a running value of 0 or less.
        running = lower(running, -(o / rate[side]) * factor);
    }
    return running;
}

// Does the work of axisLimit for corners that move with width and height at once, tied together by
// the ratio. The corner then runs along a straight line through the anchor, so each crossed bound
// can be solved for directly.
double RTRect::diagonalLimit(Corner which, Dimension runningDimension, double divisor, double value,
                             const QPointF& anchor, double width, double height, const QRectF& bounds) const
{
    const double q1 = m_aspectRatio.width() / m_aspectRatio.height();
    const double q2 = m_aspectRatio.height() / m_aspectRatio.width();
    const double sx = (which == Corner::C || which == Corner::D) ? 1 : -1;
    const double sy = (which == Corner::B || which == Corner::C) ? 1 : -1;

    // P − A as a multiple of the free dimension, the ratio kept while scaling about A.
    QPointF unit;
    // divisor is 1 when a corner is the anchor. It is 2 when the middle of a side is, since half
    // of that side then lies on either side of the anchor.
    if (runningDimension == Dimension::Width)
        unit = QPointF(sx * q1 * m_cos - sy * m_sin / divisor, sx * q1 * m_sin + sy * m_cos / divisor);
    else
        unit = QPointF(sx * m_cos / divisor - sy * q2 * m_sin, sx * m_sin / divisor + sy * q2 * m_cos);
    // free is the dimension not being solved for; the ratio turns it into the other one, and
    // subtracting the present size leaves the growth.
    const auto candidate = [&](double free) {
        return runningDimension == Dimension::Width ? q1 * free - width : q2 * free - height;
    };

    // Only bounds the corner has crossed count. Upright with the anchor at (0, 0), q1 = 2, c at
    // (1200, 600) and the right bound at 1000, unit.x is 2, free is 500 and the candidate is 2 ·
    // 500 - 1200 = -200.
    const QPointF p = corner(which);
    if (p.x() > bounds.right())
        value = lower(value, candidate((bounds.right() - anchor.x()) / unit.x()));
    if (bounds.left() > p.x())
        value = lower(value, candidate((bounds.left() - anchor.x()) / unit.x()));
    if (p.y() > bounds.bottom())
        value = lower(value, candidate((bounds.bottom() - anchor.y()) / unit.y()));
    if (bounds.top() > p.y())
        value = lower(value, candidate((bounds.top() - anchor.y()) / unit.y()));
    return value;
}

void RTRect::constrainSideOrCorner(const QRectF& boundsIn, double minSide)
{
    const QRectF bounds = boundsIn.normalized();
    const int zone = m_anchorPoint;
    // Anchor and sizes are read before any addOffset, and the ratio limits below are all measured
    // against them.
    const QPointF anchor = pointAtZone(zone);
    const double width = ownWidth(), height = ownHeight();
    using C = Corner;
    using D = Dimension;

    if (isFreeRatio() && zone <= kZoneD) {
        // Corner split: fit the two neighbours first, then share what the
        // opposite corner still needs between width and height.
        static constexpr C neighbours[4][3] = {
            { C::D, C::B, C::C }, { C::C, C::A, C::D }, { C::B, C::D, C::A }, { C::A, C::C, C::B }
        };
        // Each row, indexed by anchor zone, holds the corner that moves with width alone, the one
        // that moves with height alone, and the opposite one that moves with both.
        const C* n = neighbours[zone];
        const double w = axisLimit(n[0], D::Width, 1, 0, bounds);
        const double h = axisLimit(n[1], D::Height, 1, 0, bounds);
        addOffset(QSizeF(w, h));

        // Measured after the first addOffset, which has already moved the opposite corner. Each
        // value is what that dimension would have to give up if it acted alone.
        const double wStar = axisLimit(n[2], D::Width, 1, 0, bounds);
        const double hStar = axisLimit(n[2], D::Height, 1, 0, bounds);
        const double currentHeight = ownHeight(), currentWidth = ownWidth();
        double g;
        // A side already at minSide is spared and the other gives everything. minSide is used only
        // to weigh this split.
        if (currentHeight == minSide) {
            g = 1;
        } else if (currentWidth == minSide) {
            g = 0;
        } else {
            const double sin2 = m_sin * m_sin;
            const double j = (wStar * sin2 == 0) ? 0.5 : sin2;
            // The side with more length above minSide gives more. With j = 0.5 and minSide 18, 218
            // × 118 gives g = 0.5 + 0.5 · (1 - 100 / 200) = 0.75, while 118 × 218 gives 0.25.
            // Equal sides give g = j from the second formula, which also avoids a larger numerator
            // than denominator.
            if (currentHeight > currentWidth)
                g = j * (currentWidth - minSide) / (currentHeight - minSide);
            else
                g = j + (1 - j) * (1 - (currentHeight - minSide) / (currentWidth - minSide));
        }
        // Where either amount alone would bring the corner in, so does this mix of the two,
        // because each bound is a straight line.
        addOffset(QSizeF(g * wStar, (1 - g) * hStar));
        return;
    }

    double value = 0;
    D runningDimension = D::Width;
    if (isFreeRatio()) {
        // With a side anchored, only the two corners of the opposite side move. The inner call's
        // result is the outer call's running value, so the stricter corner wins.
        switch (zone) {
        case kZoneMinXSide:
            value = axisLimit(C::D, D::Width, 1, axisLimit(C::C, D::Width, 1, value, bounds), bounds);
            break;
        case kZoneMaxYSide:
            runningDimension = D::Height;
            value = axisLimit(C::D, D::Height, 1, axisLimit(C::A, D::Height, 1, value, bounds), bounds);
            break;
        case kZoneMaxXSide:
            value = axisLimit(C::B, D::Width, 1, axisLimit(C::A, D::Width, 1, value, bounds), bounds);
            break;
        default: // min-y side
            runningDimension = D::Height;
            value = axisLimit(C::C, D::Height, 1, axisLimit(C::B, D::Height, 1, value, bounds), bounds);
            break;
        }
    } else {
        const double q1 = m_aspectRatio.width() / m_aspectRatio.height();
        const double q2 = m_aspectRatio.height() / m_aspectRatio.width();
        const auto diagonal = [&](C which, double divisor) {
            value = diagonalLimit(which, runningDimension, divisor, value, anchor, width, height, bounds);
        };
        const auto axis = [&](C which, D dimension, double factor) {
            value = axisLimit(which, dimension, factor, value, bounds);
        };
        // The two corners next to an anchored corner each follow one dimension, and the opposite
        // one follows both. Solving is for the width here, so a limit on the height is multiplied
        // by q1.
        switch (zone) {
        case kZoneA:
            axis(C::B, D::Height, q1);
            axis(C::D, D::Width, 1);
            diagonal(C::C, 1);
            break;
        case kZoneB:
            axis(C::C, D::Width, 1);
            axis(C::A, D::Height, q1);
            diagonal(C::D, 1);
            break;
        case kZoneC:
            axis(C::B, D::Width, 1);
            axis(C::D, D::Height, q1);
            diagonal(C::A, 1);
            break;
        case kZoneD:
            axis(C::A, D::Width, 1);
            axis(C::C, D::Height, q1);
            diagonal(C::B, 1);
            break;
        case kZoneMinXSide:
            // The height changes evenly about the anchored middle, so a corner moves by only half
            // of it. Pulling a in by 10 takes 20 off the height, or 30 off the width at q1 = 1.5,
            // hence the factor 2.
            axis(C::A, D::Height, 2 * q1);
            axis(C::B, D::Height, 2 * q1);
            diagonal(C::C, 2);
            diagonal(C::D, 2);
            break;
        case kZoneMaxYSide:
            runningDimension = D::Height;
            axis(C::B, D::Width, 2 * q2);
            axis(C::C, D::Width, 2 * q2);
            diagonal(C::A, 2);
            diagonal(C::D, 2);
            break;
        case kZoneMaxXSide:
            axis(C::C, D::Height, 2 * q1);
            axis(C::D, D::Height, 2 * q1);
            diagonal(C::A, 2);
            diagonal(C::B, 2);
            break;
        default: // min-y side
            runningDimension = D::Height;
            axis(C::A, D::Width, 2 * q2);
            axis(C::D, D::Width, 2 * q2);
            diagonal(C::B, 2);
            diagonal(C::C, 2);
            break;
        }
    }
    // Only one dimension is passed; with a ratio set, addOffset works out the other from it.
    addOffset(runningDimension == D::Width ? QSizeF(value, 0) : QSizeF(0, value));
}

void RTRect::getCGRect(QRectF* rect, double* rotation) const
{
    if (rect) {
        const QPointF centre = pointBetweenPoint1(m_a, m_c);
        // Turns a back to upright about the centre; the cosine needs no minus sign because cos(-x)
        // equals cos(x). Origin and size are rounded separately. Either output pointer may be null
        // when the caller does not want that value.
        const QPointF origin = rotatePoint(m_a, centre, std::sin(-m_rotation), std::cos(m_rotation));
        *rect = QRectF(origin, QSizeF(rounded(ownWidth()), rounded(ownHeight())));
    }
    if (rotation)
        *rotation = m_rotation;
}
