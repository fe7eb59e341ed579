#pragma once

#include "Classes/Canvas/ImageView/Layers/QXLayer.h"
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewLayerProtocol.h"

// The preview on the CPU: an 8-bit bitmap cache of the image's pixel size, patched tile by
// tile and drawn stretched into the bounds with no interpolation. A whole image given while a
// mouse button is held (a drag) goes straight into the contents, with no cache drawing.
class QXPreviewLayer : public QXLayer, public QXPreviewLayerProtocol {
public:
    static inline const QString NoCacheMessage = QStringLiteral("cgLayer should be not NIL");
    static inline const QString CacheFailureMessage = QStringLiteral("can't create CGLayer");

    QXPreviewLayer();

    void updateWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect) override;
    void updateMagnificationFilter() override { }
    QXLayer& layer() override { return *this; }

    // The image last given whole, or a snapshot of the cache made on demand after tiles.
    std::shared_ptr<QXImageProtocol> currentImage();
    std::shared_ptr<QXImageProtocol> contentImage() const { return m_contentImage; }
    // Builds the cache from an image; nothing for a null image.
    void createCGLayerWithCGImage(const QImage& image);
    bool hasCache() const { return !m_cgLayer.isNull(); }
    QImage cache() const { return m_cgLayer; }

    void drawInContext(QPainter& painter, const QRectF& clip) override;

protected:
    // Whether a mouse button is held now (a drag is in progress).
    virtual bool isMouseButtonDown() const;

private:
    std::shared_ptr<QXImageProtocol> m_currentImage;
    std::shared_ptr<QXImageProtocol> m_contentImage;
    QImage m_cgLayer;
};
