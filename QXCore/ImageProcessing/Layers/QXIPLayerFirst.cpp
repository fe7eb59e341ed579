/*
 * Looks up the processor's initial layer anew on each call to borrow its develop filter and lens
 * summary, so nothing is cached here and a missing processor or initial layer gives an empty
 * answer.
 */
#include "QXCore/ImageProcessing/Layers/QXIPLayerFirst.h"

#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/ImageProcessing/QXLayerHostProtocol.h"

QXIPLayerFirst::QXIPLayerFirst()
{
    // Only a newly made layer writes the tag "2"; the wrapping constructor takes the engine
    // layer's tags as they are.
    cppLayer()->setTag(QXIPLayerFactory::engineTagForLayerType(QXIPLayerFactory::kQXLayerTypeFirst));
}

std::shared_ptr<QXIPLayer> QXIPLayerFirst::developLayer() const
{
    const QXLayerHostProtocol* processor = currentProcessor();
    const auto initial = processor ? processor->initialLayer() : nullptr;
    return initial ? initial->developLayer() : nullptr;
}

std::optional<QXExifInfo> QXIPLayerFirst::exifInfo() const
{
    const QXLayerHostProtocol* processor = currentProcessor();
    const auto initial = processor ? processor->initialLayer() : nullptr;
    return initial ? initial->exifInfo() : std::nullopt;
}

QXIPLayer::Layers QXIPLayerFirst::visibleLayers() const
{
    Layers layers = QXIPLayer::visibleLayers();
    if (needSaveLensToPreset()) {
        if (auto develop = developLayer())
            layers.prepend(std::move(develop));
    }
    return layers;
}

void QXIPLayerFirst::resetAdjustmentLayers()
{
    QXIPLayer::resetAdjustmentLayers();
    // This is the initial layer's own filter, so the reset shows there too.
    if (const auto develop = developLayer())
        develop->resetEffects();
}

void QXIPLayerFirst::setState(const std::shared_ptr<QXLayerStateModelProtocol>& state)
{
    // True means the snapshot has been dealt with, and the inherited restore is skipped.
    if (state && state->migrateForLayer(*this))
        return;
    QXIPLayer::setState(state);
}
