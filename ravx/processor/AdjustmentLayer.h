#pragma once

#include "ravx/effects/Effect.h"
#include "ravx/processor/BaseLayer.h"

#include <memory>
#include <vector>

namespace ravx {

class ImageLayer;

// A layer that changes the image below it through its effects.
class AdjustmentLayer : public BaseLayer {
public:
    explicit AdjustmentLayer(int type = 0) : m_type(type) { }

    LayerKind kind() const override { return LayerKindAdjustment; }
    std::shared_ptr<BaseLayer> copy() const override;
    int type() const { return m_type; }

    size_t effectsCount() const { return m_effects.size(); }
    std::shared_ptr<Effect> effectAtIndex(size_t index) const;
    const std::vector<std::shared_ptr<Effect>>& effects() const { return m_effects; }
    // Inserts at `index` (clamped to the count).
    void insertEffectAtIndex(std::shared_ptr<Effect> effect, size_t index);
    void addEffect(std::shared_ptr<Effect> effect) { insertEffectAtIndex(std::move(effect), m_effects.size()); }
    void removeEffect(const std::shared_ptr<Effect>& effect);
    void removeAllEffects() { m_effects.clear(); }

    // The image layer this layer's parent chain starts from, when there is one.
    std::shared_ptr<ImageLayer> getBaseImageLayer() const { return m_baseImageLayer.lock(); }
    void setBaseImageLayer(const std::shared_ptr<ImageLayer>& layer) { m_baseImageLayer = layer; }
    bool hasSky() const override;

    uint64_t stateHashWithoutMask() const override;

private:
    int m_type = 0;
    std::vector<std::shared_ptr<Effect>> m_effects;
    std::weak_ptr<ImageLayer> m_baseImageLayer;
};

} // namespace ravx
