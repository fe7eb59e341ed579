#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"

#include <algorithm>

// Values of effects at the same index, for as many as both lists have.
static void copyEffects(QXIPLayer& target, const QXIPLayer& source, bool overrideNonDefault, bool sameIdentifierOnly)
{
    const qsizetype count = std::min(target.effects().size(), source.effects().size());
    for (qsizetype i = 0; i < count; ++i) {
        const auto& mine = target.effects().at(i);
        const auto& theirs = source.effects().at(i);
        if (!mine || !theirs || (sameIdentifierOnly && mine->identifier() != theirs->identifier()))
            continue;
        mine->copyParamsFromEffect(*theirs, overrideNonDefault);
    }
}

void QXIPLayer::copyParamsFromLayer(const LayerPtr& source, const LayerPtr& duplicateFromLayer, bool adjustTransform,
                                    bool overrideNonDefault)
{
    if (!source || source.get() == this)
        return;
    const QXIPLayer& s = *source;

    m_isAdjustmentLayer = s.m_isAdjustmentLayer;
    setEnabled(s.isEnabled());
    // A source outside any document (a fresh catalogue layer) has no engine processor; the
    // layer keeps its own rather than losing its way to the engine.
    if (s.processor())
        setProcessor(s.processor());

    setAmount(s.amount());
    setEffectsAmount(s.effectsAmount());
    setName(s.name());
    setActive(s.isActive());
    setHidden(s.hidden());
    setMaskEnabled(s.maskEnabled());
    setDeleteMaskOnReset(s.deleteMaskOnReset());

    // A source without a texture file has nothing to load (its pixels come with the history name).
    if (!s.m_textureURL.isEmpty() && m_textureURL != s.m_textureURL)
        setTextureFromURLAdjustTransform(s.m_textureURL, adjustTransform);
    setTextureScaleMode(s.textureScaleMode());
    setAffineTransform(s.affineTransform());

    if (!isDevelopLayerOrDescendant())
        setParent(s.parent());
    m_historyTextureName = s.m_historyTextureName;

    if (const auto theirs = s.existingMask()) {
        theirs->saveMaskForce(true);
        const auto own = mask();
        own->setHistoryMaskName(theirs->historyMaskName());
        own->setBrushStack(theirs->brushStack());
    }

    setPresetUUID(s.presetUUID());
    m_workspace = s.workspace();
    if (s.m_blendMode)
        setBlendMode(s.m_blendMode);
    setDefaultBlendMode(s.defaultBlendMode());
    setBlendModeModified(s.blendModeModified());

    if (isDevelopLayerOrDescendant()) {
        // The develop filter keeps its shape: values go where the identifiers agree.
        const qsizetype count = std::min(m_subLayers.size(), s.m_subLayers.size());
        for (qsizetype i = 0; i < count; ++i) {
            const auto& mine = m_subLayers.at(i);
            const auto& theirs = s.m_subLayers.at(i);
            if (mine->identifier() == theirs->identifier())
                mine->copyParamsFromLayerOverrideNonDefault(theirs, overrideNonDefault);
        }
        copyEffects(*this, s, overrideNonDefault, true);
        return;
    }

    // Rebuilt from the catalogue in the source's order; the processor's list check brings
    // the engine list in line with the tree.
    m_subLayers.clear();
    if (s.m_subLayers.isEmpty()) {
        copyEffects(*this, s, overrideNonDefault, false);
        return;
    }
    const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
    for (const auto& theirs : s.m_subLayers) {
        const auto layer = provider->makeAdjustmentLayer(theirs->identifier(), source, duplicateFromLayer);
        if (!layer)
            continue;
        layer->copyParamsFromLayer(theirs, duplicateFromLayer, true, overrideNonDefault);
        addLayer(layer);
        copyEffects(*layer, *theirs, overrideNonDefault, false);
    }
    // Adding filters drops the preset association; the copy carries the source's.
    setPresetUUID(s.presetUUID());
}
