/*
 * Draws the crop overlay and turns pointer movement into crop descriptions. A drag step in
 * dragForLocation starts from the values stored by saveRotationAndRelativeRect and leaves its
 * result in m_sessionRect; applyCurrentDescription then turns that into the relative rectangle and
 * rotation that painting and later steps use. Painting dims the surroundings, draws the dashed
 * frame and puts the guides on top, reusing a picture of them while the frame stands still. Each
 * drawn frame advances the dashes and arms a one-shot timer that asks for the next repaint of the
 * border.
 */
#include "Classes/Canvas/ImageView/Crop/QXCropLayer.h"

#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"
#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"

#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kRedrawIntervalMs = 50;
// How far the handles reach outside the frame's line, in points, with room to spare.
constexpr double kGuidesMargin = 8;

// These ratios have to survive a drag as they are: dragForLocation and updateSessionRect put the
// rectangle's own ratio in place of any other value, but not of these.
bool isSpecialRatio(const QSizeF& ratio)
{
    return ratio == RTAspectRatioOriginal || ratio == RTAspectRatioTransposed || ratio == RTAspectRatioFreeform;
}

// One line of the overlay: the inner colour on the points, then the outer colour shifted.
void drawLine(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& inner, const QColor& outer,
              const QPointF& outerOffset, bool dash, double dashPhase)
{
    QPen pen(inner, 1);
    if (dash) {
        pen.setCapStyle(Qt::RoundCap);
        // Dash lengths count in pen widths, here 1, so the pattern repeats every 6 units and a
        // phase that grows by 1 per draw is back where it began after six draws.
        pen.setDashPattern({ 3, 3 });
        pen.setDashOffset(dashPhase);
    } else {
        pen.setCapStyle(Qt::FlatCap);
    }
    painter.setPen(pen);
    painter.drawLine(from, to);
    pen.setColor(outer);
    painter.setPen(pen);
    painter.drawLine(from + outerOffset, to + outerOffset);
}

// Plain lines of one direction that never touch each other, in two passes (inner, then
// outer), as each would be drawn one by one: one pen per colour instead of two per line.
void drawPlainLines(QPainter& painter, QList<QLineF>& lines, const QColor& inner, const QColor& outer,
                    const QPointF& outerOffset)
{
    if (lines.isEmpty())
        return;
    QPen pen(inner, 1);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLines(lines);
    // Shifts the caller's own list, so a caller that reuses it must clear it first, as
    // drawNarrowInnerGrid does.
    for (QLineF& line : lines)
        line.translate(outerOffset);
    pen.setColor(outer);
    painter.setPen(pen);
    painter.drawLines(lines);
}

} // namespace

QXCropLayer::QXCropLayer()
    : m_loop(std::make_unique<QTimer>())
{
    // Single shot, because drawGrid arms it again: slow painting cannot pile up ticks, and when
    // painting stops the animation stops too.
    m_loop->setSingleShot(true);
    m_loop->setInterval(kRedrawIntervalMs);
    // Only while the overlay is shown: a hidden or removed layer is not asked again.
    QObject::connect(m_loop.get(), &QTimer::timeout, [this] {
        if (!isHidden() && superlayer())
            setNeedsDisplayOfDashes();
    });
}

// Destroying the timer also ends the connection whose lambda holds this, so no tick reaches a
// destroyed layer. The unique_ptr needs QTimer to be a complete type here.
QXCropLayer::~QXCropLayer() = default;

void QXCropLayer::saveRotationAndRelativeRect()
{
    // Moves and edge drags add the whole distance from m_startDragLocation to this snapshot, so
    // the two must belong to the same moment. Renewing the snapshot in mid-drag without moving the
    // start would count the movement twice.
    m_savedRelativeRect = m_relativeRect;
    m_savedRotation = m_rotation;
}

RTRect QXCropLayer::sessionRectWithBounds(const QRectF& bounds) const
{
    // Uses the saved values rather than the current ones, so repeated steps of a drag do not build
    // on each other's rounding and limits.
    RTRect rect = RTRect::rectWithCGRect(MultiplyRect(bounds, m_savedRelativeRect), m_aspectRatio);
    rect.setRotation(m_savedRotation);
    return rect;
}

QRectF QXCropLayer::boundsInOriginalImageLayer(const QXOriginalImageLayer& original) const
{
    // The frame is centred in the layer whatever the crop's position in the image; only its size
    // follows the relative rectangle. A 4000 by 3000 image at fit scale 0.2 with a half by half
    // crop gives 400 by 300, placed at (300, 250) in a 1000 by 800 layer.
    const QSizeF image = original.oBounds().size();
    const double f = original.fitScale();
    const double w = image.width() * f * m_relativeRect.width();
    const double h = image.height() * f * m_relativeRect.height();
    const QRectF area = bounds();
    return { std::round((area.width() - w) / 2), std::round((area.height() - h) / 2), w, h };
}

QXTCropDescription QXCropLayer::dragForLocation(const QPointF& location, const QXOriginalImageLayer& original)
{
    using namespace QXCropSide;
    const QPointF p = location;
    const QPointF s = m_startDragLocation;
    // Start minus pointer, so dragging right makes dx negative. For a move this shifts the crop
    // against the pointer: 10 points to the right at fit scale 0.5 translate it by -20 in image
    // units, and under the centred frame the picture follows the pointer.
    double dx = s.x() - p.x(), dy = s.y() - p.y();
    const QRectF b = original.oBounds();
    RTRect r = sessionRectWithBounds(b);
    const double f = original.fitScale() > 0 ? original.fitScale() : 1;
    const quint64 side = m_activeSide;
    const QSizeF m = QXOriginalImageLayer::minCropSize();
    if (side & kMove) {
        r.addTranslation(QSizeF(dx / f, dy / f));
        r.setAnchorPoint(RTRect::kZoneCentre);
    } else if (side == kRotation) {
        // Too far from the frame: nothing.
    } else if (side & kRotation) {
        // Goes out with the description and also switches the guides to the narrow grid.
        m_isAdjustingRotation = true;
        const QPointF c = boundsInOriginalImageLayer(original).center();
        // Measured from the upward axis, growing clockwise (x difference first), in single precision.
        const float a0 = std::atan2(float(m_prevDragLocation.x() - c.x()), float(m_prevDragLocation.y() - c.y()));
        const float a1 = std::atan2(float(p.x() - c.x()), float(p.y() - c.y()));
        // The crop turns by half the angle the pointer sweeps: 0.2 radians around the centre give
        // 0.1. The sweep is measured from m_prevDragLocation, not from the start of the drag,
        // which is why an accepted step also has to advance m_savedRotation below.
        double theta = m_savedRotation + double(a1 - a0) / 2;
        while (theta < 0)
            theta += kTwoPi;
        while (theta > kTwoPi)
            theta -= kTwoPi;
        // Only angles within 45 degrees of upright count, after wrapping into one turn: 350
        // degrees is taken, 50 is not. A step outside leaves the saved rotation alone, and r keeps
        // the angle it was built with.
        if ((theta >= 0 && theta <= std::numbers::pi / 4) || (theta >= 7 * std::numbers::pi / 4 && theta <= kTwoPi)) {
            m_savedRotation = theta;
            m_rotation = theta;
            r.setRotation(theta);
        }
    } else if (side & kEdges) {
        // The point that stays, and which way the pointer's movement grows the crop.
        struct Row { quint64 bits; int anchor; double sx, sy; };
        // Corners must come before single sides: the loop stops at the first row whose bits are
        // all set, and a top left drag would also match plain kTop. A zero factor cancels movement
        // along the axis a side does not control.
        static constexpr Row rows[] = {
            { kRight | kTop, RTRect::kZoneA, -1, -1 }, { kLeft | kTop, RTRect::kZoneD, 1, -1 },
            { kLeft | kBottom, RTRect::kZoneC, 1, 1 }, { kRight | kBottom, RTRect::kZoneB, -1, 1 },
            { kTop, RTRect::kZoneMinYSide, 0, -1 }, { kBottom, RTRect::kZoneMaxYSide, 0, 1 },
            { kLeft, RTRect::kZoneMaxXSide, 1, 0 }, { kRight, RTRect::kZoneMinXSide, -1, 0 },
        };
        for (const Row& row : rows) {
            if ((side & row.bits) != row.bits)
                continue;
            r.setAnchorPoint(row.anchor);
            // Doubled because the frame is drawn centred: growth is shared by both sides, so only
            // half of it appears at the dragged edge. Pulling the right edge 10 points outwards at
            // scale 1 gives dx = -10, then 2 * -10 * -1 = 20 of extra width.
            dx = 2 * dx * row.sx / f;
            dy = 2 * dy * row.sy / f;
            break;
        }
        const QRectF fresh = MultiplyRect(b, m_savedRelativeRect);
        // Limits shrinking to the minimum size: with a width of 100, a minimum of 20 and dx = -95,
        // dx becomes -80 and the width ends at 20.
        if (dx + fresh.width() < m.width())
            dx = m.width() - fresh.width();
        if (dy + fresh.height() < m.height())
            dy = m.height() - fresh.height();
        r.addOffset(QSizeF(dx, dy));
    }
    r.constrainByRect(b, m.width());
    const QSizeF size = b.size();
    QRectF out;
    double theta = 0;
    r.getCGRect(&out, &theta);
    // Back to fractions of the image, the form MultiplyRect takes; an empty image gives zeros
    // instead of a division by zero.
    const QRectF relative(size.width() > 0 ? (out.x() - b.x()) / size.width() : 0,
                          size.height() > 0 ? (out.y() - b.y()) / size.height() : 0,
                          size.width() > 0 ? out.width() / size.width() : 0,
                          size.height() > 0 ? out.height() / size.height() : 0);
    const QSizeF ratio = isSpecialRatio(m_aspectRatio) ? m_aspectRatio : r.aspectRatio();
    const QRectF crop = MultiplyRect(b, relative);
    // Whole pixels inside the rectangle; a little slack keeps a pixel a rounding error short.
    constexpr double eps = 1e-6;
    QXTCropDescription description;
    description.setGuidesType(m_guidesType);
    // Moves the upper half of the turn below zero, so 350 degrees is reported as -10.
    description.setRotation(theta > std::numbers::pi ? theta - kTwoPi : theta);
    description.setImageSize(size);
    description.setAspectRatio(ratio);
    description.setIsAdjustingRotation(m_isAdjustingRotation);
    // The slack matters at near-whole values: an origin of 10.0000001 stays 10 instead of becoming
    // 11, and a width of 99.9999999 stays 100 instead of dropping to 99.
    description.setCropRect(QRectF(std::ceil(crop.x() - eps), std::ceil(crop.y() - eps), std::floor(crop.width() + eps),
                                   std::floor(crop.height() + eps)));
    if (ratio == QXAspectRatioOriginal || ratio == QXAspectRatioTransposed) {
        // The crop's orientation picks between the two: for a 600 by 400 image a 300 by 200 crop
        // is reported as original, a 200 by 300 one as transposed. A square counts as wide.
        const bool sameShape = (crop.width() >= crop.height()) == (size.width() >= size.height());
        description.setAspectRatio(sameShape ? QXAspectRatioOriginal : QXAspectRatioTransposed);
    }
    // Only remembered here: m_relativeRect does not change until applyCurrentDescription runs, so
    // a caller can look at the description first.
    m_sessionRect = r;
    m_originalSize = size;
    return description;
}

void QXCropLayer::applyCurrentDescription()
{
    // Does nothing before the first drag step, as there is no session rectangle yet.
    if (m_sessionRect)
        updateSessionRect(*m_sessionRect, m_originalSize);
}

void QXCropLayer::updateSessionRect(const RTRect& rect, const QSizeF& size, const QSizeF& maxSize)
{
    // Leaves the current crop untouched rather than dividing by zero below.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    QRectF r;
    double theta = 0;
    rect.getCGRect(&r, &theta);
    // A cap only where one is given ({0, 0} or an unset size caps nothing).
    if (maxSize.width() > 0)
        r.setWidth(std::min(r.width(), maxSize.width()));
    // The origin stays where it is, so the caps cut from the right and the bottom.
    if (maxSize.height() > 0)
        r.setHeight(std::min(r.height(), maxSize.height()));
    const QPointF origin = m_original ? m_original->oBounds().topLeft() : QPointF();
    // Kept in (−π, π], as descriptions carry it.
    m_rotation = theta > std::numbers::pi ? theta - kTwoPi : theta;
    m_relativeRect = QRectF((r.x() - origin.x()) / size.width(), (r.y() - origin.y()) / size.height(),
                            r.width() / size.width(), r.height() / size.height());
    if (!isSpecialRatio(m_aspectRatio))
        m_aspectRatio = rect.aspectRatio();
}

// ---- drawing

double QXCropLayer::handleLength(double side)
{
    // Along one side stand two corner handles of about l and a middle one of 2 * l, with 20 points
    // kept for the gaps. A side of 60 gives 10, 84 or more gives 16, and anything under 48 falls
    // back to 6.
    for (int l = 16; l > 6; --l)
        if (4 * l + 20 <= side)
            return l;
    return 6;
}

void QXCropLayer::paint(QPainter& painter, const QRectF& exposed)
{
    // With no image layer nothing is drawn, and the dash timer is not armed either.
    if (m_original)
        drawGrid(painter, *m_original, exposed);
}

void QXCropLayer::drawGrid(QPainter& painter, const QXOriginalImageLayer& original, const QRectF& exposed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF frame = boundsInOriginalImageLayer(original);
    // Whole coordinates keep the lines sharp, as antialiasing is off.
    const QRectF f(std::ceil(frame.x()), std::ceil(frame.y()), std::floor(frame.width()), std::floor(frame.height()));
    // The image outside the frame is dimmed, as four strips around it (banded: the raster
    // engine is slow with tall translucent fills); inside it is left clear.
    QColor dim(Qt::black);
    dim.setAlphaF(kDimAlpha);
    const QRectF b = bounds();
    // Clipped to the layer, so the strips below cannot reach outside it. A frame that misses the
    // layer completely leaves everything dimmed.
    const QRectF clear = f.intersected(b);
    if (clear.isEmpty()) {
        fillRectInBands(painter, b, dim);
    } else {
        // The top and bottom strips take the full width and the side strips only the height
        // between them, so no spot is dimmed twice.
        for (const QRectF& strip : { QRectF(b.left(), b.top(), b.width(), clear.top() - b.top()),
                                     QRectF(b.left(), clear.bottom(), b.width(), b.bottom() - clear.bottom()),
                                     QRectF(b.left(), clear.top(), clear.left() - b.left(), clear.height()),
                                     QRectF(clear.right(), clear.top(), b.right() - clear.right(), clear.height()) })
            if (strip.width() > 0 && strip.height() > 0)
                fillRectInBands(painter, strip, dim);
    }
    const double shift = contentsScale() > 1 ? 0.5 : 0;
    // One less in each direction, so that the far lines fall inside the frame: at scale 1 a frame
    // from 100 with width 200 has its lines at 100 and 299.
    const QRectF l(f.x() + shift, f.y() + shift, f.width() - 1, f.height() - 1);
    drawGridFrame(painter, l);
    drawGuides(painter, l, exposed.isNull() ? bounds() : exposed);
    painter.restore();
    // Kept for setNeedsDisplayOfDashes, which has to know on the next tick where the dashes were
    // drawn.
    m_dashedFrame = l;
    m_dashPhase += 1;
    loopDrawing();
}

void QXCropLayer::drawGuideLines(QPainter& painter, const QRectF& l) const
{
    if (m_isAdjustingRotation)
        drawNarrowInnerGrid(painter, l);
    else
        drawInnerGrid(painter, l);
    // Last, so that the handles lie over the ends of the grid lines.
    drawOuterFrameForRect(painter, l);
}

void QXCropLayer::drawGuides(QPainter& painter, const QRectF& l, const QRectF& exposed)
{
    // The key holds what the picture depends on; anything new that changes the guides' look has to
    // join it, or an old picture stays on screen. The first paint with a new key draws directly,
    // the next one that exposes the whole area builds the picture, and later ones copy it.
    const GuidesKey key { l, m_isAdjustingRotation, m_guidesType, contentsScale(), painter.deviceTransform() };
    // A frame that moves at every step (a side dragged) draws directly: its picture would be
    // drawn and thrown away each time.
    if (key != m_lastGuides) {
        m_lastGuides = key;
        m_guidesPicture = QImage();
        drawGuideLines(painter, l);
        return;
    }
    // Only a paint of the whole frame makes the picture: a part of it (the dashes' band) would
    // leave the rest out.
    const QRectF area = l.adjusted(-kGuidesMargin, -kGuidesMargin, kGuidesMargin, kGuidesMargin);
    if (m_guidesPicture.isNull() && !exposed.contains(area)) {
        drawGuideLines(painter, l);
        return;
    }
    if (m_guidesPicture.isNull()) {
        // Rounded outwards to whole device pixels, so the copy needs no scaling and no edge is cut
        // off.
        const QRect device = key.device.mapRect(area).toAlignedRect();
        m_guidesOrigin = device.topLeft();
        m_guidesPicture = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
        m_guidesPicture.fill(Qt::transparent);
        QPainter picture(&m_guidesPicture);
        picture.setRenderHint(QPainter::Antialiasing, false);
        // Same mapping as the target, then shifted to the picture's corner: with an origin of
        // (100, 60), device pixel (120, 80) lands on (20, 20).
        picture.setWorldTransform(key.device * QTransform::fromTranslate(-m_guidesOrigin.x(), -m_guidesOrigin.y()));
        drawGuideLines(picture, l);
    }
    // Copied one to one onto the device's pixels: the world transform that cancels the device's
    // own scale leaves the raster engine a plain blend.
    const QTransform deviceScale = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.save();
    // What remains of the device transform without the world part is the device's own scale. Its
    // inverse as the world transform makes the two cancel, so m_guidesOrigin is taken as a device
    // pixel.
    painter.setWorldTransform(deviceScale.inverted());
    painter.drawImage(QPointF(m_guidesOrigin), m_guidesPicture);
    painter.restore();
}

void QXCropLayer::setNeedsDisplayOfDashes()
{
    // No frame has been drawn yet, so there is no border to limit the repaint to.
    if (m_dashedFrame.isEmpty()) {
        setNeedsDisplay();
        return;
    }
    // The dashes and their shadow lie within two points of the frame's line.
    const QRectF& l = m_dashedFrame;
    constexpr double band = 2;
    // One strip per side, each 4 points thick: a top line at 100 asks for 98 to 102. The middle of
    // the frame is left out of the request.
    setNeedsDisplayInRect(QRectF(l.left() - band, l.top() - band, l.width() + 2 * band, 2 * band));
    setNeedsDisplayInRect(QRectF(l.left() - band, l.bottom() - band, l.width() + 2 * band, 2 * band));
    setNeedsDisplayInRect(QRectF(l.left() - band, l.top() - band, 2 * band, l.height() + 2 * band));
    setNeedsDisplayInRect(QRectF(l.right() - band, l.top() - band, 2 * band, l.height() + 2 * band));
}

void QXCropLayer::loopDrawing()
{
    // Starting a running timer begins its interval again, so several paints within 50 ms lead to
    // one tick.
    m_loop->start();
}

void QXCropLayer::drawGridFrame(QPainter& painter, const QRectF& l) const
{
    const QColor in = frameLineColor(), out = frameLineShadowColor();
    const double x0 = l.left(), x1 = l.right(), y0 = l.top(), y1 = l.bottom();
    // The four sides are drawn in one direction round the frame, so the dashes travel round it,
    // and each shadow is shifted towards the inside.
    drawLine(painter, { x0, y0 }, { x1, y0 }, in, out, { 0, 1 }, true, m_dashPhase);
    drawLine(painter, { x1, y0 }, { x1, y1 }, in, out, { -1, 0 }, true, m_dashPhase);
    drawLine(painter, { x1, y1 }, { x0, y1 }, in, out, { 0, -1 }, true, m_dashPhase);
    drawLine(painter, { x0, y1 }, { x0, y0 }, in, out, { 1, 0 }, true, m_dashPhase);
}

void QXCropLayer::drawInnerGrid(QPainter& painter, const QRectF& l) const
{
    const QColor in = innerGridLineColor(), out = innerGridLineShadowColor();
    const double minX = std::round(l.left()), maxX = std::round(l.right());
    const double minY = std::round(l.top()), maxY = std::round(l.bottom());
    const bool golden = m_guidesType == QXTCropDescription::GuidesGoldenRatio;
    // Between 0 and 300 the lines fall at 100 and 200, or at 112.5 and 187.5 for the golden ratio.
    for (double t : { golden ? 0.375 : 1.0 / 3, golden ? 0.625 : 2.0 / 3 }) {
        const double x = minX + (maxX - minX) * t;
        drawLine(painter, { x, minY }, { x, maxY }, in, out, { 1, 0 }, false, 0);
        const double y = minY + (maxY - minY) * t;
        drawLine(painter, { minX + 1, y }, { maxX - 1, y }, in, out, { 0, -1 }, false, 0);
    }
}

void QXCropLayer::drawNarrowInnerGrid(QPainter& painter, const QRectF& l) const
{
    const QColor in = innerGridLineColor(), out = innerGridLineShadowColor();
    const double minX = std::round(l.left()), maxX = std::round(l.right());
    const double minY = std::round(l.top()), maxY = std::round(l.bottom());
    const double midX = std::round(l.center().x()), midY = std::round(l.center().y());
    QList<QLineF> lines;
    // Lines stand 20 to each side of the middle and then every 40, so none passes through the
    // centre. From 0 to 200, nx = ceil(120 / 40) = 3 and the candidates are -40, 0, 40, 80, 120
    // and 160; the test below drops -40 and 0, as lines on or beyond the frame are not wanted.
    const int nx = int(std::ceil((midX + 20 - minX) / 40));
    for (int i = 0; i < 2 * nx; ++i) {
        const double x = midX - 20 - 40.0 * nx + 40.0 * i;
        if (x > minX && x < maxX)
            lines.append(QLineF(x, minY, x, maxY));
    }
    drawPlainLines(painter, lines, in, out, { 1, 0 });
    lines.clear();
    const int ny = int(std::ceil((midY + 20 - minY) / 40));
    for (int i = 0; i < 2 * ny; ++i) {
        const double y = midY - 20 - 40.0 * ny + 40.0 * i;
        if (y > minY && y < maxY)
            lines.append(QLineF(minX, y, maxX, y));
    }
    drawPlainLines(painter, lines, in, out, { 0, -1 });
}

void QXCropLayer::drawOuterFrameForRect(QPainter& painter, const QRectF& l) const
{
    const QColor c = frameThumbColor();
    const double minX = l.left(), maxX = l.right(), minY = l.top(), maxY = l.bottom();
    const double midX = l.center().x(), midY = l.center().y();
    // Each axis gets its own length, so a wide, low frame keeps long horizontal handles while the
    // vertical ones shrink.
    const double lw = handleLength(l.width()), lh = handleLength(l.height());
    const double e = contentsScale() > 1 ? 1.5 : 1;
    const auto handle = [&](const QPointF& a, const QPointF& b, const QPointF& offset) {
        // Two points thick: the line and its neighbour on the outside.
        drawLine(painter, a, b, c, c, offset, false, 0);
    };
    // Handles sit outside the frame: for a top line at 100 they are drawn at 99 and 98. The
    // horizontal ones run past the frame's ends to fill the corners, where the vertical ones begin
    // and end.
    for (const auto& [y, oy] : { std::pair { minY - 1, -1.0 }, std::pair { maxY + 1, 1.0 } }) {
        handle({ minX - 1 - e, y }, { minX - 1 + lw, y }, { 0, oy });
        handle({ midX - lw, y }, { midX + lw, y }, { 0, oy });
        handle({ maxX + 1 - lw, y }, { maxX + 2.5, y }, { 0, oy });
    }
    for (const auto& [x, ox] : { std::pair { minX - 1, -1.0 }, std::pair { maxX + 1, 1.0 } }) {
        handle({ x, minY - 1 }, { x, minY - 1 + lh }, { ox, 0 });
        handle({ x, midY - lh }, { x, midY + lh }, { ox, 0 });
        handle({ x, maxY + 1 - lh }, { x, maxY + 1 }, { ox, 0 });
    }
}
