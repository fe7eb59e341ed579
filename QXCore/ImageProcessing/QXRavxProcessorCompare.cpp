// The unedited image the view compares the edit with.
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <cmath>

QSizeF QXRavxProcessor::lowResSize()
{
    const QSizeF canvas = canvasSize();
    return QSizeF(std::floor(canvas.width() * kLowResScale), std::floor(canvas.height() * kLowResScale));
}

QRectF QXRavxProcessor::lowResRect() const
{
    const auto crop = cropDescription();
    if (!crop)
        return QRectF();
    const QRectF r = crop->cropRect();
    return QRectF(std::floor(r.x() * kLowResScale), std::floor(r.y() * kLowResScale),
                  std::floor(r.width() * kLowResScale), std::floor(r.height() * kLowResScale));
}

std::shared_ptr<QXIPImage> QXRavxProcessor::originalTileForRect(const QRectF&, const QSizeF&)
{
    return originalCroppedLowResImage();
}

std::shared_ptr<QXIPImage> QXRavxProcessor::originalCroppedLowResImage()
{
    const auto preview = originalLowResImage();
    const auto crop = cropDescription();
    if (!preview || !crop || crop->isIdentity())
        return preview;
    {
        // Kept for the preview and crop it was cut from: a new preview or crop cuts again.
        std::lock_guard lock(m_mutex);
        if (m_originalCroppedLowResImage && m_originalCroppedLowResSource == preview
            && m_originalCroppedLowResCrop == crop)
            return m_originalCroppedLowResImage;
    }
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return preview;
    // The preview is the canvas reduced to at most the low-resolution side: the crop scales
    // with it. The crop counts from the bottom left, the image from the top left.
    const double sx = preview->size().width() / canvas.width(), sy = preview->size().height() / canvas.height();
    const QRectF r = crop->cropRect();
    const QRectF scaled(r.x() * sx, (canvas.height() - r.y() - r.height()) * sy, r.width() * sx, r.height() * sy);
    auto cropped = preview->imageWithCropRect(scaled, crop->rotation());
    std::lock_guard lock(m_mutex);
    m_originalCroppedLowResImage = cropped;
    m_originalCroppedLowResSource = preview;
    m_originalCroppedLowResCrop = crop;
    return cropped;
}
