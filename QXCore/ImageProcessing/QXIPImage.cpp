/*
 * Holds one picture as engine pixels, mask data or a bitmap, and derives tiles, crops, turned
 * copies and resized copies from it. The factories for engine and mask data only record their
 * source and settings; image() does the conversion later and stores the bitmap, and getImage moves
 * that work to a background thread when no bitmap is ready. One mutex covers the stored bitmap,
 * the swap of engine pixels for a clamped copy and the record of changed rows, so clampLocked must
 * be called with it held. Most derived images paint the result of image() into a new bitmap, while
 * resize prefers the engine pixels.
 */
#include "QXCore/ImageProcessing/QXIPImage.h"

#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "ravx/processor/ImageLayer.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

QXIPImage::QXIPImage(QImage image)
    : m_image(std::move(image))
{
    m_imageWidth = m_image.width();
    m_imageHeight = m_image.height();
    // Counts bits per pixel, not per channel: a 32-bit ARGB bitmap gives 8 and a 64-bit RGBA one
    // gives 16. A null image counts as 8.
    m_depth = m_image.isNull() ? 8 : quint64(m_image.depth() >= 64 ? 16 : 8);
}

std::shared_ptr<QXIPImage> QXIPImage::imageWithImageData(std::shared_ptr<const ravx::RGBImageData> data,
                                                         qint64 colorspace, quint64 depth, bool shouldClampImageData)
{
    if (!data)
        return nullptr;
    std::shared_ptr<QXIPImage> result(new QXIPImage);
    // The sides are read before the move below, which leaves data empty.
    result->m_imageWidth = data->width();
    result->m_imageHeight = data->height();
    result->m_cppImageData = std::move(data);
    result->m_colorspace = colorspace;
    result->m_depth = depth;
    result->m_shouldClampImageData = shouldClampImageData;
    return result;
}

std::shared_ptr<QXIPImage> QXIPImage::imageWithImageData(std::shared_ptr<const ravx::RGBImageData> data,
                                                         bool shouldClampImageData)
{
    if (!data)
        return nullptr;
    // Read in its own statement, because the order in which call arguments are evaluated is not
    // fixed and the move could otherwise empty data first.
    const qint64 space = QXRavxHelper::colorSpaceForColorProfileType(data->colorProfile());
    return imageWithImageData(std::move(data), space, 16, shouldClampImageData);
}

std::shared_ptr<QXIPImage> QXIPImage::imageWithMaskData(std::shared_ptr<const ravx::MaskImage> mask, const QSizeF& size)
{
    std::shared_ptr<QXIPImage> result(new QXIPImage);
    result->m_isMaskPreview = true;
    result->m_imageWidth = mask ? mask->width() : size.width();
    result->m_imageHeight = mask ? mask->height() : size.height();
    result->m_maskData = std::move(mask);
    return result;
}

std::shared_ptr<QXIPImage> QXIPImage::imageWithImage(const QImage& image, qint64 colorspace, quint64 depth)
{
    QImage drawn = image;
    const bool wantsDepth16 = depth == 16, isDepth16 = image.depth() >= 64;
    // With the default arguments a 32-bit bitmap passes through untouched, while a 64-bit one is
    // brought down to 8 bits per channel. Naming a colour space forces the conversion even when
    // the depth already fits.
    if (!image.isNull() && (colorspace != QXImageColorSpaceUnspecified || wantsDepth16 != isDepth16)) {
        drawn = image.convertToFormat(wantsDepth16 ? QImage::Format_RGBA64_Premultiplied
                                                   : QImage::Format_ARGB32_Premultiplied);
        if (colorspace != QXImageColorSpaceUnspecified) {
            const QColorSpace target = QXRavxHelper::colorSpaceForQXImageColorSpace(colorspace);
            // Pixels with a known space are recalculated for the target. Untagged pixels have no
            // source space to convert from, so they keep their numbers and only receive the tag.
            if (target.isValid() && drawn.colorSpace().isValid())
                drawn.convertToColorSpace(target);
            else if (target.isValid())
                drawn.setColorSpace(target);
        }
    }
    auto result = std::make_shared<QXIPImage>(drawn);
    result->m_colorspace = colorspace;
    result->m_depth = depth;
    return result;
}

QImage QXIPImage::image() const
{
    // Held through the whole conversion, so threads asking at the same time wait and then receive
    // the same bitmap instead of each making one.
    std::lock_guard lock(m_mutex);
    if (!m_image.isNull())
        return m_image;
    if (m_isMaskPreview) {
        m_image = QXRavxHelper::createImageWithMaskData(m_maskData, size());
        // The mask is released only once a bitmap exists; after a failed conversion it stays
        // available for another attempt.
        if (!m_image.isNull())
            m_maskData.reset();
        return m_image;
    }
    if (!m_cppImageData)
        return {};
    // Clamping comes before the conversion, so the bitmap shows the same values that imageData()
    // hands out.
    clampLocked();
    m_image = QXRavxHelper::createImageWith(m_cppImageData, m_colorspace, m_depth);
    return m_image;
}

void QXIPImage::getImage(ImageHandler handler) const
{
    if (!handler)
        return;
    QImage ready;
    {
        // The lock covers only this copy. The handler runs without it, since a handler that called
        // back into this image would deadlock on the non-recursive mutex.
        std::lock_guard lock(m_mutex);
        ready = m_image;
    }
    if (!ready.isNull()) {
        handler(ready);
        return;
    }
    const std::weak_ptr<const QXIPImage> weak = weak_from_this();
    if (weak.expired()) { // not shared: nothing can outlive the call, so make it here
        handler(image());
        return;
    }
    // The queued work holds only a weak reference, so a waiting request does not prolong the
    // image's life. If the last owner lets go before the work starts, the handler is not called at
    // all.
    qxdispatch::asyncGlobal([weak, handler = std::move(handler)] {
        if (const auto self = weak.lock())
            handler(self->image());
    }, QThread::LowPriority);
}

QImage QXIPImage::imageWithColorspace(qint64 colorspace, quint64 depth) const
{
    std::shared_ptr<const ravx::RGBImageData> data;
    {
        // Only the pointer is taken under the lock. The conversion then runs without blocking
        // other readers, and the local reference keeps these pixels alive even if clamping swaps
        // the member meanwhile.
        std::lock_guard lock(m_mutex);
        data = m_cppImageData;
    }
    return QXRavxHelper::createImageWith(data, colorspace, depth);
}

bool QXIPImage::colorProfileMatchesWithColorSpace(qint64 colorspace) const
{
    if (colorspace == QXImageColorSpaceUnspecified)
        return true;
    std::lock_guard lock(m_mutex);
    // An image without engine pixels matches no specified space, even if its bitmap is tagged with
    // that space.
    return m_cppImageData && QXRavxHelper::colorProfileTypeForColorSpace(colorspace) == m_cppImageData->colorProfile();
}

void QXIPImage::clampLocked() const
{
    if (!m_shouldClampImageData || !m_cppImageData)
        return;
    // The pixels are shared and const, so other holders may be reading them; the clamp works on a
    // copy. The new address also makes changedFrom stop answering for this image.
    auto clamped = m_cppImageData->copy(ravx::RectZero);
    clamped->clamp();
    m_cppImageData = std::move(clamped);
    m_shouldClampImageData = false;
}

// Clamping replaces the shared data, so it happens under the lock: two threads never clamp at once.
void QXIPImage::clampIfNeeded() const
{
    std::lock_guard lock(m_mutex);
    clampLocked();
}

std::shared_ptr<const ravx::RGBImageData> QXIPImage::imageData() const
{
    std::lock_guard lock(m_mutex);
    clampLocked();
    return m_cppImageData;
}

std::shared_ptr<const ravx::RGBImageData> QXIPImage::imageDataLeavingClamp(bool& clampDue) const
{
    std::lock_guard lock(m_mutex);
    clampDue = m_shouldClampImageData && m_cppImageData;
    return m_cppImageData;
}

void QXIPImage::setKeptFrom(const std::shared_ptr<const ravx::RGBImageData>& basis, const QRect& rows)
{
    std::lock_guard lock(m_mutex);
    m_keptFrom = basis;
    // Kept as a bare address for comparison only; it is not dereferenced.
    m_keptFromData = m_cppImageData.get();
    m_changedRows = rows;
}

std::optional<QRect> QXIPImage::changedFrom(const ravx::RGBImageData* shown) const
{
    std::lock_guard lock(m_mutex);
    // Locking the weak reference proves the basis still exists. Comparing bare addresses would not
    // be enough, because freed memory can be reused for different pixels at the same address.
    const auto basis = m_keptFrom.lock();
    if (!basis || !shown || basis.get() != shown || m_cppImageData.get() != m_keptFromData)
        return std::nullopt;
    return m_changedRows;
}

QColorSpace QXIPImage::colorSpace() const
{
    return QXRavxHelper::colorSpaceForQXImageColorSpace(m_colorspace);
}

std::shared_ptr<QXIPImage> QXIPImage::tileForRect(const std::shared_ptr<QXIPImage>& self, const QRectF& rect,
                                                  const QSizeF& size)
{
    if (!self)
        return nullptr;
    // The receiver is returned only for a request covering it whole at its own scale, such as a
    // 200 × 100 image asked for (0, 0, 200, 100) at 200 × 100. Anything else is painted anew.
    if (size == rect.size() && size == self->size() && rect.topLeft() == QPointF(0, 0))
        return self;
    QImage tile(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), self->image(), rect);
    painter.end();
    return std::make_shared<QXIPImage>(tile);
}

std::shared_ptr<QXIPImage> QXIPImage::imageWithCropRect(const QRectF& rect, double cropAngle) const
{
    QImage result(int(std::lround(rect.width())), int(std::lround(rect.height())), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Turn about the crop's centre, then bring the crop's corner to the origin.
    const double hw = rect.width() / 2, hh = rect.height() / 2;
    QTransform t;
    // QTransform applies the last call to a point first. For a crop at (100, 50) of 200 × 80, the
    // crop's centre (200, 90) moves to (0, 0), is turned there, and lands on (100, 40), the centre
    // of the result.
    t.translate(hw, hh);
    t.rotateRadians(-cropAngle);
    t.translate(-(hw + rect.x()), -(hh + rect.y()));
    painter.setTransform(t);
    painter.drawImage(QPointF(0, 0), image());
    painter.end();
    return imageWithImage(result);
}

std::shared_ptr<QXIPImage> QXIPImage::imageByApplyingOrientation(const std::shared_ptr<QXIPImage>& self,
                                                                 quint64 orientation)
{
    if (!self || orientation == 1)
        return self;
    return self->imageByApplyingOrientation(orientation, QXImageColorSpaceUnspecified, self->depth());
}

std::shared_ptr<QXIPImage> QXIPImage::imageByApplyingOrientation(quint64 orientation, qint64 colorspace,
                                                                 quint64 depth) const
{
    const double w = m_imageWidth, h = m_imageHeight;
    // These orientations include a quarter turn, so the sides trade places: a 300 × 200 image with
    // orientation 6 gives a 200 × 300 result.
    const bool swaps = orientation >= 5 && orientation <= 8;
    // The engine's table, so a turned picture here and a turned point there agree (rows run down).
    const ravx::AffineTransform a = ravx::orientationTransform({ int(w), int(h) }, int(orientation));
    const QTransform t(a.m11, a.m12, a.m21, a.m22, a.tX, a.tY);
    QImage result(swaps ? int(h) : int(w), swaps ? int(w) : int(h), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setTransform(t);
    painter.drawImage(QPointF(0, 0), image());
    painter.end();
    return imageWithImage(result, colorspace, depth);
}

std::shared_ptr<QXIPImage> QXIPImage::updatedImageWithImage(const QXIPImage& other, const QRectF& rect) const
{
    QImage base = image();
    if (base.isNull())
        return nullptr;
    QImage result(base.size(), base.format());
    // A new QImage carries no colour space, so the base's tag has to be copied over.
    result.setColorSpace(base.colorSpace());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(QPointF(0, 0), base);
    // The other image is stretched to fill rect and blended over the base, which shows through
    // wherever it is translucent.
    painter.drawImage(rect, other.image());
    painter.end();
    return std::make_shared<QXIPImage>(result);
}

QImage QXIPImage::resize(const QSizeF& size) const
{
    // Engine pixels arrive here already clamped if that was due. Their target sides are truncated,
    // whereas the bitmap road rounds: a width of 99.6 becomes 99 from engine pixels and 100 from a
    // bitmap.
    const auto data = imageData();
    if (!data) {
        const QImage base = image();
        return base.isNull() ? QImage() : base.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const auto resized = data->resize({ int(size.width()), int(size.height()) }, ravx::RectZero, true);
    return QXRavxHelper::createImageWith(resized, m_colorspace, m_depth);
}
