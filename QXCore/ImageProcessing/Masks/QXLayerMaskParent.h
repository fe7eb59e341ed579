#pragma once

#include "QXCore/ImageProcessing/QXParentProtocol.h"
#include "ravx/processor/BaseLayer.h"
#include "ravx/processor/ImageProcessor.h"

#include <QString>

#include <memory>

// What a layer mask needs of the layer that owns it, beyond the parent services every node
// of the model uses (queue, history, the change climb): the engine objects it paints, the
// canvas and the layer's name and identity. The engine accessors may be called from the
// processing queue.
class QXLayerMaskParent : public QXParentProtocol {
public:
    // The layer's own name, which the mask's history steps start with.
    virtual QString name() const = 0;
    virtual std::shared_ptr<ravx::BaseLayer> cppLayer() const = 0;
    virtual std::shared_ptr<ravx::ImageProcessor> processor() const = 0;
    // The document's canvas in pixels, as the main thread knows it.
    virtual ravx::_Size<int> canvasSize() const = 0;
    // The object notifications about the layer are posted with.
    virtual const void* notificationSender() const = 0;
};
