#pragma once

#include "QXCore/ImageProcessing/QXImageProtocol.h"

#include <QRectF>

#include <memory>

class QXLayer;

// Answers whether a preview layer magnifies with the nearest filter (the image view: while
// the image scale is above 1).
class QXPreviewLayerDelegate {
public:
    virtual ~QXPreviewLayerDelegate() = default;
    virtual bool previewLayerShoulApplyMagnificationFilterNearest(QXLayer& layer) = 0;
};

// A layer the processed preview is shown on: whole, or one tile at a time.
class QXPreviewLayerProtocol {
public:
    virtual ~QXPreviewLayerProtocol() = default;
    // The zero rectangle gives the whole image (nullptr empties the layer); any other is the
    // part of the image, in image pixels with the origin at the bottom left, that the image (a
    // tile of exactly that size) covers.
    virtual void updateWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect) = 0;
    // A whole image of the shown one's size that differs from it only within `changed` (image
    // pixels, origin at the bottom left): a layer may redo only that part. Shown whole here.
    virtual void updateWithChangedImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changed)
    {
        Q_UNUSED(changed);
        updateWithImage(image, {});
    }
    virtual void updateMagnificationFilter() = 0;
    virtual void setPreviewDelegate(QXPreviewLayerDelegate* delegate) { m_previewDelegate = delegate; }
    QXPreviewLayerDelegate* previewDelegate() const { return m_previewDelegate; }
    // The layer itself.
    virtual QXLayer& layer() = 0;

    // The rectangle of the layer to redraw for a tile of an image of `imageSize` pixels shown
    // in `bounds`: the tile moved by the bounds' origin when the sizes agree, else scaled by
    // bounds / image size.
    static QRectF dirtyRectForTile(const QRectF& tile, const QSizeF& imageSize, const QRectF& bounds);

private:
    QXPreviewLayerDelegate* m_previewDelegate = nullptr; // weak
};
