#pragma once

#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QInputEvent;
class QXImageView;

// What the image view asks of and reports to its controller. Every method has a default, so a
// controller overrides only what it answers; the three the view treats as optional say "not
// implemented" by their default (an empty answer).
class QXImageViewDelegate {
public:
    virtual ~QXImageViewDelegate() = default;

    // The visible region changed (rectangle in image pixels, scale in device pixels per pixel).
    virtual void imageViewDidUpdateRegion(QXImageView&, const QRectF& /*region*/, double /*scale*/) { }
    virtual void imageViewDidReceiveRightClick(QXImageView&, QInputEvent*, bool /*insidePreview*/) { }
    virtual void imageViewDidDrawAtRelatedPoint(QXImageView&, const QPointF&, double /*pressure*/,
                                                bool /*pressureSensitiveStroke*/) { }
    virtual void imageViewDidBeginDrawing(QXImageView&) { }
    virtual void imageViewDidEndDrawing(QXImageView&) { }
    virtual bool imageViewDidModifyCropDescription(QXImageView&, const QXTCropDescription&) { return true; }
    virtual void imageViewDidPipetClickAtPoint(QXImageView&, const QPointF&) { }
    virtual void imageViewDidVignetteClick(QXImageView&, const QPointF& /*postCropOffset*/,
                                           const QPointF& /*preCropOffset*/) { }
    virtual void imageViewDidChangePipetMode(QXImageView&, bool /*showLens*/) { }
    virtual void imageViewDidEndAnimation(QXImageView&) { }
    virtual void imageViewWillChangeZoom(QXImageView&) { }
    // Contents for an image layer drawn through the view (rect in image pixels, size in pixels).
    virtual std::shared_ptr<QXImageProtocol> imageViewTileForRect(QXImageView&, const QRectF&, const QSizeF&,
                                                                  bool /*originalSource*/)
    {
        return nullptr;
    }
    virtual std::shared_ptr<QXImageProtocol> originalPreviewImageForImageView(QXImageView&) { return nullptr; }
    virtual QCursor cursorForDrawingInImageView(QXImageView&) { return Qt::ArrowCursor; }
    virtual QCursor cursorForIdleModeInImageView(QXImageView&) { return Qt::ArrowCursor; }
    virtual double brushRadiusForDrawingInImageView(QXImageView&) { return 0; }
    virtual bool isImageViewActionRectEqualToImage(QXImageView&) { return false; }
    virtual void imageViewDidChangeImageScale(QXImageView&, double) { }
    virtual bool isDrawingOnImageView(QXImageView&) { return false; }
    // The app mode whose rules decide whether scroll and magnify events zoom.
    virtual quint64 imageViewCurrentMode(QXImageView&) { return 0; }
    virtual bool isImageViewPassMouseEvent(QXImageView&) { return false; }
    virtual void imageViewDidEventDoubleClick(QXImageView&, QInputEvent*) { }
    virtual void imageViewDidEventSpaceBar(QXImageView&, QInputEvent*) { }
    virtual void imageViewDidScrollWheelUp(QXImageView&, bool /*up*/) { }
    virtual bool imageViewShouldNavigateWithSpaceBar(QXImageView&) { return true; }
    // Empty when not implemented: the view then smart-zooms in modes 0 and 2.
    virtual std::optional<bool> imageViewShouldSmartZoomOnClick(QXImageView&) { return std::nullopt; }
};
