// Crop and transform display: between the crop overlay's state and the crop description the
// rest of the editor exchanges, the redisplay of crop mode, and the transform background.
#include "Classes/Canvas/ImageView/QXImageView.h"

#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Helpers/RTRect.h"

#include <algorithm>
#include <cmath>

// The crop lives in two places: the stored description, and the overlay layer, which holds a
// rectangle relative to the original image's bounds. Reading uses the overlay once it has been
// configured and the bounds are known, and the stored value until then. Setting stores the
// description, fits it to the image and ratio, hands it to the overlay and later tells the
// delegate what the overlay actually holds. Crop mode redisplay positions the original image from
// the overlay's rectangle and rotation, and the transform background is a pair of layers stacked
// on the cropped image.
std::optional<QXTCropDescription> QXImageView::cropDescription() const
{
    const QRectF b = m_originalImageLayer->oBounds();
    if (!m_cropOverlayConfigured || b.width() <= 0 || b.height() <= 0)
        return m_cropDescription;
    const QXCropLayer& crop = *m_cropLayer;
    const QRectF r = crop.relativeRect();
    QXTCropDescription d;
    d.setGuidesType(crop.guidesType());
    d.setRotation(crop.rotation());
    d.setImageSize(b.size());
    d.setAspectRatio(crop.aspectRatio());
    d.setIsAdjustingRotation(crop.isAdjustingRotation());
    const double x = b.x() + r.left() * b.width(), y = b.y() + r.top() * b.height();
    const double w = r.width() * b.width(), h = r.height() * b.height();
    // A little slack so a value a rounding error past a whole pixel keeps that pixel.
    constexpr double eps = 1e-6;
    // The origin rounds up and the size rounds down, which keeps a rectangle lying inside
    // whole-pixel bounds inside them: in a 1000 pixel wide image, x = 0.5 and w = 999.5 become 1
    // and 999, ending at 1000.
    d.setCropRect(QRectF(std::ceil(x - eps), std::ceil(y - eps), std::floor(w + eps), std::floor(h + eps)));
    const QSizeF ratio = crop.aspectRatio();
    if (ratio == QXAspectRatioOriginal || ratio == QXAspectRatioTransposed) {
        // The overlay's orientation decides which of the two is reported: a 150 by 200 crop of a
        // 400 by 300 image is transposed. A square counts as landscape on both sides.
        const bool sameShape = (w >= h) == (b.width() >= b.height());
        d.setAspectRatio(sameShape ? QXAspectRatioOriginal : QXAspectRatioTransposed);
    }
    return d;
}

void QXImageView::setCropDescription(const std::optional<QXTCropDescription>& description)
{
    // Stored before the bounds check, so cropDescription can return it while the overlay is still
    // unplaced.
    m_cropDescription = description;
    const QRectF b = m_originalImageLayer->oBounds();
    // Nothing to place the overlay in before the original bounds are known.
    if (!description || b.width() <= 0 || b.height() <= 0)
        return;
    // The old size has to be read before the setters below alter the overlay. The dereference
    // holds because the bounds were just checked, so a configured overlay yields a value.
    const QRectF old = m_cropOverlayConfigured ? cropDescription()->cropRect() : QRectF();
    const QXTCropDescription& d = *description;
    const double dW = old.width() - d.cropRect().width();
    const double dH = old.height() - d.cropRect().height();
    QXCropLayer& crop = *m_cropLayer;
    crop.setAspectRatio(d.aspectRatio());
    crop.setGuidesType(d.guidesType());
    crop.setIsAdjustingRotation(d.isAdjustingRotation());
    const QSizeF minSize = QXOriginalImageLayer::minCropSize();
    QRectF r = d.adjustCropRectForMinSize(minSize);
    // A description of nothing (an empty rectangle) means the whole image.
    if (d.cropRect().isEmpty())
        r = b;
    RTRect rect = RTRect::rectWithCGRect(r, crop.aspectRatio());
    rect.setRotation(d.rotation());
    // The anchor depends on which side changed: going from 200 by 100 to 200 by 80 gives dW = 0
    // and dH = 20, which selects kZoneCentreHoldingHeight. If both changed, the rectangle keeps
    // the anchor it was created with.
    if (dW == 0 && dH == 0)
        rect.setAnchorPoint(RTRect::kZoneCentre);
    else if (dW == 0)
        rect.setAnchorPoint(RTRect::kZoneCentreHoldingHeight);
    else if (dH == 0)
        rect.setAnchorPoint(RTRect::kZoneCentreHoldingWidth);
    // Rotation and anchor are set before this, so the constraint works on the rectangle as it will
    // be placed.
    rect.constrainByRect(b, minSize.width());
    // The cap is the rectangle the ratio made, never less than the description asked for: a
    // cap of the asked size alone would undo a fixed proportion.
    QRectF fitted;
    double fittedRotation = 0;
    rect.getCGRect(&fitted, &fittedRotation);
    crop.updateSessionRect(rect, b.size(),
                           QSizeF(std::max({ minSize.width(), r.width(), fitted.width() }),
                                  std::max({ minSize.height(), r.height(), fitted.height() })));
    // From here on cropDescription reads the overlay instead of the stored value, so the delegate
    // below receives the fitted, whole-pixel rectangle.
    m_cropOverlayConfigured = true;
    if (m_mode == QXImageViewModeCrop)
        performCropValidationsAndDisplay();
    crop.saveRotationAndRelativeRect();
    // The delegate and the description are looked up when the block runs, so it reports the state
    // at that time, not the one at the time of this call.
    qxdispatch::asyncMain(whileAlive(this, [](auto* self) {
        if (!self->m_delegate)
            return;
        if (const auto current = self->cropDescription())
            self->m_delegate->imageViewDidModifyCropDescription(*self, *current);
    }));
}

void QXImageView::validateOriginalImageLayerPositioning()
{
    if (m_mode == QXImageViewModeCrop)
        m_originalImageLayer->validatePositioningWithCropLayer(m_cropLayer->relativeRect(), m_cropLayer->rotation());
}

// Does not check the mode itself; setCropDescription calls it only in crop mode.
void QXImageView::performCropValidationsAndDisplay()
{
    m_originalImageLayer->validatePositioningWithCropLayer(m_cropLayer->relativeRect(), m_cropLayer->rotation());
    hidePreviewLayer();
    m_cropLayer->setNeedsDisplay();
}

void QXImageView::beginTransformModeForLayer(const std::shared_ptr<QXLayerProtocol>& layer,
                                             const std::shared_ptr<QXImageProtocol>& transformedPreview,
                                             const std::shared_ptr<QXImageProtocol>& transformedBackground,
                                             const std::shared_ptr<QXImageProtocol>& transformedMask)
{
    hidePreviewLayer();
    // The previous background leaves the layer tree before the assignment at the end destroys it.
    if (m_transformedImageBackgroundLayer)
        m_transformedImageBackgroundLayer->removeFromSuperlayer();
    m_transformedImageMaskLayer.reset();
    auto background = std::make_unique<QXRestrictedBoundsLayer>();
    background->setOBounds(m_croppedImageLayer->oBounds());
    background->setFrame(m_croppedImageLayer->bounds());
    background->setContents(transformedBackground ? transformedBackground->image() : QImage());
    // addSublayer gets a raw pointer while the unique_ptr keeps ownership. Moving it into the
    // member at the end leaves the layer's address unchanged, so the tree's pointer stays valid.
    m_croppedImageLayer->addSublayer(background.get());
    auto picture = std::make_unique<QXTransformedImageMaskLayer>(layer, transformedMask, transformedPreview);
    // The picture copies the background's pixel bounds, themselves taken from the cropped image,
    // and fills its frame, so all three share one pixel grid.
    picture->setOBounds(background->oBounds());
    picture->setFrame(background->bounds());
    background->addSublayer(picture.get());
    m_transformedImageMaskLayer = std::move(picture);
    m_transformedImageBackgroundLayer = std::move(background);
}
