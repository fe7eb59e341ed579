#pragma once

#include "Classes/Canvas/ImageView/Layers/QXLayer.h"

// A layer that keeps the geometry of a large image (its original bounds and transform, in
// image pixels) while its real backing never exceeds 1700 points on a side: the real bounds
// are the original ones reduced in proportion, and the real transform scales them back, so
// the layer looks as large as the image. Owners set the original values only; new original
// bounds re-derive the real transform too.
class QXRestrictedBoundsLayer : public QXLayer {
public:
    static constexpr double kMaxBackingSide = 1700;

    QXRestrictedBoundsLayer();

    QRectF oBounds() const { return m_oBounds; }
    virtual void setOBounds(const QRectF& bounds);
    // All zero until set.
    QTransform oTransform() const { return m_oTransform; }
    void setOTransform(const QTransform& transform);
    // `transform` followed by the scale from the real bounds back to the original ones
    // (unchanged while the real bounds are empty).
    QTransform adaptTransform(const QTransform& transform) const;

    // Between the layer's own coordinates and original pixels (per-axis ratio of the bounds).
    QRectF convertRectToOriginal(const QRectF& rect) const;
    QRectF convertRectFromOriginal(const QRectF& rect) const;
    QPointF convertPointToOriginal(const QPointF& point) const;
    QPointF convertPointFromOriginal(const QPointF& point) const;

private:
    QSizeF toOriginalRatio() const;

    QRectF m_oBounds;
    QTransform m_oTransform { 0, 0, 0, 0, 0, 0 };
};
