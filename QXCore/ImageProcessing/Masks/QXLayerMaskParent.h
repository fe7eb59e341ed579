#pragma once

#include "ravx/processor/BaseLayer.h"
#include "ravx/processor/ImageProcessor.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class QXHistoryManagerProtocol;
class QXLayerMask;
class QXOperationQueue;

// What a layer mask needs of the layer that owns it: the processing queue its engine work
// runs on, the history it registers steps with, the engine objects it paints, and the road
// its change reports take up the tree. The accessors may be called from the processing queue.
class QXLayerMaskParent {
public:
    virtual ~QXLayerMaskParent() = default;

    // The processor's serial queue; null when the layer has none (steps then run inline).
    virtual QXOperationQueue* parentProcessingQueue() const = 0;
    virtual std::shared_ptr<QXHistoryManagerProtocol> historyManager() const = 0;
    virtual QString name() const = 0;
    virtual std::shared_ptr<ravx::BaseLayer> cppLayer() const = 0;
    virtual std::shared_ptr<ravx::ImageProcessor> processor() const = 0;
    // The document's canvas in pixels, as the main thread knows it.
    virtual ravx::_Size<int> canvasSize() const = 0;
    // The object notifications about the layer are posted with.
    virtual const void* notificationSender() const = 0;

    // Change reports of the mask, climbing to the processor (announcements before lengthy
    // changes, reports after changes).
    virtual void childWillChangeState(QXLayerMask& mask, const QVariantMap& info) = 0;
    virtual void childDidChangeState(QXLayerMask& mask, const QVariantMap& info) = 0;
};
