// The layer's effects list (mirrored in the engine adjustment layer), the reset family, and
// the queries over effects.
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "ravx/processor/AdjustmentLayer.h"
#include "ravx/render/Hasher.h"

#include <algorithm>

// Mirrors the engine layer's existing effects into m_effects, keeping their order. Layers whose
// engine object is not a ravx::AdjustmentLayer, or whose engine list is empty, are left untouched,
// including m_hasEffectsList.
void QXIPLayer::wrapEffectsFromEngine()
{
    const auto adjustment = std::dynamic_pointer_cast<ravx::AdjustmentLayer>(m_cppLayer);
    if (!adjustment)
        return;
    std::vector<std::shared_ptr<ravx::Effect>> engineEffects;
    // The lambda writes to a local by reference and the result is read right after, so this call
    // has to finish before returning; the edits further down pass false and capture by value
    // instead.
    performOnParentProcessingQueueBlock([&] { engineEffects = adjustment->effects(); }, true);
    if (engineEffects.empty())
        return;
    const quint64 type = QXIPLayerFactory::layerTypeForLayerClass(*this);
    // shared_from_this needs the layer to be owned by a shared_ptr already, so this cannot run
    // from a constructor.
    const std::weak_ptr<QXParentProtocol> self = std::static_pointer_cast<QXParentProtocol>(shared_from_this());
    for (const auto& engineEffect : engineEffects) {
        auto effect = QXIPEffectsProvider::createEffectWithCppEffect(engineEffect, type);
        if (!effect)
            continue;
        effect->setParent(self);
        m_effects.append(std::move(effect));
    }
    m_hasEffectsList = true;
}

// ---- effects list

void QXIPLayer::addEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    addEffects({ effect }, quint64(m_effects.size()));
}

void QXIPLayer::addEffect(const std::shared_ptr<QXIPEffect>& effect, quint64 index)
{
    addEffects({ effect }, index);
}

void QXIPLayer::addEffects(const Effects& effects)
{
    addEffects(effects, quint64(m_effects.size()));
}

// The other add overloads end here. The engine list and m_effects receive the same effects at the
// same positions, and nothing happens, not even a notification, when no effect survives the filter
// or there is no engine adjustment layer.
void QXIPLayer::addEffects(const Effects& effects, quint64 fromIndex)
{
    Effects kept;
    for (const auto& effect : effects) {
        // Drops nulls, wrappers without an engine effect, effects already in this layer and
        // repeats within the argument. Passing {a, a, null} to an empty layer keeps just a,
        // provided it has an engine effect.
        if (effect && effect->cppEffect() && !m_effects.contains(effect) && !kept.contains(effect))
            kept.append(effect);
    }
    const auto adjustment = std::dynamic_pointer_cast<ravx::AdjustmentLayer>(m_cppLayer);
    if (kept.isEmpty() || !adjustment)
        return;
    m_hasEffectsList = true;
    // Beyond the end would leave the model and the engine in different orders.
    fromIndex = std::min<quint64>(fromIndex, quint64(m_effects.size()));
    std::vector<std::shared_ptr<ravx::Effect>> engineEffects;
    for (const auto& effect : kept)
        engineEffects.push_back(effect->cppEffect());
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    performOnParentProcessingQueueBlock(
        [weak, adjustment, engineEffects, fromIndex] {
            if (!weak.lock())
                return;
            // Adding k preserves the given order. With three effects present, a requested index of
            // 9 is clamped to 3, and two new effects land at 3 and 4, matching the insert into
            // m_effects below.
            for (size_t k = 0; k < engineEffects.size(); ++k)
                adjustment->insertEffectAtIndex(engineEffects[k], size_t(fromIndex) + k);
        },
        false);
    const std::weak_ptr<QXParentProtocol> self = std::static_pointer_cast<QXParentProtocol>(shared_from_this());
    for (qsizetype k = 0; k < kept.size(); ++k) {
        kept[k]->setParent(self);
        m_effects.insert(qsizetype(fromIndex) + k, kept[k]);
        kept[k]->updateParameters();
    }
    post(kQXEffectListDidChangeSublayersNotification, this);
    climb({});
}

void QXIPLayer::removeEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    if (!effect || !m_effects.contains(effect))
        return;
    const auto adjustment = std::dynamic_pointer_cast<ravx::AdjustmentLayer>(m_cppLayer);
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    // The engine effect is copied into the lambda before the wrapper leaves m_effects, so the
    // block does not depend on the wrapper. Without an adjustment layer the model still changes
    // and the block does nothing.
    performOnParentProcessingQueueBlock(
        [weak, adjustment, engineEffect = effect->cppEffect()] {
            if (weak.lock() && adjustment)
                adjustment->removeEffect(engineEffect);
        },
        false);
    m_effects.removeOne(effect);
    post(kQXEffectListDidChangeSublayersNotification, this);
    climb({});
}

void QXIPLayer::removeAllEffects()
{
    const auto adjustment = std::dynamic_pointer_cast<ravx::AdjustmentLayer>(m_cppLayer);
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    for (const auto& effect : m_effects) {
        performOnParentProcessingQueueBlock(
            [weak, adjustment, engineEffect = effect->cppEffect()] {
                if (weak.lock() && adjustment)
                    adjustment->removeEffect(engineEffect);
            },
            false);
    }
    // Cleared only after the loop has captured each engine effect; observers then get one
    // notification for the whole removal.
    m_effects.clear();
    post(kQXEffectListDidChangeSublayersNotification, this);
    climb({});
}

// ---- reset

void QXIPLayer::resetAdjustmentLayers()
{
    registerHistory(kQXFiltersResetActionFormat.arg(m_name));
    resetEffects();
}

// Resets this layer's effects but sends each sublayer through resetAll, which calls back here, so
// the reset covers the whole subtree. Sublayers also lose their amounts and blend modes, while
// this layer keeps its own blend mode.
void QXIPLayer::resetEffects()
{
    registerHistory(kQXResetActionFormat.arg(m_name));
    setState(nullptr);
    for (const auto& effect : m_effects)
        effect->resetParams();
    // For this kind of layer the amount counts as an edit, as hasChanges shows, so it returns to
    // 1.0 with the effects.
    if (isDodgeBurnOverlayLayer())
        setAmount(1.0);
    for (const auto& layer : m_subLayers)
        layer->resetAll();
}

void QXIPLayer::resetEffectsAndBlendMode()
{
    resetEffects();
    setBlendMode(m_defaultBlendMode ? m_defaultBlendMode : std::make_shared<QXBlendMode>());
    setBlendModeModified(false);
}

void QXIPLayer::resetAll()
{
    setBlendMode(m_defaultBlendMode ? m_defaultBlendMode : std::make_shared<QXBlendMode>());
    setBlendModeModified(false);
    setAmount(1.0);
    setEffectsAmount(1.0);
    if (m_deleteMaskOnReset)
        deleteMaskForReset();
    resetEffects();
}

// Copies by position, without comparing identifiers. A size mismatch leaves this layer untouched;
// one found deeper skips just that sublayer's branch while its siblings are still updated.
void QXIPLayer::applyParamsFromLayer(const QXIPLayer& layer)
{
    if (layer.m_subLayers.size() != m_subLayers.size() || layer.m_effects.size() != m_effects.size())
        return;
    const auto history = historyManager();
    if (history)
        history->setDisableHistoryRegistration(true);
    for (qsizetype i = 0; i < m_effects.size(); ++i)
        m_effects[i]->copyParamsFromEffect(*layer.m_effects[i]);
    for (qsizetype i = 0; i < m_subLayers.size(); ++i)
        m_subLayers[i]->applyParamsFromLayer(*layer.m_subLayers[i]);
    setAmount(layer.m_amount);
    if (history)
        history->setDisableHistoryRegistration(false);
}

// ---- queries

quint64 QXIPLayer::effectsHash() const
{
    // Every position counts and every bit of every parameter (the effects' own hashes), so a
    // restore that compares hashes never skips a layer whose values changed.
    ravx::render::Hasher h;
    // Counts go in ahead of the items to keep the two lists apart: two effects and no sublayers
    // feed 2, a, b, 0, while one effect and one sublayer feed 1, a, 1, b.
    h.add(quint64(m_effects.size()));
    for (const auto& effect : m_effects)
        h.add(effect->hash());
    h.add(quint64(m_subLayers.size()));
    for (const auto& layer : m_subLayers)
        h.add(layer->effectsHash());
    return h.value();
}

bool QXIPLayer::hasChanges() const
{
    for (const auto& effect : m_effects) {
        if (effect->hasChanges())
            return true;
    }
    for (const auto& layer : m_subLayers) {
        if (layer->hasChanges())
            return true;
    }
    // Reached when no effect or sublayer reports a change. An amount of 0.5 alone makes a dodge
    // and burn overlay changed, but not another kind of layer.
    return isDodgeBurnOverlayLayer() && m_amount != 1.0;
}
