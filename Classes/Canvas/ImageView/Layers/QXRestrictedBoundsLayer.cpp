/*
 * Keeps two geometries in step: the original one that owners set, and the reduced one handed to
 * the base layer. New original bounds yield rounded real bounds, and the ratio between the two is
 * then folded into the real transform. The converters read that same ratio from the current bounds
 * at each call, so nothing is cached.
 */
#include "Classes/Canvas/ImageView/Layers/QXRestrictedBoundsLayer.h"

#include <algorithm>
#include <cmath>

QXRestrictedBoundsLayer::QXRestrictedBoundsLayer() = default;

void QXRestrictedBoundsLayer::setOBounds(const QRectF& bounds)
{
    if (bounds == m_oBounds)
        return;
    m_oBounds = bounds;
    // 3400×1700 gives a = 0.5 and real bounds of 1700×850; the 1.0 keeps small images from being
    // enlarged. A zero side divides to infinity, so it never decides the minimum.
    const double a = std::min({ kMaxBackingSide / bounds.width(), kMaxBackingSide / bounds.height(), 1.0 });
    setBounds(QRectF(std::round(a * bounds.x()), std::round(a * bounds.y()), std::round(a * bounds.width()),
                     std::round(a * bounds.height())));
    // The scale back to the original size depends on the real bounds: keep it true, or a new
    // image shown at an unchanged zoom would be drawn at the old image's reduction.
    if (m_oTransform != QTransform(0, 0, 0, 0, 0, 0))
        setTransform(adaptTransform(m_oTransform));
}

void QXRestrictedBoundsLayer::setOTransform(const QTransform& transform)
{
    if (transform == m_oTransform)
        return;
    m_oTransform = transform;
    // The all-zero initial value marks a transform not yet set; from here on setOBounds re-derives
    // the real one too.
    setTransform(adaptTransform(transform));
}

QTransform QXRestrictedBoundsLayer::adaptTransform(const QTransform& transform) const
{
    const QRectF real = bounds();
    if (!(real.width() > 0 && real.height() > 0))
        return transform;
    // Row vectors: the scale applies to what `transform` gives.
    return transform
        * QTransform::fromScale(m_oBounds.width() / real.width(), m_oBounds.height() / real.height());
}

QSizeF QXRestrictedBoundsLayer::toOriginalRatio() const
{
    const QRectF real = bounds();
    if (!(real.width() > 0 && real.height() > 0))
        return { 1, 1 };
    // Taken per axis because rounding each side can make the two ratios differ slightly.
    return { m_oBounds.width() / real.width(), m_oBounds.height() / real.height() };
}

QRectF QXRestrictedBoundsLayer::convertRectToOriginal(const QRectF& rect) const
{
    const QSizeF r = toOriginalRatio();
    return { rect.x() * r.width(), rect.y() * r.height(), rect.width() * r.width(), rect.height() * r.height() };
}

QRectF QXRestrictedBoundsLayer::convertRectFromOriginal(const QRectF& rect) const
{
    const QSizeF r = toOriginalRatio();
    return { rect.x() / r.width(), rect.y() / r.height(), rect.width() / r.width(), rect.height() / r.height() };
}

QPointF QXRestrictedBoundsLayer::convertPointToOriginal(const QPointF& point) const
{
    const QSizeF r = toOriginalRatio();
    return { point.x() * r.width(), point.y() * r.height() };
}

QPointF QXRestrictedBoundsLayer::convertPointFromOriginal(const QPointF& point) const
{
    const QSizeF r = toOriginalRatio();
    return { point.x() / r.width(), point.y() / r.height() };
}
