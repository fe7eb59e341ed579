/*
 * Keeps three things in step: the layer's mask object, the mask in the engine layer and the
 * pictures made from it. Flags such as m_hasMask change at once on the caller's thread, the engine
 * follows in blocks sent to the parent processing queue, and announcements go on from there to the
 * main thread. Blocks that change the engine hold the layer weakly and skip its part once it has
 * gone. Blocks that only fetch an answer are waited for, so they may use `this` and write into the
 * caller's locals. Since m_hasMask can run ahead of the engine, getMask and isMaskEmpty check the
 * flag first and the engine's mask after it.
 */
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXOperation.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/ComputeUnits/MaskComputeUnit.h"
#include "QXCore/ImageProcessing/Masks/QXDodgeBurnDispatchGroup.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMaskParent.h"
#include "QXCore/ImageProcessing/QXLayerHostProtocol.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QImage>

#include <algorithm>
#include <cmath>

// The mask operations of a layer: its mask object, enabling, creating, applying and reading
// the engine mask, emptiness, previews for a canvas region and pictures fitted to a size, and
// baking stroke logs into saved rasters.

namespace {

// The layer as its mask sees it. Held by the layer; holds the layer weakly.
class LayerMaskParent : public QXLayerMaskParent {
public:
    explicit LayerMaskParent(std::weak_ptr<QXIPLayer> layer)
        : m_layer(std::move(layer))
    { }

    // Each method here locks the layer just for its own call. Once the layer has gone, notices are
    // dropped and questions get a null, empty or zero answer.
    void childWillChangeState(const void* child, const QVariantMap& info) override
    {
        if (const auto layer = m_layer.lock())
            layer->childWillChangeState(child, info);
    }
    void childDidChangeState(const void* child, const QVariantMap& info) override
    {
        if (const auto layer = m_layer.lock())
            layer->childDidChangeState(child, info);
    }
    QXOperationQueue* parentProcessingQueue() const override
    {
        const auto layer = m_layer.lock();
        return layer ? layer->parentProcessingQueue() : nullptr;
    }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override
    {
        const auto layer = m_layer.lock();
        return layer ? layer->historyManager() : nullptr;
    }
    std::optional<QString> fullName() const override
    {
        const auto layer = m_layer.lock();
        return layer ? layer->fullName() : std::nullopt;
    }
    void childInvalidated(const void* child) override
    {
        if (const auto layer = m_layer.lock())
            layer->childInvalidated(child);
    }
    QString name() const override
    {
        const auto layer = m_layer.lock();
        return layer ? layer->name() : QString();
    }
    std::shared_ptr<ravx::BaseLayer> cppLayer() const override
    {
        const auto layer = m_layer.lock();
        return layer ? layer->cppLayer() : nullptr;
    }
    std::shared_ptr<ravx::ImageProcessor> processor() const override
    {
        const auto layer = m_layer.lock();
        return layer ? layer->processor() : nullptr;
    }
    ravx::_Size<int> canvasSize() const override
    {
        const auto layer = m_layer.lock();
        if (!layer)
            return ravx::SizeZero;
        // The host's canvas size wins over the engine's. It is fractional and is rounded to the
        // nearest whole pixel: 1023.5 × 767.4 gives 1024 × 767.
        if (QXLayerHostProtocol* processor = layer->currentProcessor()) {
            const QSizeF size = processor->canvasSize();
            return { int(std::lround(size.width())), int(std::lround(size.height())) };
        }
        const auto engine = layer->processor();
        return engine ? engine->canvasSize() : ravx::SizeZero;
    }
    // The pointer only tells who sent a notification. The lock ends with this statement, so it
    // keeps nothing alive.
    const void* notificationSender() const override { return m_layer.lock().get(); }

private:
    // The layer owns this object through m_maskParent, so a strong pointer back would keep both
    // alive for ever.
    std::weak_ptr<QXIPLayer> m_layer;
};

// On the main thread the work is finished before the caller goes on; from any other thread it is
// queued and the caller doesn't wait for it.
void toMain(std::function<void()> work)
{
    if (qxdispatch::isMainThread())
        work();
    else
        qxdispatch::asyncMain(std::move(work));
}

// Hands on a copy, not the const raster shared with the engine. A null raster is passed on as null
// along with the size, which is how a layer without a mask gets its filled image.
std::shared_ptr<QXIPImage> maskImageOf(
    const std::shared_ptr<const ravx::MaskImage>& raster, const QSizeF& size)
{
    return QXIPImage::imageWithMaskData(raster ? raster->copy() : nullptr, size);
}

// Side of the square box that the whole mask's preview is fitted into, keeping proportions: a 2000
// × 1000 canvas gives a raster of 500 × 250.
constexpr double kFittedPreviewSide = 500.0;

} // namespace

// Makes the mask object on first use and gives the same one afterwards. A shared pointer must
// already own the layer: before that weak_from_this is empty, and the mask's parent would stay
// without a layer for good.
std::shared_ptr<QXLayerMask> QXIPLayer::mask()
{
    // The processing queue and the main thread can each be first to ask.
    const std::lock_guard lock(m_maskMutex);
    if (!m_mask) {
        m_maskParent = std::make_shared<LayerMaskParent>(weak_from_this());
        m_mask = QXLayerMask::create(m_maskParent);
    }
    return m_mask;
}

// Never makes a mask object, so code that only wants to know whether there is one doesn't create
// it by asking.
std::shared_ptr<QXLayerMask> QXIPLayer::existingMask() const
{
    const std::lock_guard lock(m_maskMutex);
    return m_mask;
}

bool QXIPLayer::isMaskChild(const void* child) const
{
    // The null test matters: without a mask object the right side is null too, and a null child
    // would pass as the mask.
    return child && child == existingMask().get();
}

void QXIPLayer::deleteMaskForReset()
{
    const auto layerMask = mask();
    layerMask->clearMaskWithNextDelete(true);
    // With no mask given, applyMask takes its removal path: m_hasMask turns false at once, while
    // the engine's mask is dropped in a block that isn't waited for.
    applyMask(nullptr, nullptr);
    layerMask->updateMaskDeleted(true);
}

void QXIPLayer::setMaskEnabled(bool enabled)
{
    // An unchanged value stops here, so it leaves no history entry and sends no notification.
    if (enabled == m_maskEnabled)
        return;
    // Registered before m_maskEnabled changes, while the layer still holds the old value.
    registerHistory((enabled ? kQXMaskEnabledActionFormat : kQXMaskDisabledActionFormat).arg(name()));
    setState(nullptr);
    m_maskEnabled = enabled;
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak, enabled] {
            const auto layer = weak.lock();
            if (!layer)
                return;
            // The block carries its own copy of the value, so a later toggle on the caller's
            // thread can't change what this one writes.
            layer->cppLayer()->setUseMask(enabled);
            toMain(whileAlive(weak, [](const auto& self) {
                if (const auto parent = self->parent())
                    parent->childDidChangeState(self.get(), {});
                QXNotificationCenter::defaultCenter().post(
                    kQXLayerMaskDidChangeEnabledStateNotification, self.get());
            }));
        },
        false);
}

void QXIPLayer::createMaskAndFillWith(double value, bool sync)
{
    m_hasMask = true;
    // The mask's object is made here, before the queue's work and the announcement on the main
    // thread could each make one at once.
    (void)mask();
    // Snapshots taken before (the layer's and its parents') would restore it without the
    // mask it now has.
    resetStateAscending();
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak, value] {
            const auto layer = weak.lock();
            if (!layer || !layer->processor())
                return;
            // The canvas size is read when the block runs, not when the mask was asked for.
            // Without a processor there is no canvas to measure by, and the block has ended above
            // with nothing made or announced.
            layer->cppLayer()->createMaskWithSize(layer->processor()->canvasSize(), float(value));
            // Announced as every mask change is, once the engine holds the new mask.
            toMain(whileAlive(weak, [](const auto& self) {
                self->climb({ { kQXLayerMaskDidChangeNotification, true } });
                QXNotificationCenter::defaultCenter().post(kQXLayerMaskDidChangeNotification, self->mask().get());
            }));
        },
        sync);
}

// Replaces the engine's mask, or removes it when plainMask is null or has no buffer. The result
// only tells whether the input was accepted: true doesn't mean that the engine has changed yet.
// The callback marks that point, on the main thread, and runs even if the layer has gone by then;
// a refused buffer gives false and no callback.
bool QXIPLayer::applyMask(const std::shared_ptr<QXIPMask>& plainMask, const std::function<void()>& callback)
{
    // A buffer must hold exactly its width × height values; anything else is refused before
    // the mask changes at all.
    if (plainMask && plainMask->buffer()
        && (!plainMask->hasCompleteBuffer() || plainMask->width() <= 0 || plainMask->height() <= 0))
        return false;
    const auto layerMask = mask();
    // An open stroke is closed first, since it belongs to the mask about to be replaced.
    layerMask->finishDrawing();
    resetHistoryForMask();
    m_hasMask = plainMask && plainMask->buffer();

    std::shared_ptr<ravx::MaskImage> raster;
    if (m_hasMask) {
        const ravx::_Size<int> size { int(plainMask->width()), int(plainMask->height()) };
        raster = std::make_shared<ravx::MaskImage>(plainMask->buffer()->data(), size);
    }
    const auto group = QXDodgeBurnDispatchGroup::shared().group();
    // Paired with the leave after the callback, so whoever waits on the group also waits for the
    // saving and the callback. Both weak checks wrap only the layer's part, which keeps the pair
    // balanced when the layer has gone.
    group->enter();
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak, raster, callback, group] {
            if (const auto layer = weak.lock()) {
                const auto engine = layer->processor();
                std::shared_ptr<ravx::MaskImage> installed = raster;
                // A buffer of another size is resampled to the canvas the engine mask covers.
                if (installed && engine && !engine->canvasSize().isEmpty()
                    && installed->size() != engine->canvasSize()) {
                    ravx::MaskComputeUnit unit(installed);
                    ravx::ImageTransformSettings settings;
                    // The region is the whole buffer and the output is the whole canvas. A 512 ×
                    // 256 buffer for a 2048 × 1024 canvas sets the region to 0, 0, 512, 256 and
                    // the output to 2048 × 1024.
                    settings.canvasSize = installed->size();
                    settings.roi = { 0.0f, 0.0f, float(installed->width()), float(installed->height()) };
                    settings.outputSize = engine->canvasSize();
                    unit.setTransform(settings);
                    installed = unit.workingImage();
                }
                if (installed)
                    layer->cppLayer()->setMask(installed);
                else
                    layer->cppLayer()->removeMask();
            }
            // Sent from the end of the block, so the mask is saved and announced only after the
            // engine has changed.
            toMain([weak, callback, group] {
                if (const auto layer = weak.lock()) {
                    layer->mask()->saveMask();
                    // The flag is read now, not captured with the request, so a mask change made
                    // in the meantime decides the branch.
                    if (layer->m_hasMask) {
                        layer->mask()->updateMask();
                    } else {
                        layer->climb({ { kQXLayerMaskDidChangeNotification, true } });
                        QXNotificationCenter::defaultCenter().postOnMainThread(
                            kQXLayerMaskDidChangeNotification, layer->mask().get());
                    }
                }
                if (callback)
                    callback();
                group->leave();
            });
        },
        false);
    return true;
}

std::shared_ptr<QXIPMask> QXIPLayer::getMask()
{
    if (!m_hasMask)
        return nullptr;
    std::shared_ptr<QXIPMask> answer;
    performOnParentProcessingQueueBlock(
        [this, &answer] {
            const auto raster = m_cppLayer->mask();
            // m_hasMask can be true with no engine mask behind it, for instance after
            // createMaskAndFillWith on a layer without a processor. The answer is then a 0 × 0
            // mask without a buffer, unlike the null a layer without a mask gets.
            if (!raster) {
                answer = std::make_shared<QXIPMask>(QSizeF(0, 0), std::nullopt);
                return;
            }
            // The values are copied on the queue, so later strokes in the engine don't change the
            // answer the caller holds.
            answer = std::make_shared<QXIPMask>(QSizeF(raster->width(), raster->height()),
                std::vector<float>(raster->data(), raster->data() + raster->pixelCount()));
        },
        true);
    return answer;
}

bool QXIPLayer::isMaskEmpty()
{
    if (!m_hasMask)
        return true;
    // Stays true when the engine has no mask store or one without a size, so a mask that is
    // flagged but not yet made counts as empty.
    bool empty = true;
    performOnParentProcessingQueueBlock(
        [this, &empty] {
            // The engine keeps the answer until the mask changes, and judges a gradient being
            // dragged without drawing it in full.
            ravx::LayerMask* store = m_cppLayer->maskStore();
            if (!store || store->size().isEmpty())
                return;
            empty = store->isEmpty();
        },
        true);
    return empty;
}

void QXIPLayer::markMaskDidChange()
{
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak] {
            if (const auto layer = weak.lock()) {
                layer->cppLayer()->setNeedReblend(true);
                layer->cppLayer()->setUseMask(true);
                // Goes with the reblend mark above: without it the reblend could use results
                // cached from the old mask.
                layer->cppLayer()->resetMaskCache();
            }
        },
        false);
}

// The notification's content isn't looked at, so the subscription itself has to pick out this
// layer's mask.
void QXIPLayer::layerMaskDidChange(const QXNotification&)
{
    markMaskDidChange();
}

void QXIPLayer::resetHistoryForMask()
{
    // The layer's state and the mask's are dropped together, since either one left behind would
    // describe the mask before the change.
    setState(nullptr);
    mask()->resetState();
}

bool QXIPLayer::migrateBrushStackToMask()
{
    bool migrated = false;
    // Asks through existingMask, so walking the tree makes no mask objects. Layers without a mask
    // or without strokes are left alone.
    if (const auto made = existingMask(); m_hasMask && made && !made->brushStack().isEmpty()) {
        // The stroke being drawn is finished before saving, so that it is part of the saved
        // raster.
        made->finishDrawing();
        made->saveMaskForceWithIgnoreHistoryMaskName();
        resetStateAscending();
        migrated = true;
    }
    // The call stands on the left of || on purpose. Written the other way round, a migrated that
    // is already true would cut the expression short, and the remaining sublayers would keep their
    // brush stacks.
    for (const auto& sublayer : m_subLayers)
        migrated = sublayer->migrateBrushStackToMask() || migrated;
    return migrated;
}

ravx::ImageTransformSettings QXIPLayer::transformSettinsForFitSize(
    const QSizeF& fitSize, const std::shared_ptr<ravx::ImageProcessor>& processor)
{
    QXOperationQueue* queue = parentProcessingQueue();
    if (queue && !queue->isCurrent()) {
        QXLOG(QStringLiteral("Warning: %1 should be called only on parent processing queue.")
                  .arg(QStringLiteral("transformSettinsForFitSize")));
        ravx::ImageTransformSettings answer;
        // Calls itself on the queue and waits. There isCurrent is true, so the second call goes
        // straight past this branch and the recursion is one level deep.
        queue->addOperationAndWait([&] { answer = transformSettinsForFitSize(fitSize, processor); });
        return answer;
    }
    if (!processor)
        return {};
    // Starts from the layer's own settings and overwrites the region, output size, transform mode
    // and crop. Whatever else they hold is kept.
    ravx::ImageTransformSettings settings = m_cppLayer->transformSettings();
    const ravx::CropDescription& crop = processor->getCropDescription();
    // A layer not rendered yet has no canvas in its settings: the processor's is the one.
    if (settings.canvasSize.isEmpty())
        settings.canvasSize = processor->canvasSize();
    const ravx::_Size<int> reference
        = crop != ravx::CropDescriptionNone ? crop.rect.size() : settings.canvasSize;
    // Also guards the divisions below against a zero width or height.
    if (reference.isEmpty())
        return {};
    const float w = float(reference.width), h = float(reference.height);
    // The smaller ratio wins, so the whole reference fits: 4000 × 3000 into 1000 × 600 has ratios
    // 0.25 and 0.2, and 0.2 gives 800 × 600.
    const float s = std::min(float(fitSize.width()) / w, float(fitSize.height()) / h);
    settings.roi = { 0.0f, 0.0f, w, h };
    // No side falls below one pixel: a 4000 × 2 strip scaled by 0.1 gives 400 × 1, not 400 × 0. A
    // value that isn't finite gives 1 too.
    const auto side = [](float v) { return std::isfinite(v) ? std::max(1, int(std::lround(v))) : 1; };
    settings.outputSize = { side(s * w), side(s * h) };
    settings.transformMode = 0;
    settings.crop = crop;
    return settings;
}

// Off the queue the settings and the drawing are two separate waits, and other work may run
// between them. getMaskImageWithBackgroundColor avoids this by calling from inside a single block.
std::shared_ptr<const ravx::MaskImage> QXIPLayer::maskPreviewFittedToSize(
    const QSizeF& size, const std::shared_ptr<ravx::ImageProcessor>& processor)
{
    const ravx::ImageTransformSettings settings = transformSettinsForFitSize(size, processor);
    std::shared_ptr<const ravx::MaskImage> preview;
    performOnParentProcessingQueueBlock(
        [&] { preview = m_cppLayer->maskPreviewForTransform(settings); }, true);
    return preview;
}

// Works out the size a fitted preview would have without drawing one.
QSizeF QXIPLayer::maskFittedSize(const QSizeF& size)
{
    const ravx::_Size<int> out = transformSettinsForFitSize(size, m_processor).outputSize;
    return QSizeF(out.width, out.height);
}

void QXIPLayer::getMaskFittedToSize(const QSizeF& size, std::function<void(QSizeF)> completion)
{
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak, size, completion] {
            const auto layer = weak.lock();
            // Runs inside the block, with no hop to the main thread. If the layer has gone, the
            // completion isn't called at all.
            if (layer && completion)
                completion(layer->maskFittedSize(size));
        },
        false);
}

std::shared_ptr<QXIPImage> QXIPLayer::getMaskImageWithBackgroundColor(
    const QColor& background, const QColor& foreground, const QSizeF& size)
{
    if (size.width() == 0 || size.height() == 0)
        return nullptr;
    std::shared_ptr<const ravx::MaskImage> raster;
    performOnParentProcessingQueueBlock(
        [&] {
            // Without a processor the raster stays null, and the method answers null below.
            if (m_processor)
                raster = maskPreviewFittedToSize(size, m_processor);
        },
        true);
    if (!raster || raster->isEmpty())
        return nullptr;
    QImage picture(raster->width(), raster->height(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return nullptr;
    // The foreground where the mask is, over the background: fg·a + bg·(1 − a), alpha included.
    const QColor bg = background.toRgb(), fg = foreground.toRgb();
    const float bgc[4] = { float(bg.redF()), float(bg.greenF()), float(bg.blueF()), float(bg.alphaF()) };
    const float fgc[4] = { float(fg.redF()), float(fg.greenF()), float(fg.blueF()), float(fg.alphaF()) };
    for (int y = 0; y < raster->height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < raster->width(); ++x) {
            // The mask's 8-bit alpha, as the bitmap of it would hold it.
            const float a = float(int(std::clamp(raster->at(x, y) * 255.0f, 0.0f, 255.0f))) / 255.0f;
            // fa is the foreground's share and ba what still shows of the background. With a at
            // 0.4, opaque red over opaque white gives fa 0.4 and ba 0.6: red 255, green and blue
            // 153, alpha 255.
            const float fa = fgc[3] * a, ba = bgc[3] * (1.0f - fa);
            const auto channel
                = [&](int i) { return int(std::lround((fgc[i] * fa + bgc[i] * ba) * 255.0f)); };
            // The channels already carry their alpha through fa and ba, as the premultiplied
            // format of the picture requires, so they must not be multiplied by it again.
            line[x] = qRgba(channel(0), channel(1), channel(2), int(std::lround((fa + ba) * 255.0f)));
        }
    }
    return std::make_shared<QXIPImage>(picture);
}

// Gives two pictures: the mask within roi, and the whole mask fitted into the preview box. A new
// request cancels the one before it. Cancelling is only noticed at the checks between the steps,
// so work already under way ends at the next check and answers with two nulls.
void QXIPLayer::obtainMaskPreviewAtRoi(
    const QRectF& roi, const QSizeF& size, MaskPreviewCompletion completion, bool returnFilledIfMaskAbsent)
{
    (void)returnFilledIfMaskAbsent; // both answers are the same: a layer without mask gives filled images
    if (m_obtainMaskPreviewOperation)
        m_obtainMaskPreviewOperation->cancel();
    const bool hadMask = m_hasMask;
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    // Unlike toMain this always queues, so the completion never runs inside the call that asked
    // for it, even on the main thread.
    const auto answer
        = [completion, roi, size](std::shared_ptr<QXIPImage> maskImage, std::shared_ptr<QXIPImage> preview) {
              if (completion)
                  qxdispatch::asyncMain([=] { completion(maskImage, preview, roi, size); });
          };
    auto work = [weak, roi, size, hadMask, answer](const std::function<bool()>& cancelled) {
        const auto layer = weak.lock();
        const auto engine = layer ? layer->processor() : nullptr;
        if (!engine || cancelled())
            return answer(nullptr, nullptr);
        const auto cppLayer = layer->cppLayer();
        // The working mask is moved to the wanted region before workingMask is read below, as that
        // read takes no region of its own.
        layer->mask()->moveWorkingMaskToRoi(roi, size);
        if (cancelled())
            return answer(nullptr, nullptr);

        // The layer must have had a mask when asked and the engine must have one now. A mask made
        // or removed in between gives null, and both pictures then come out filled.
        const auto working = cppLayer->hasMask() && hadMask ? cppLayer->workingMask() : nullptr;
        cppLayer->getWorkingMaskUpdateRect();
        if (cancelled())
            return answer(nullptr, nullptr);
        const auto fitted = working
            ? layer->maskPreviewFittedToSize(QSizeF(kFittedPreviewSide, kFittedPreviewSide), engine)
            : nullptr;
        if (cancelled())
            return answer(nullptr, nullptr);
        const auto maskImage = maskImageOf(working, size);
        cppLayer->getMaskPreviewUpdateRect();
        if (cancelled())
            return answer(nullptr, nullptr);
        answer(maskImage, maskImageOf(fitted, QSizeF(kFittedPreviewSide, kFittedPreviewSide)));
    };
    QXOperationQueue* queue = parentProcessingQueue();
    if (!queue) {
        // Without a queue there is no operation to cancel, so the work runs to its end on the
        // calling thread; only the completion still comes through the main queue.
        work([] { return false; });
        return;
    }
    // The operation hands itself to the work, which polls its cancel flag through a reference used
    // only while it runs. The kept handle is what the next request cancels.
    m_obtainMaskPreviewOperation = queue->addOperation(
        [work](QXOperation& operation) { work([&operation] { return operation.isCancelled(); }); });
}
