/*
 * Pins the crop rectangle's centre to the middle of the visible area, then writes fit scale and
 * counter-turn as the original transform, which the base class adapts to the reduced backing.
 */
#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"

#include "Classes/Canvas/ImageView/Layers/QXCroppedImageLayer.h"

#include <algorithm>

double QXOriginalImageLayer::fitScale() const
{
    const QRectF o = oBounds();
    if (o.width() == 0 || o.height() == 0)
        return 0;
    const QRectF r = visibleArea();
    const double margin = QXCroppedImageLayer::kMargin;
    // With 40-point margins, a 1080×880 area and a 2000×1000 image give min(0.5, 0.8) = 0.5.
    const double fit = std::min((r.width() - 2 * margin) / o.width(), (r.height() - 2 * margin) / o.height());
    // As for the cropped image: a view under its margins must not mirror the image.
    return std::max(fit, QXCroppedImageLayer::kMinimumFitScale);
}

void QXOriginalImageLayer::validatePositioningWithCropLayer(const QRectF& relativeRect, double rotation)
{
    if (contents().isNull())
        return;
    // Comes before setPosition: run afterwards, its position shift would push the crop centre off
    // the middle.
    SetAnchorPointAdjustingPosition(*this, relativeRect.center());
    const double fit = fitScale();
    const QRectF r = visibleArea();
    setOTransform(QTransform::fromScale(fit, fit));
    setPosition(r.center());
    setOTransform(QTransform().rotateRadians(-rotation) * QTransform::fromScale(fit, fit));
}
