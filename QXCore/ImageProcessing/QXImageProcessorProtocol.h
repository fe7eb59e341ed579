#pragma once

#include "QXCore/ImageProcessing/QXLayerProtocol.h"

#include <memory>

// What the stores use of a document's image processor; the processor adds
// the rest of its interface beside it.
class QXImageProcessorProtocol {
public:
    virtual ~QXImageProcessorProtocol() = default;

    // The selected layer: the superlayer of filters built for a workspace, and
    // the layer a workspace is set on. None before an image is loaded.
    virtual std::shared_ptr<QXLayerProtocol> activeLayer() const = 0;
};
