#pragma once

#include "QXCore/ImageProcessing/QXParentProtocol.h"

#include <QtGlobal>

class QXIPLayer;

// What a parent of layers (a layer, or the processor) may further be told by its layers.
// Each has an empty default: a parent takes only what it needs.
class QXParentLayerProtocol : public QXParentProtocol {
public:
    virtual void layerDidToggleEnabled(QXIPLayer& layer, bool enabled)
    {
        (void)layer;
        (void)enabled;
    }
    virtual void layerDidChangeEffectAtIndex(QXIPLayer& layer, quint64 index)
    {
        (void)layer;
        (void)index;
    }
    virtual void layerEffectDidChangeModifyingState(QXIPLayer& layer, bool modifying)
    {
        (void)layer;
        (void)modifying;
    }
};
