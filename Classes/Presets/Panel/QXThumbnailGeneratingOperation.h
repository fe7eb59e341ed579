#pragma once

#include "Classes/Presets/Panel/QXMainThreadReference.h"
#include "Classes/Presets/Panel/QXThumbnailFetching.h"

#include <QList>
#include <QSizeF>

#include <memory>

class QXIPLayer;
class QXRavxProcessor;
class QXThumbnailBase;

// Renders a preset's layers on the thumbnail processor: they replace the active layer's
// sublayers, and the picture is rendered with its shorter side at half the larger fit side,
// from the refresh's shared base when one is given.
// The queue's thread waits for the render, whose answer comes on the processor's own queue.
// A cancelled render still finishes, without an image, so a reset never leaves it (and the
// processor it holds) on the dropped queue.
class QXThumbnailGeneratingOperation : public QXThumbnailFetching {
public:
    using Layers = QList<std::shared_ptr<QXIPLayer>>;
    QXThumbnailGeneratingOperation(std::shared_ptr<QXRavxProcessor> processor, Layers layers, QSizeF fitSize,
                                   std::shared_ptr<QXThumbnailBase> base = nullptr)
        : m_processor(std::move(processor))
        , m_layers(std::make_shared<Layers>(std::move(layers)))
        , m_fitSize(fitSize)
        , m_base(std::move(base))
    {
    }

    // The canvas size, or the crop's size when a crop is set.
    static QSizeF renderBounds(QXRavxProcessor& processor);
    // `bounds` scaled so its shorter side is half the larger side of `fitSize`.
    static QSizeF renderSizeForBounds(QSizeF bounds, QSizeF fitSize);

    QSizeF fitSize() const { return m_fitSize; }

protected:
    void main() override;

private:
    // A dropped queue lets go of its operations on its own thread; the processor and the layers
    // still go on the main thread.
    QXMainThreadReference<QXRavxProcessor> m_processor;
    QXMainThreadReference<Layers> m_layers;
    QSizeF m_fitSize;
    std::shared_ptr<QXThumbnailBase> m_base;
};
