#pragma once

#include "Classes/Presets/Panel/QXThumbnailGenerating.h"

#include <QObject>
#include <QTimer>
#include <QPointer>

#include <atomic>
#include <functional>
#include <vector>
#include <memory>

class QTimer;
class QXAsyncOperation;
class QXIPLayer;
class QXOperationQueue;
class QXPresetImageCache;
class QXThumbnailBase;

// Renders the preset strip's thumbnails: how the current image would look with a preset on
// its active layer. A refresh takes private low-resolution copies of the document's processor
// (costly filters out, mask off, amount 1), one per renderer, a renderer for each of the
// process's cores up to kRenderersLimit; each renderer has its own serial queue, a thumbnail goes
// to the least busy one, in the order asked (the strip asks for its visible cells), and lands in
// the image cache under the panel's keys; its file is written on a queue of its own. The
// composite below the active layer is rendered once per refresh and thumbnail size, and shared
// by the renderers (QXThumbnailBase). The first copy is the preset processor: the layer builds
// for it run on its queue, between its renders.
class QXThumbnailManager : public QObject, public QXThumbnailGenerating {
public:
    static constexpr int kRefreshDelayMs = 200;
    // A thumbnail's render is a few milliseconds of mostly serial work: more renderers than
    // that only add copies.
    static constexpr int kRenderersLimit = 4;
    static inline const QString kRenderQueueName = QStringLiteral("QXThumbnailManagerRenderQueue");
    static inline const QString kFileQueueName = QStringLiteral("QXThumbnailManagerFileQueue");

    explicit QXThumbnailManager(QXThumbnailManagerDelegate* delegate,
                                QXPresetImageCache* imageCache = nullptr);
    ~QXThumbnailManager() override;

    // Schedules a refresh 0.2 s later; with `clearCache` the cached thumbnails go first.
    void updateThumbnails(bool clearCache);
    // Stops the held refresh timer.
    void cancelThumbnails();
    bool isAboutToUpdate() const { return m_refreshThumbnailsTimer != nullptr; }
    bool hasImageForCacheKey(const QString& key) const;

    std::shared_ptr<QXOperation> createThumbnailFromLayers(const Layers& layers, QSizeF fitSize,
                                                           const QString& cacheKey, Completion completion) override;
    void resetCachedImageForKey(const QString& key) override;
    std::shared_ptr<QXRavxProcessor> presetProcessor() const override { return m_presetProcessor; }
    void setPresetProcessor(std::shared_ptr<QXRavxProcessor> processor);
    // The render queue: a build there waits for the render before it, and the next render for it.
    QXOperationQueue* layerBuildQueue() override { return &renderQueue(); }

    // Orients `image` and crops its centre to exactly `fitSize`.
    static QImage imageByRotatingImage(const QImage& image, quint64 orientation, QSizeF fitSize);
    // Denoise, Laplacian denoise, sharpen and details: too slow for a thumbnail.
    static const QStringList& restrictedEffectIDs();
    // Takes the restricted effects out of `layer` and its visible sublayers, breadth first.
    static void restrictEffectsIn(const std::shared_ptr<QXIPLayer>& layer);

    QXPresetImageCache& imageCache() const { return *m_imageCache; }
    // The render queue, or nullptr before first use and after a reset.
    QXOperationQueue* thumbGenerationQueue() const { return m_thumbGenerationQueue.get(); }
    // Where the cache files are written, one after another, beside the renders.
    QXOperationQueue& fileQueue() const { return *m_fileQueue; }
    // The renderers a refresh prepares: the process's cores, at most kRenderersLimit.
    static int rendererCount();
    // The copies rendering now, the preset processor first; empty before a refresh is ready.
    std::vector<std::shared_ptr<QXRavxProcessor>> renderProcessors() const;

private:
    void refreshThumbnailsTimerFunction();
    void refreshThumbnails();
    void reset();
    QXOperationQueue& renderQueue();
    // Takes a prepared copy of refresh `generation`; the preset processor once all have come.
    void adoptCopy(std::shared_ptr<QXRavxProcessor> copy, quint64 generation);
    struct Renderer {
        std::shared_ptr<QXRavxProcessor> processor;
        std::shared_ptr<QXOperationQueue> queue;
    };
    // The refresh's base for thumbnails of `fitSize`: made by the first render of that size.
    std::shared_ptr<QXThumbnailBase> sharedBase(QSizeF fitSize);
    // The least busy renderer; the preset processor's own queue while it is the only one.
    std::pair<std::shared_ptr<QXRavxProcessor>, QXOperationQueue*> pickRenderer();

    QXThumbnailManagerDelegate* m_delegate = nullptr;
    // Read by the render queue's deliveries: false once the manager is gone.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    QXPresetImageCache* m_imageCache = nullptr;
    std::shared_ptr<QXRavxProcessor> m_presetProcessor;
    QPointer<QTimer> m_refreshThumbnailsTimer;
    std::shared_ptr<QXOperationQueue> m_thumbGenerationQueue;
    // Kept across resets: a write checks the cache's memory, so no stale file comes of it.
    std::shared_ptr<QXOperationQueue> m_fileQueue;
    // The renderers beside the preset processor, each with its own queue and copy.
    std::vector<Renderer> m_renderers;
    // The composite below the active layer that the refresh's renderers share.
    std::shared_ptr<QXThumbnailBase> m_base;
    // The copies of the refresh under way that have come so far, in arrival order.
    std::vector<std::shared_ptr<QXRavxProcessor>> m_arrivedCopies;
    // The sources queued on it: a reset cancels them, so one waiting for an answer that will not
    // come lets its queue go.
    std::vector<std::weak_ptr<QXAsyncOperation>> m_sources;
    // Each refresh's copy request carries its number; an older copy that lands later is dropped.
    quint64 m_refreshGeneration = 0;
};
