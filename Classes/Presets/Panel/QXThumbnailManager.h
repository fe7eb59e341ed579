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

// Renders the preset strip's thumbnails: how the current image would look with a preset on
// its active layer. A refresh takes a private low-resolution copy of the document's processor
// (costly filters out, mask off, amount 1); thumbnails then render one at a time on its own
// serial queue and land in the image cache under the panel's keys.
class QXThumbnailManager : public QObject, public QXThumbnailGenerating {
public:
    static constexpr int kRefreshDelayMs = 200;
    static inline const QString kRenderQueueName = QStringLiteral("QXThumbnailManagerRenderQueue");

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

private:
    void refreshThumbnailsTimerFunction();
    void refreshThumbnails();
    void reset();
    QXOperationQueue& renderQueue();

    QXThumbnailManagerDelegate* m_delegate = nullptr;
    // Read by the render queue's deliveries: false once the manager is gone.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    QXPresetImageCache* m_imageCache = nullptr;
    std::shared_ptr<QXRavxProcessor> m_presetProcessor;
    QPointer<QTimer> m_refreshThumbnailsTimer;
    std::shared_ptr<QXOperationQueue> m_thumbGenerationQueue;
    // The sources queued on it: a reset cancels them, so one waiting for an answer that will not
    // come lets its queue go.
    std::vector<std::weak_ptr<QXAsyncOperation>> m_sources;
    // Each refresh's copy request carries its number; an older copy that lands later is dropped.
    quint64 m_refreshGeneration = 0;
};
