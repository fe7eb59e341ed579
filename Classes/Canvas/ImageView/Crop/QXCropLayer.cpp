#include "Classes/Canvas/ImageView/Crop/QXCropLayer.h"

#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"
#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"
#include "QXCore/Helpers/RTRect.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QRectF pixelRect(const QRectF& relative, const QRectF& b)
{
    return { b.x() + relative.x() * b.width(), b.y() + relative.y() * b.height(), relative.width() * b.width(),
             relative.height() * b.height() };
}

double length(const QPointF& p) { return std::hypot(p.x(), p.y()); }

// Holding the sides the drag does not touch.
int anchorZoneForSide(quint64 side)
{
    using namespace QXCropSide;
    const bool l = side & kLeft, r = side & kRight, t = side & kTop, b = side & kBottom;
    if (l && b) return RTRect::kZoneC;
    if (l && t) return RTRect::kZoneD;
    if (r && b) return RTRect::kZoneB;
    if (r && t) return RTRect::kZoneA;
    if (l) return RTRect::kZoneMaxXSide;
    if (r) return RTRect::kZoneMinXSide;
    if (t) return RTRect::kZoneMinYSide;
    if (b) return RTRect::kZoneMaxYSide;
    return RTRect::kZoneCentre;
}

} // namespace

void QXCropLayer::saveRotationAndRelativeRect()
{
    m_savedRelativeRect = m_relativeRect;
    m_savedRotation = m_rotation;
}

QRectF QXCropLayer::boundsInOriginalImageLayer(const QXOriginalImageLayer& original) const
{
    const QRectF px = pixelRect(m_relativeRect, original.oBounds());
    const auto toHere = [&](const QPointF& p) {
        return original.convertPointToLayer(original.convertPointFromOriginal(p), this);
    };
    const QPointF c = toHere(px.center());
    const double hw = length(toHere(px.center() + QPointF(px.width() / 2, 0)) - c);
    const double hh = length(toHere(px.center() + QPointF(0, px.height() / 2)) - c);
    return { c.x() - hw, c.y() - hh, 2 * hw, 2 * hh };
}

QXTCropDescription QXCropLayer::dragForLocation(const QPointF& location, const QXOriginalImageLayer& original)
{
    using namespace QXCropSide;
    const QRectF b = original.oBounds();
    const QRectF frame = boundsInOriginalImageLayer(original);
    const double pointsPerPixel = b.width() > 0 && m_relativeRect.width() > 0
        ? frame.width() / (m_relativeRect.width() * b.width())
        : 1;
    QRectF rect = pixelRect(m_savedRelativeRect, b);
    double rotation = m_savedRotation;
    const QPointF delta = (location - m_startDragLocation) / (pointsPerPixel > 0 ? pointsPerPixel : 1);
    // The image is turned by −rotation under the frame: a screen vector in image pixels.
    const double c = std::cos(m_savedRotation), s = std::sin(m_savedRotation);
    const QPointF d(delta.x() * c - delta.y() * s, delta.x() * s + delta.y() * c);
    const quint64 side = m_activeSide;
    if (side == kMove) {
        rect.translate(-d);
    } else if (side & kRotation) {
        const QPointF centre = frame.center();
        const double a0 = std::atan2(m_startDragLocation.y() - centre.y(), m_startDragLocation.x() - centre.x());
        const double a1 = std::atan2(location.y() - centre.y(), location.x() - centre.x());
        rotation = m_savedRotation - (a1 - a0);
        m_isAdjustingRotation = true;
    } else {
        // Sides move by the screen delta along their own axis (the frame is upright).
        if (side & kLeft) rect.setLeft(std::min(rect.left() + delta.x(), rect.right() - 50));
        if (side & kRight) rect.setRight(std::max(rect.right() + delta.x(), rect.left() + 50));
        if (side & kBottom) rect.setTop(std::min(rect.top() + delta.y(), rect.bottom() - 50));
        if (side & kTop) rect.setBottom(std::max(rect.bottom() + delta.y(), rect.top() + 50));
    }
    RTRect rotated = RTRect::rectWithCGRect(rect, m_aspectRatio);
    rotated.setRotation(rotation);
    rotated.setAnchorPoint(side & kRotation || side == kMove ? RTRect::kZoneCentre : anchorZoneForSide(side));
    rotated.constrainByRect(b, QXOriginalImageLayer::minCropSize().width());
    QRectF out;
    double outRotation = 0;
    rotated.getCGRect(&out, &outRotation);
    if (outRotation > M_PI)
        outRotation -= 2 * M_PI;
    QXTCropDescription description;
    description.setCropRect(out);
    description.setRotation(outRotation);
    description.setImageSize(b.size());
    description.setAspectRatio(m_aspectRatio);
    description.setGuidesType(m_guidesType);
    description.setIsAdjustingRotation(m_isAdjustingRotation);
    m_current = description;
    return description;
}

void QXCropLayer::applyCurrentDescription()
{
    if (!m_current || !m_original)
        return;
    const QRectF b = m_original->oBounds();
    if (b.width() <= 0 || b.height() <= 0)
        return;
    const QRectF r = m_current->cropRect();
    m_relativeRect = QRectF((r.x() - b.x()) / b.width(), (r.y() - b.y()) / b.height(), r.width() / b.width(),
                            r.height() / b.height());
    m_rotation = m_current->rotation();
}

void QXCropLayer::updateSessionRect(const RTRect& rect, const QSizeF& size, const QSizeF& /*maxSize*/)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    QRectF r;
    double rotation = 0;
    rect.getCGRect(&r, &rotation);
    if (rotation > M_PI)
        rotation -= 2 * M_PI;
    const QPointF origin = m_original ? m_original->oBounds().topLeft() : QPointF();
    m_relativeRect = QRectF((r.x() - origin.x()) / size.width(), (r.y() - origin.y()) / size.height(),
                            r.width() / size.width(), r.height() / size.height());
    m_rotation = rotation;
}

void QXCropLayer::paint(QPainter& painter, const QRectF&)
{
    if (!m_original)
        return;
    const QRectF frame = boundsInOriginalImageLayer(*m_original);
    QPainterPath shade;
    shade.addRect(bounds());
    shade.addRect(frame);
    painter.fillPath(shade, QColor(0, 0, 0, 150));
    painter.setPen(QPen(QColor(255, 255, 255, 110), 0));
    const bool golden = m_guidesType == QXTCropDescription::GuidesGoldenRatio;
    const double f = golden ? 0.381966 : 1.0 / 3;
    for (double t : { f, 1 - f }) {
        painter.drawLine(QPointF(frame.left() + t * frame.width(), frame.top()),
                         QPointF(frame.left() + t * frame.width(), frame.bottom()));
        painter.drawLine(QPointF(frame.left(), frame.top() + t * frame.height()),
                         QPointF(frame.right(), frame.top() + t * frame.height()));
    }
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(frame);
    // Corner and side handles.
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::FlatCap));
    const double h = 16;
    for (const QPointF& p : { frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight() }) {
        const double sx = p.x() == frame.left() ? 1 : -1, sy = p.y() == frame.top() ? 1 : -1;
        painter.drawLine(p, p + QPointF(sx * h, 0));
        painter.drawLine(p, p + QPointF(0, sy * h));
    }
}
