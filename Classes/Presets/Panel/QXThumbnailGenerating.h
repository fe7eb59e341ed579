#pragma once

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QXIPLayer;
class QXOperation;
class QXOperationQueue;
class QXRavxProcessor;

// What a preset cell model needs of the thumbnail renderer.
class QXThumbnailGenerating {
public:
    using Layers = QList<std::shared_ptr<QXIPLayer>>;
    using Completion = std::function<void(const QImage&)>;
    virtual ~QXThumbnailGenerating() = default;
    // Queues one thumbnail; answers the delivery operation (cancel it to withdraw the request),
    // or nullptr, and never a completion, while there is no thumbnail processor.
    virtual std::shared_ptr<QXOperation> createThumbnailFromLayers(const Layers& layers, QSizeF fitSize,
                                                                   const QString& cacheKey, Completion completion)
        = 0;
    virtual void resetCachedImageForKey(const QString& key) = 0;
    virtual std::shared_ptr<QXRavxProcessor> presetProcessor() const = 0;
    // Where builds for the thumbnail processor's active layer must run so they never overlap a
    // render on it; none leaves them to the cell models' own queue.
    virtual QXOperationQueue* layerBuildQueue() { return nullptr; }
};

class QXThumbnailManager;

// The preset panel, as the renderer asks it. A delegate that does not care keeps the defaults.
class QXThumbnailManagerDelegate {
public:
    virtual ~QXThumbnailManagerDelegate() = default;
    virtual bool thumbnailManagerShouldDiscardPreviousUpdate(QXThumbnailManager&) { return true; }
    virtual bool thumbnailManagerShouldBeginUpdate(QXThumbnailManager&) { return true; }
    virtual void thumbnailManagerWillBeginUpdate(QXThumbnailManager&) { }
    virtual std::shared_ptr<QXRavxProcessor> thumbnailManagerWantsImageProcessor(QXThumbnailManager&) { return nullptr; }
    virtual void thumbnailManagerDidUpdate(QXThumbnailManager&) { }
};
