#pragma once

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "ravx/processor/ImageLayer.h"

// A layer with pixels of its own: the opened photograph, or a texture.
class QXIPImageLayer : public QXIPLayer {
public:
    // Until it gets pixels the layer sits on an adjustment engine layer; its tag makes a
    // later wrap of that engine layer give an image layer again.
    QXIPImageLayer();
    explicit QXIPImageLayer(std::shared_ptr<ravx::BaseLayer> cppLayer)
        : QXIPLayer(std::move(cppLayer))
    {
    }
    quint32 loadState() const override
    {
        const auto image = std::dynamic_pointer_cast<ravx::ImageLayer>(cppLayer());
        return image ? quint32(image->getLoadState()) : 0;
    }
};
