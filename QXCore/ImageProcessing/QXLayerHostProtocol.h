#pragma once

#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <QList>
#include <QSizeF>

#include <memory>
#include <optional>

class QXIPImageLayer;
class QXIPLayer;

// What a layer asks of the processor at the root of its tree. Layers reach it through their
// parent chain (QXParentProtocol::layerHost), so they never name the processor's class.
class QXLayerHostProtocol {
public:
    virtual ~QXLayerHostProtocol() = default;

    virtual QSizeF canvasSize() = 0;
    // The layer the opened picture was read into; none before loading.
    virtual std::shared_ptr<QXIPImageLayer> initialLayer() const = 0;
    // Nothing or an identity description means not cropped.
    virtual std::optional<QXTCropDescription> cropDescription() const = 0;
    // Top-level layers, bottom first.
    virtual QList<std::shared_ptr<QXIPLayer>> layers() const = 0;
    // A lengthy layer change holds the state notifications back until it is done.
    virtual void setPostStateNotificationsSuspended(bool suspended) = 0;
    // Running work of the document (main thread).
    virtual void increaseProcessingCounter() = 0;
    virtual void decreaseProcessingCounter() = 0;
    // Whether the document is a merge of brackets (its older layer states are migrated).
    virtual bool isHDRDocument() const { return false; }
};
