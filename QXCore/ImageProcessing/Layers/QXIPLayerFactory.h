#pragma once

#include "ravx/processor/BaseLayer.h"
#include "ravx/processor/ImageProcessor.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class QXIPLayer;
class QXParentProtocol;

// Makes layers of the right class. Layer types: 0 QXIPLayer, 1 QXIgnoreDisablingLayer,
// 2 QXIPLayerFirst, 3 QXIPImageLayer (any other number gives a QXIPLayer). A type's engine
// tag (its number in decimal) is written on the engine layer when the layer is made, so
// wrapping that engine layer again makes the same class.
class QXIPLayerFactory {
public:
    enum LayerType : quint64 {
        kQXLayerTypeAdjustment = 0,
        kQXLayerTypeIgnoreDisabling = 1,
        kQXLayerTypeFirst = 2,
        kQXLayerTypeImage = 3,
    };

    static std::shared_ptr<QXIPLayer> layer() { return layerWithLayerType(kQXLayerTypeAdjustment); }
    static std::shared_ptr<QXIPLayer> imageLayer() { return layerWithLayerType(kQXLayerTypeImage); }
    // A new layer of the type's class with default settings.
    static std::shared_ptr<QXIPLayer> layerWithLayerType(quint64 layerType);
    // A new image layer configured from a file, an engine image or engine pixels; nullptr
    // when the texture is refused.
    static std::shared_ptr<QXIPLayer> layerWithUrl(const QString& path);
    static std::shared_ptr<QXIPLayer> layerWithRavxImage(const std::shared_ptr<ravx::Image>& image);
    static std::shared_ptr<QXIPLayer> layerWithImageData(const std::shared_ptr<const ravx::RGBImageData>& data);
    // A new layer of `layer`'s class with default settings.
    static std::shared_ptr<QXIPLayer> layerWithClassOfLayer(const QXIPLayer& layer);
    // Wraps an engine layer (and, through the engine list, its sublayers) under `parent`. The
    // class comes from the engine layer's kind and tags: an image layer gives QXIPImageLayer;
    // an adjustment layer the first of the tags "4", "3", "2", "1" it carries, else type 0.
    // Safe from the processing queue too: the engine reads then run inline.
    static std::shared_ptr<QXIPLayer> layerWithCppLayer(const std::shared_ptr<ravx::BaseLayer>& cppLayer,
                                                        const std::shared_ptr<QXParentProtocol>& parent,
                                                        const std::shared_ptr<ravx::ImageProcessor>& cppProcessor);

    // The type a layer type number stands for (numbers outside the table give 0).
    static quint64 layerClassForLayerType(quint64 layerType);
    // The type of a layer's class (subclasses answer as their base).
    static quint64 layerTypeForLayerClass(const QXIPLayer& layer);
    // The engine tag of a type: its number in decimal.
    static std::string engineTagForLayerType(quint64 layerType);
};
