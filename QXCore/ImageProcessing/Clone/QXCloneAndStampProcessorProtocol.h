#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>

class QXHistoryManagerProtocol;
class QXIPImage;
class QXIPLayer;

// What the clone tool sees of its processor. Every call is made on the main thread;
// callbacks come back there, in the order the work was asked for. Points and regions are
// canvas pixels with the origin at the bottom left; relative points are fractions of the
// canvas; update rectangles are output pixels, the zero rectangle meaning the whole output.
class QXCloneAndStampProcessorProtocol {
public:
    // Result image, region, output size, update rectangle.
    using ResultCallback = std::function<void(std::shared_ptr<QXIPImage>, QRectF, QSizeF, QRectF)>;
    // Unedited image, region, output size.
    using OriginalCallback = std::function<void(std::shared_ptr<QXIPImage>, QRectF, QSizeF)>;
    // Preview image (the canvas fitted into 500 × 500), update rectangle in its pixels.
    using PreviewCallback = std::function<void(std::shared_ptr<QXIPImage>, QRectF)>;
    using LayerCompletion = std::function<void(std::shared_ptr<QXIPLayer>)>;

    virtual ~QXCloneAndStampProcessorProtocol() = default;

    // More than the clone and stamp points alone have been recorded.
    virtual bool enoughChangesForApply() const = 0;
    virtual QPointF clonePoint() const = 0;
    virtual void setClonePoint(const QPointF& point) = 0;
    virtual QPointF stampPoint() const = 0;
    virtual void setStampPoint(const QPointF& point) = 0;
    virtual QSizeF canvasSize() const = 0;
    virtual bool isEraseMode() const = 0;
    virtual void setEraseMode(bool eraseMode) = 0;
    virtual std::shared_ptr<QXHistoryManagerProtocol> historyManager() const = 0;
    virtual void setHistoryManager(std::shared_ptr<QXHistoryManagerProtocol> historyManager) = 0;
    virtual ResultCallback resultCallback() const = 0;
    virtual void setResultCallback(ResultCallback callback) = 0;
    virtual PreviewCallback previewCallback() const = 0;
    virtual void setPreviewCallback(PreviewCallback callback) = 0;
    virtual OriginalCallback originalCallback() const = 0;
    virtual void setOriginalCallback(OriginalCallback callback) = 0;
    virtual QRectF roi() const = 0;
    virtual void setRoi(const QRectF& roi) = 0;
    virtual QSizeF size() const = 0;
    virtual void setSize(const QSizeF& size) = 0;

    virtual void beginStroke() = 0;
    virtual void endStroke() = 0;
    // One stroke point; opacity and softness in percent.
    virtual void updateAtRelativePoint(const QPointF& relativePoint, double relativeBrushRadius, double opacity,
                                       double softness)
        = 0;
    // Shows the brush footprint at a point without painting.
    virtual void previewAtRelativePoint(const QPointF& relativePoint, double relativeBrushRadius, double opacity,
                                        double softness)
        = 0;
    virtual void cancelPreview() = 0;
    // Renders result, unedited image and preview for the current region and size.
    virtual void updateResult() = 0;
    // An image layer of the whole painted image, given to `completion` on the main thread.
    virtual void createResultingLayerWithCompletion(LayerCompletion completion) = 0;
};
