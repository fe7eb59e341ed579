/*
 * Turns a refresh request into a set of processor copies, and each layer stack into a finished
 * thumbnail. A refresh runs from the timer through refreshThumbnails() to one adoptCopy() per
 * copy, and the last copy to land makes rendering possible. A thumbnail is two operations on one
 * queue: a source that fetches or renders, then a delivery that stores, orients and posts the
 * picture to the main thread. The refresh number and the shared alive flag let callbacks that come
 * late see that their refresh or the manager is gone.
 */
#include "Classes/Presets/Panel/QXThumbnailManager.h"

#include "Classes/Presets/Cache/QXPresetImageCache.h"
#include "Classes/Presets/Cache/QXThumbnailBase.h"
#include "Classes/Presets/Panel/QXThumbnailCacheFetchOperation.h"
#include "Classes/Presets/Panel/QXThumbnailGeneratingOperation.h"
#include "Frameworks/QXServices/UI/Helpers/CGRectFit.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "ravx/core/ThreadPool.h"

#include <QTimer>

#include <algorithm>
#include <deque>
#include <thread>

namespace {

// A dropped queue may still run a render that waits for the main thread: it is let go on a
// thread of its own, never on the main thread, which would wait for it.
void dropQueue(std::shared_ptr<QXOperationQueue> queue)
{
    if (!queue)
        return;
    // Suspended first so that no further operation starts while the rest are being cancelled, then
    // resumed so that the queue can drain.
    queue->setSuspended(true);
    queue->cancelAllOperations();
    queue->setSuspended(false);
    // The lambda takes over the caller's reference. If it is the last one, the queue is destroyed
    // on the detached thread.
    std::thread([queue = std::move(queue)]() mutable { queue.reset(); }).detach();
}

} // namespace

// The cache is not owned and has to outlive the manager. With a null `imageCache` the shared one
// is used, and the destructor clears that one too.
QXThumbnailManager::QXThumbnailManager(QXThumbnailManagerDelegate* delegate, QXPresetImageCache* imageCache)
    : m_delegate(delegate)
    , m_imageCache(imageCache ? imageCache : &QXPresetImageCache::shared())
    , m_fileQueue(std::make_shared<QXOperationQueue>(kFileQueueName))
{
}

// The flag falls before anything else, so deliveries, posted completions and file writes that
// check it from then on return without acting.
QXThumbnailManager::~QXThumbnailManager()
{
    *m_alive = false;
    cancelThumbnails();
    reset();
    // A write under way reads the cache: it ends before the cache may go.
    m_fileQueue->cancelAllOperations();
    m_fileQueue->waitUntilAllOperationsAreFinished();
    m_imageCache->clear();
}

const QStringList& QXThumbnailManager::restrictedEffectIDs()
{
    static const QStringList ids { QXImageEffectID::denoise(), QXImageEffectID::denoiseLaplacian(),
                                   QXImageEffectID::sharpen(), QXImageEffectID::details() };
    return ids;
}

void QXThumbnailManager::restrictEffectsIn(const std::shared_ptr<QXIPLayer>& layer)
{
    // An explicit queue gives the breadth-first order; a null layer leaves it empty and nothing
    // happens.
    std::deque<std::shared_ptr<QXIPLayer>> pending;
    if (layer)
        pending.push_back(layer);
    while (!pending.empty()) {
        const auto current = pending.front();
        pending.pop_front();
        bool removed = false;
        for (const auto& effect : current->effects())
            if (restrictedEffectIDs().contains(effect->idForPreset())) {
                current->removeEffect(effect);
                removed = true;
            }
        // A cached state would still name the removed effects.
        if (removed)
            current->resetStateAscending();
        for (const auto& sublayer : current->visibleLayers())
            pending.push_back(sublayer);
    }
}

// ---- scheduling

void QXThumbnailManager::updateThumbnails(bool clearCache)
{
    // reset() drops the renderers as well, so thumbnails asked for before the next refresh has
    // landed get a null operation.
    if (clearCache) {
        cancelThumbnails();
        reset();
        m_imageCache->clear();
    }
    // When the delegate answers no, nothing new is scheduled, and isAboutToUpdate() turns false
    // even if a timer is still running. Without a delegate a refresh is scheduled each time.
    if (m_delegate && !m_delegate->thumbnailManagerShouldDiscardPreviousUpdate(*this)) {
        // A timer still pending fires as scheduled; it is only no longer held.
        m_refreshThumbnailsTimer = nullptr;
        return;
    }
    // Parented to the manager, so a timer that is no longer held is still destroyed with it.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        refreshThumbnailsTimerFunction();
        timer->deleteLater();
    });
    timer->start(kRefreshDelayMs);
    // An earlier timer keeps running: each request but the last held one refreshes again.
    m_refreshThumbnailsTimer = timer;
}

void QXThumbnailManager::cancelThumbnails()
{
    if (m_refreshThumbnailsTimer) {
        m_refreshThumbnailsTimer->stop();
        // Deleted later rather than at once, because this can run inside the timer's own timeout
        // signal, through refreshThumbnailsTimerFunction().
        m_refreshThumbnailsTimer->deleteLater();
    }
    m_refreshThumbnailsTimer = nullptr;
}

void QXThumbnailManager::refreshThumbnailsTimerFunction()
{
    // The delegate hears this before refreshThumbnails() asks it for leave, so the announcement
    // may be followed by no update.
    if (m_delegate)
        m_delegate->thumbnailManagerWillBeginUpdate(*this);
    refreshThumbnails();
    // Stops the held timer, which may be a later one than the timer that fired. Requests at 0 ms
    // and 100 ms give a refresh at 200 ms, and the one due at 300 ms is stopped.
    cancelThumbnails();
}

// The order matters: sources are cancelled and the base is abandoned first, so that operations
// waiting on either can end, and then the queues are dropped. Afterwards there is no preset
// processor, and createThumbnailFromLayers() returns null until a new one is set.
void QXThumbnailManager::reset()
{
    for (const auto& weak : m_sources)
        if (const auto source = weak.lock())
            source->cancel();
    m_sources.clear();
    if (m_base)
        m_base->abandon();
    m_base.reset();
    dropQueue(std::move(m_thumbGenerationQueue));
    m_thumbGenerationQueue.reset();
    for (Renderer& renderer : m_renderers) {
        renderer.processor->cancelProcessingQueue();
        dropQueue(std::move(renderer.queue));
    }
    m_renderers.clear();
    m_arrivedCopies.clear();
    setPresetProcessor(nullptr);
}

// refreshThumbnails() asks for this many copies and adoptCopy() waits for as many, so the result
// must stay the same in between. A pool of 2 threads gives 3 renderers; a pool of 7 gives 8, held
// to 4.
int QXThumbnailManager::rendererCount()
{
    const int cores = int(ravx::ThreadPool::shared().threadCount()) + 1;
    return std::clamp(cores, 1, kRenderersLimit);
}

std::vector<std::shared_ptr<QXRavxProcessor>> QXThumbnailManager::renderProcessors() const
{
    std::vector<std::shared_ptr<QXRavxProcessor>> processors;
    if (!m_presetProcessor)
        return processors;
    processors.push_back(m_presetProcessor);
    for (const Renderer& renderer : m_renderers)
        processors.push_back(renderer.processor);
    return processors;
}

// Another renderer wins only with strictly fewer operations, so a tie stays with the earlier one,
// the preset processor first. With loads of 4, 2 and 2 the second is picked. The queue pointer is
// not owning and is good until the next reset().
std::pair<std::shared_ptr<QXRavxProcessor>, QXOperationQueue*> QXThumbnailManager::pickRenderer()
{
    std::pair<std::shared_ptr<QXRavxProcessor>, QXOperationQueue*> best { m_presetProcessor, &renderQueue() };
    quint64 load = best.second->operationCount();
    for (const Renderer& renderer : m_renderers)
        if (const quint64 waiting = renderer.queue->operationCount(); waiting < load) {
            best = { renderer.processor, renderer.queue.get() };
            load = waiting;
        }
    return best;
}

QXOperationQueue& QXThumbnailManager::renderQueue()
{
    if (!m_thumbGenerationQueue)
        m_thumbGenerationQueue = std::make_shared<QXOperationQueue>(kRenderQueueName);
    return *m_thumbGenerationQueue;
}

void QXThumbnailManager::setPresetProcessor(std::shared_ptr<QXRavxProcessor> processor)
{
    // Setting the same processor again must not cancel its own work.
    if (processor == m_presetProcessor)
        return;
    if (m_presetProcessor)
        m_presetProcessor->cancelProcessingQueue();
    m_presetProcessor = std::move(processor);
}

void QXThumbnailManager::refreshThumbnails()
{
    // A refusal comes before reset(), so the renderers of the last refresh stay usable.
    if (m_delegate && !m_delegate->thumbnailManagerShouldBeginUpdate(*this))
        return;
    reset();
    // Without a delegate there is no processor to copy, and the manager is left in its reset
    // state.
    const auto processor = m_delegate ? m_delegate->thumbnailManagerWantsImageProcessor(*this) : nullptr;
    if (!processor)
        return;
    const quint64 generation = ++m_refreshGeneration;
    // The callbacks hold the manager weakly, since a copy may arrive after it is gone.
    QPointer<QXThumbnailManager> guard(this);
    // One copy per renderer, all made on the document's queue from the same state.
    for (int i = 0; i < rendererCount(); ++i)
        processor->obtainCopyAndDisableShowMask(true, [guard, generation](std::shared_ptr<QXRavxProcessor> copy) {
            if (QXThumbnailManager* self = guard.data(); self && copy && self->m_refreshGeneration == generation)
                self->adoptCopy(std::move(copy), generation);
        });
}

void QXThumbnailManager::adoptCopy(std::shared_ptr<QXRavxProcessor> copy, quint64 generation)
{
    const auto layers = copy->layers();
    if (!layers.isEmpty())
        restrictEffectsIn(layers.first());
    // Whatever the document's layer is set to, say disabled at amount 0.3, the preset is shown
    // enabled, at full strength and over the whole image.
    if (const auto active = copy->activeIPLayer()) {
        active->setMaskEnabled(false);
        active->setAmount(1);
        active->setEnabled(true);
    }
    // Builds read the record off the main thread; fill its cache here, once.
    copy->exifInfo();
    copy->setLowResMode(true);
    m_arrivedCopies.push_back(std::move(copy));
    // With four renderers the first three copies just wait here, and the fourth sets everything
    // up.
    if (int(m_arrivedCopies.size()) < rendererCount())
        return;
    // All there: the strip's first requests spread over every renderer at once.
    setPresetProcessor(m_arrivedCopies.front());
    // Starts at 1 because copy 0 renders on renderQueue(), which the layer builds share.
    for (size_t i = 1; i < m_arrivedCopies.size(); ++i)
        m_renderers.push_back({ m_arrivedCopies[i], std::make_shared<QXOperationQueue>(kRenderQueueName) });
    m_arrivedCopies.clear();
    if (m_delegate && m_refreshGeneration == generation)
        m_delegate->thumbnailManagerDidUpdate(*this);
}

// ---- one thumbnail

std::shared_ptr<QXThumbnailBase> QXThumbnailManager::sharedBase(QSizeF fitSize)
{
    // One size is held at a time, so requests that alternate between two sizes make a new base at
    // each switch.
    if (!m_base || m_base->fitSize() != fitSize) {
        // Another size: the renders waiting for the old base go on without it.
        if (m_base)
            m_base->abandon();
        m_base = std::make_shared<QXThumbnailBase>(fitSize);
    }
    return m_base;
}

bool QXThumbnailManager::hasImageForCacheKey(const QString& key) const
{
    return m_imageCache->containsImageForKey(key);
}

void QXThumbnailManager::resetCachedImageForKey(const QString& key)
{
    m_imageCache->removeImageForKey(key);
}

// Returns the delivery, which the caller keeps and may cancel, or null when there is no preset
// processor. The restricted effects are removed from the caller's own `layers`, not from a copy.
std::shared_ptr<QXOperation> QXThumbnailManager::createThumbnailFromLayers(const Layers& layers, QSizeF fitSize,
                                                                           const QString& cacheKey, Completion completion)
{
    if (!m_presetProcessor)
        return nullptr;
    const auto [processor, queue] = pickRenderer();
    const quint64 orientation = processor->orientation();
    // Decided once, at request time: it picks the source and tells the delivery whether to store.
    // Two requests for an uncached key, made before either is delivered, both render.
    const bool cached = hasImageForCacheKey(cacheKey);
    for (const auto& layer : layers)
        restrictEffectsIn(layer);
    std::shared_ptr<QXThumbnailFetching> source;
    if (cached)
        source = std::make_shared<QXThumbnailCacheFetchOperation>(cacheKey, *m_imageCache);
    else
        source = std::make_shared<QXThumbnailGeneratingOperation>(processor, layers, fitSize, sharedBase(fitSize));

    const auto alive = m_alive;
    QXPresetImageCache* cache = m_imageCache;
    // The main-thread callback has to see whether its operation was cancelled, but a lambda that
    // owned the operation would keep it alive in a cycle. The weak slot is filled once the
    // operation exists, before it is queued.
    auto self = std::make_shared<std::weak_ptr<QXOperation>>();
    auto delivery = std::make_shared<QXOperation>([alive, self, source, cached, cacheKey, cache, completion,
                                                   orientation, fitSize, files = m_fileQueue](QXOperation& operation) {
        if (!*alive || operation.isCancelled())
            return;
        const QImage image = source->image();
        const bool store = !cached && !image.isNull();
        // Stored before orientation and crop, so a cached picture takes the same path through
        // imageByRotatingImage() as a fresh one.
        if (store)
            cache->storeImageInMemory(image, cacheKey);
        // A source that produced nothing still leads to a completion, with a null thumbnail.
        if (!operation.isCancelled() && completion) {
            const QImage thumbnail = imageByRotatingImage(image, orientation, fitSize);
            if (!operation.isCancelled())
                qxdispatch::asyncMain([alive, self, completion, thumbnail] {
                    // An operation nobody holds counts as cancelled. Once the queue has let it go,
                    // the caller's reference keeps it alive, so a caller that drops the returned
                    // pointer may get no completion.
                    const auto held = self->lock();
                    if (!*alive || !held || held->isCancelled())
                        return;
                    completion(thumbnail);
                });
        }
        // The file on a queue of its own: its encoding is the slowest part, and the renderer's
        // next thumbnail need not wait for it.
        if (store && *alive)
            files->addOperation([alive, cache, image, cacheKey] {
                if (*alive)
                    cache->writeImageFile(image, cacheKey);
            });
    });
    *self = delivery;
    std::erase_if(m_sources, [](const auto& weak) { return weak.expired(); });
    m_sources.push_back(source);
    // Source first, then delivery, on the same serial queue: the delivery reads the source's image
    // without waiting for it.
    source->addToQueue(*queue);
    queue->addOperation(delivery);
    return delivery;
}

QImage QXThumbnailManager::imageByRotatingImage(const QImage& image, quint64 orientation, QSizeF fitSize)
{
    if (image.isNull() || fitSize.isEmpty())
        return {};
    auto wrapped = QXIPImage::imageWithImage(image);
    if (orientation != 1)
        wrapped = QXIPImage::imageByApplyingOrientation(wrapped, orientation);
    if (!wrapped)
        return {};
    // Measured on the oriented image: after a quarter turn, a 300 by 200 picture is fitted as 200
    // by 300.
    const QRectF crop = CGRectFit(wrapped->size(), fitSize);
    const auto tile = QXIPImage::tileForRect(wrapped, crop, fitSize);
    return tile ? tile->image() : QImage();
}
