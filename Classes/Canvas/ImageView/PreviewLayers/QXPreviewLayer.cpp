/*
 * Keeps the last whole image and, once it is needed, an 8-bit cache of it that tiles are painted
 * into. A whole image drops the cache, then either goes straight into the layer's contents or
 * waits for the next display, where drawInContext() builds the cache. A tile builds a missing
 * cache itself, so a whole image has to come before the first tile.
 */
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewLayer.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/ImageProcessing/QXIPImage.h"

#include <QGuiApplication>
#include <QPainter>

QXPreviewLayer::QXPreviewLayer()
{
    setMagnificationFilter(Filter::Nearest);
}

bool QXPreviewLayer::isMouseButtonDown() const
{
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void QXPreviewLayer::updateWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect)
{
    if (rect.isNull()) {
        m_cgLayer = QImage();
        m_contentImage = image;
        if (isMouseButtonDown()) {
            setContents(image ? image->image() : QImage());
        } else {
            setContents({});
            setNeedsDisplay();
        }
        m_currentImage = image;
        return;
    }
    // A tile makes the last whole image stale; currentImage() then takes a copy of the patched
    // cache when asked.
    m_currentImage.reset();
    if (m_cgLayer.isNull() && m_contentImage)
        createCGLayerWithCGImage(m_contentImage->image());
    if (m_cgLayer.isNull()) {
        QXLOG(NoCacheMessage);
        return;
    }
    const QImage tile = image ? image->image() : QImage();
    // The tile's rectangle counts rows from the bottom; the cache's rows run from the top.
    const QRectF target(rect.x(), m_cgLayer.height() - rect.y() - rect.height(), rect.width(), rect.height());
    {
        QPainter painter(&m_cgLayer);
        // Source mode makes the fill and the tile replace the old pixels instead of blending with
        // them. A null tile leaves its area cleared.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(target, Qt::transparent);
        if (!tile.isNull())
            painter.drawImage(target, tile);
    }
    if (!contents().isNull()) {
        // The drag put the whole image into the contents; from now on the cache is shown.
        setContents({});
        setNeedsDisplay();
        return;
    }
    setNeedsDisplayInRect(dirtyRectForTile(rect, m_cgLayer.size(), bounds()));
}

void QXPreviewLayer::createCGLayerWithCGImage(const QImage& image)
{
    if (image.isNull())
        return;
    // One pass into the raster engine's own format (shared when it is already in it; a tile
    // then copies it before drawing).
    QImage cache = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (cache.isNull()) {
        QXLOG(CacheFailureMessage);
        return;
    }
    m_cgLayer = cache;
}

void QXPreviewLayer::drawInContext(QPainter& painter, const QRectF&)
{
    if (m_cgLayer.isNull() && m_contentImage)
        createCGLayerWithCGImage(m_contentImage->image());
    if (m_cgLayer.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Mirrors y about the middle of the bounds (y becomes top + bottom - y), because the layer's y
    // runs up while the bitmap's rows run down.
    painter.translate(0, bounds().top() + bounds().bottom());
    painter.scale(1, -1);
    painter.drawImage(bounds(), m_cgLayer);
    painter.restore();
}

std::shared_ptr<QXImageProtocol> QXPreviewLayer::currentImage()
{
    // The copy is kept until the next tile or whole image replaces it.
    if (!m_currentImage && !m_cgLayer.isNull())
        m_currentImage = std::make_shared<QXIPImage>(m_cgLayer.copy());
    return m_currentImage;
}
