#pragma once

#include "ravx/processor/BaseLayer.h"
#include "ravx/processor/ImageProcessor.h"

#include <QList>

#include <memory>
#include <vector>

class QXIPLayer;

// Keeps the engine's flat layer list equal to the layer tree: the initial layer's stretch
// (when it is not one of the top-level layers), then each top-level layer's, each in
// pre-order (QXIPLayer::ravxWaySublayers()).
class QXRavxLayersValidation {
public:
    // The engine layers the list should hold, in order, taken on the model's thread.
    static std::vector<std::shared_ptr<ravx::BaseLayer>>
    expectedEngineLayers(const std::shared_ptr<QXIPLayer>& initialLayer, const QList<std::shared_ptr<QXIPLayer>>& layers);
    // On the processing queue: keeps the agreeing head of the engine list and rebuilds the
    // rest. False when an expected layer has no engine layer (the list then ends before it).
    static bool repair(ravx::ImageProcessor& engine, const std::vector<std::shared_ptr<ravx::BaseLayer>>& expected);
};
