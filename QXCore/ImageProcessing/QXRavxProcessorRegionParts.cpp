// Parts of a region in one request: a moved view asks for the strips it uncovered at once, so
// that they are rendered one after another on the queue without a trip through the main
// thread between them, and without the whole-result extras (thumbnail, cache entries).
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <utility>

void QXRavxProcessor::processImageRectParts(const QRectF& rect, const QSizeF& fitSize, const QList<QRect>& parts,
                                            bool obtainOriginal, PartsCompletion completion)
{
    if (!isLoaded() || rect.isEmpty() || parts.isEmpty()) {
        if (completion)
            completion({}, {}, std::nullopt);
        return;
    }
    QXIPProcessParams p = QXIPProcessParams::defaultParams();
    p.rect = rect;
    p.fitSize = fitSize;
    p.colorspace = QXImageColorSpaceUnspecified;
    p.depth = 16;
    p.applyCrop = true;
    p.clampResult = true;
    std::vector<ravx::_Rect<int>> rects;
    for (const QRect& r : parts)
        rects.push_back({ r.x(), r.y(), r.width(), r.height() });
    const std::optional<QString> stateHash
        = m_lowResMode ? std::nullopt : std::optional<QString>(stateHashWithCropInfo(p.applyCrop));
    const bool quickPreview = m_quickPreviewMode, lowRes = m_lowResMode;
    auto holder = std::make_shared<const QXIPProcessOperation*>(nullptr);
    // Let go once called: what the completion holds (the caller's pictures) is free again
    // while the finished operation may still be about.
    auto answer = std::make_shared<PartsCompletion>(std::move(completion));
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    auto operation = std::make_shared<QXIPProcessOperation>([weak, p, rects = std::move(rects), obtainOriginal,
                                                                stateHash, quickPreview, lowRes, holder,
                                                                answer](QXOperation& op) {
        const auto self = weak.lock();
        if (!self || op.isCancelled())
            return;
        auto& operation = static_cast<QXIPProcessOperation&>(op);
        self->increaseProcessingCounterOnMain();
        QList<QImage> pictures, originals;
        ravx::ImageProcessorSettings settings = engineSettings(p, self->engineRoi(p), lowRes, false, quickPreview);
        settings.interruption = operation.processingInterrupted();
        const auto rendered = settings.roi.isEmpty() ? std::vector<std::shared_ptr<ravx::RGBImageData>> {}
                                                     : self->m_cppProcessor->renderParts(settings, rects);
        // The pictures are made here, off the main thread, which only lays them in place.
        for (const auto& part : rendered)
            pictures.append(QXIPImage::imageWithImageData(part, resultColorSpace(p, *part), quint64(p.depth), p.clampResult)->image());
        const auto first = std::dynamic_pointer_cast<ravx::ImageLayer>(self->m_cppProcessor->layerAtIndex(0));
        if (obtainOriginal && first && !rendered.empty())
            for (const auto& r : rects)
                if (const auto own = first->getWorkingImage(r))
                    originals.append(QXIPImage::imageWithImageData(own, displayColorSpace(*own), 16, true)->image());
        const bool interrupted = operation.isInterrupted();
        // A request whose answer was called off answers nothing, as any other.
        const bool silenced = operation.cancelCompletion;
        const QXIPProcessOperation* finished = *holder;
        qxdispatch::asyncMain([weak, finished, interrupted, silenced, pictures = std::move(pictures),
                                  originals = std::move(originals), stateHash, answer]() mutable {
            const auto self = weak.lock();
            if (!self)
                return;
            self->clearSlotIfHolds(Slot::Rect, finished);
            const PartsCompletion completion = std::exchange(*answer, nullptr);
            if (completion && !silenced) {
                if (interrupted)
                    completion({}, {}, std::nullopt);
                else
                    completion(std::move(pictures), std::move(originals), stateHash);
            }
            self->decreaseProcessingCounter();
        });
    });
    *holder = operation.get();
    if (m_workInBackground)
        operation->queuePriority = -1;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_liveOperations, [](const auto& w) { return w.expired(); });
        m_liveOperations.push_back(operation);
    }
    cancelSlot(Slot::Rect);
    storeSlot(Slot::Rect, operation);
    m_imageProcessingQueue->addOperation(operation);
}
