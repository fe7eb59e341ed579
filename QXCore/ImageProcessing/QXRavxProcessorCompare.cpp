// The unedited image the view compares the edit with.
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

std::shared_ptr<QXIPImage> QXRavxProcessor::originalCroppedLowResImage()
{
    const auto preview = originalLowResImage();
    const auto crop = cropDescription();
    if (!preview || !crop || crop->isIdentity())
        return preview;
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return preview;
    // The preview is the canvas reduced to at most the low-resolution side: the crop scales
    // with it. The crop counts from the bottom left, the image from the top left.
    const double sx = preview->size().width() / canvas.width(), sy = preview->size().height() / canvas.height();
    const QRectF r = crop->cropRect();
    const QRectF scaled(r.x() * sx, (canvas.height() - r.y() - r.height()) * sy, r.width() * sx, r.height() * sy);
    return preview->imageWithCropRect(scaled, crop->rotation());
}
