#pragma once

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QList>

#include <memory>

// A layer as KRCommon's lens-correction look-ups walk it: the layer tree with
// its sublayers typed as layers (the layer's own list answers the interface type).
struct QXLensLayerRef {
    std::shared_ptr<QXIPLayer> layer;

    const QXLensLayerRef* operator->() const { return this; }
    explicit operator bool() const { return bool(layer); }
    bool operator!() const { return !layer; }

    QString identifier() const { return layer->identifier(); }
    const QXIPLayer::Effects& effects() const { return layer->effects(); }
    bool isAdjustmentLayer() const { return layer->isAdjustmentLayer(); }
    bool containsDevelop() const { return layer->containsDevelop(); }
    QXLensLayerRef developLayer() const { return { layer->developLayer() }; }
    QList<QXLensLayerRef> subLayers() const
    {
        QList<QXLensLayerRef> children;
        for (const auto& child : layer->layers())
            children.append({ child });
        return children;
    }
};
