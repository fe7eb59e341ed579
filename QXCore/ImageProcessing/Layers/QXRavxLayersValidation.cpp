/*
 * Computes the engine layer list the tree calls for and brings the engine's own list to it,
 * touching only what follows the first difference.
 */
#include "QXCore/ImageProcessing/Layers/QXRavxLayersValidation.h"

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

std::vector<std::shared_ptr<ravx::BaseLayer>>
QXRavxLayersValidation::expectedEngineLayers(const std::shared_ptr<QXIPLayer>& initialLayer,
                                             const QList<std::shared_ptr<QXIPLayer>>& layers)
{
    std::vector<std::shared_ptr<ravx::BaseLayer>> expected;
    const auto append = [&](const std::shared_ptr<QXIPLayer>& layer) {
        for (const auto& entry : layer->ravxWaySublayers())
            expected.push_back(entry->cppLayer());
    };
    // An initial layer that is also top-level is added by the loop below, so it is not listed
    // twice.
    if (initialLayer && !layers.contains(initialLayer))
        append(initialLayer);
    for (const auto& layer : layers) {
        if (layer)
            append(layer);
    }
    return expected;
}

bool QXRavxLayersValidation::repair(ravx::ImageProcessor& engine,
                                    const std::vector<std::shared_ptr<ravx::BaseLayer>>& expected)
{
    const size_t count = engine.getLayersCount();
    size_t i = 0;
    while (i < count && i < expected.size() && engine.layerAtIndex(i) == expected[i])
        ++i;
    if (i == count && count >= expected.size())
        return true;
    // Removing from the end keeps the head's indexes valid. With engine A, B, C and expected A, C,
    // i stops at 1, B and C go, and C is added again.
    while (engine.getLayersCount() > i)
        engine.removeLayer(engine.getLayersCount() - 1);
    for (size_t k = i; k < expected.size(); ++k) {
        if (!expected[k])
            return false;
        engine.addLayer(expected[k], ravx::ImageProcessor::npos);
    }
    return true;
}
