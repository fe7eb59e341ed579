/*
 * Supplies a thumbnail's picture, either from the image cache or by putting the preset's layers on
 * a copy's active layer and rendering it small. Both kinds of operation call complete() on their
 * early exits too, so that the queue can move on to the delivery behind them. The render size
 * comes from the crop or the canvas, and the shared base is prepared before the render and
 * reported after it.
 */
#include "Classes/Presets/Cache/QXPresetImageCache.h"
#include "Classes/Presets/Cache/QXThumbnailBase.h"
#include "Classes/Presets/Panel/QXThumbnailCacheFetchOperation.h"
#include "Classes/Presets/Panel/QXThumbnailGeneratingOperation.h"

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXIPProcessParams.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <algorithm>

void QXThumbnailCacheFetchOperation::main()
{
    if (!isCancelled())
        setImage(m_imageCache.imageForKey(m_key));
    complete();
}

QSizeF QXThumbnailGeneratingOperation::renderBounds(QXRavxProcessor& processor)
{
    if (const auto crop = processor.cropDescription(); crop && !crop->isIdentity())
        return crop->cropRect().size();
    return processor.canvasSize();
}

// Scales the bounds so that their shorter side is half the longer side of `fitSize`. Bounds of
// 6000 by 4000 with a fit of 200 by 120 give a target of 100, a scale of 40 and a render of 150 by
// 100. Empty bounds or fit give 0 by 0.
QSizeF QXThumbnailGeneratingOperation::renderSizeForBounds(QSizeF bounds, QSizeF fitSize)
{
    const double target = 0.5 * std::max(fitSize.width(), fitSize.height());
    const double shorter = std::min(bounds.width(), bounds.height());
    if (shorter <= 0 || target <= 0)
        return { 0, 0 };
    const double scale = shorter / target;
    return { bounds.width() / scale, bounds.height() / scale };
}

void QXThumbnailGeneratingOperation::main()
{
    const auto processor = m_processor.get();
    const auto active = processor && !processor->isInvalid() ? processor->activeIPLayer() : nullptr;
    if (!active || isCancelled()) {
        complete();
        return;
    }
    // Replaces the layers that the previous thumbnail left on this copy.
    active->setLayers(*m_layers.get());
    const QSizeF bounds = renderBounds(*processor);
    QXIPProcessParams params = QXIPProcessParams::defaultParams();
    params.rect = QRectF(QPointF(0, 0), bounds);
    params.fitSize = renderSizeForBounds(bounds, m_fitSize);
    params.colorspace = QXImageColorSpaceSRGB;
    params.applyCrop = true;
    params.isAsync = false;
    // Answered on the processor's queue: this queue's thread waits for it, and the main thread,
    // busy with the canvas and the cells, would delay every thumbnail.
    params.runCallbackInBackground = true;
    params.clampResult = true;
    const std::weak_ptr<QXAsyncOperation> weak = weak_from_this();
    const QXMainThreadReference<QXIPLayer> layer(active);
    const bool makesBase = m_base && m_base->prepare(*processor, params);
    processor->processImageWithParams(params, [weak, layer](std::shared_ptr<QXIPImage> preview, auto&&...) {
        const auto self = std::static_pointer_cast<QXThumbnailGeneratingOperation>(weak.lock());
        if (!self || self->isCancelled())
            return;
        if (preview)
            self->setImage(preview->image());
        layer.get()->resetState();
        self->complete();
    });
    // Reported only by the render whose prepare() returned true.
    if (makesBase)
        m_base->made(processor.get(), params);
    // A render the processor dropped (cancelled, or a newer request in its slot) never
    // answers; a cancelled one answers nothing. Either way the operation ends here.
    complete();
}
