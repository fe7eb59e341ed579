/*
 * Keeps an ordered list of effects and folds their state into the layer's hash. The list shares
 * its effects with whoever inserted them; only copy() makes new ones. Null effects are refused on
 * insertion, so the loops here can use each entry unchecked.
 */
#include "ravx/processor/AdjustmentLayer.h"

#include "ravx/processor/ImageLayer.h"
#include "ravx/render/Hasher.h"

#include <algorithm>

namespace ravx {

std::shared_ptr<BaseLayer> AdjustmentLayer::copy() const
{
    auto c = std::make_shared<AdjustmentLayer>(*this);
    // The copy constructor duplicates only the pointers, so without this step editing the copy
    // would change the original's effects.
    for (auto& e : c->m_effects)
        e = e->copy();
    return c;
}

std::shared_ptr<Effect> AdjustmentLayer::effectAtIndex(size_t index) const
{
    return index < m_effects.size() ? m_effects[index] : nullptr;
}

void AdjustmentLayer::insertEffectAtIndex(std::shared_ptr<Effect> effect, size_t index)
{
    if (!effect)
        return;
    m_effects.insert(m_effects.begin() + ptrdiff_t(std::min(index, m_effects.size())), std::move(effect));
}

void AdjustmentLayer::removeEffect(const std::shared_ptr<Effect>& effect)
{
    // Compares pointers, not contents, and removes each entry that holds this one.
    m_effects.erase(std::remove(m_effects.begin(), m_effects.end(), effect), m_effects.end());
}

bool AdjustmentLayer::hasSky() const
{
    const auto base = getBaseImageLayer();
    return base && base->hasSky();
}

uint64_t AdjustmentLayer::stateHashWithoutMask() const
{
    render::Hasher h;
    h.add(BaseLayer::stateHashWithoutMask());
    for (const auto& e : m_effects)
        h.add(e->stateHash());
    return h.value();
}

} // namespace ravx
