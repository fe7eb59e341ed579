/*
 * Rebuilds a preset's adjustment layers from nested variant maps and hands them to the processor
 * in one call. layerFromEntry() makes a layer through the shared effects provider, fills its
 * effects by way of applyParameters(), then calls itself for the sublayers. Entries that give no
 * layer are skipped, so one usable top-level entry is enough to install the preset.
 */
#include "Classes/Batch/QXBatchPresetLayers.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/Presets/QXPreset.h"

namespace {

using Keys = QXIPLayer;

// Walks the effect's own parameters and looks each up in the stored map, so stored entries without
// a matching parameter are ignored.
void applyParameters(QXIPEffect& effect, const QVariantMap& parameters)
{
    for (const auto& parameter : effect.parameters()) {
        const QVariant stored = parameters.value(parameter->identifier());
        if (stored.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = stored.toMap();
        // Handled before the number check, so a parameter that stores only optional data still
        // gets it.
        if (entry.contains(Keys::kQXPresetOptionalDataKey))
            parameter->setOptionalData(entry.value(Keys::kQXPresetOptionalDataKey),
                                       entry.value(Keys::kQXPresetOptionalDataTypeKey).toULongLong());
        bool ok = false;
        double value = entry.value(Keys::kQXPresetValueKey).toDouble(&ok);
        if (!ok)
            continue;
        // Stored in the slider's form.
        if (const QXIPParameter::ValueMapper mapper = parameter->valueMapper())
            value = mapper(false, value);
        parameter->setValue(value);
    }
}

std::shared_ptr<QXIPLayer> layerFromEntry(const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& superlayer,
                                          int depth)
{
    const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
    const QString identifier = entry.value(Keys::kQXPresetIdentifierKey).toString();
    // The depth limit bounds the recursion: top-level entries start at 0, so at most kMaxNesting +
    // 1 levels are built.
    if (!provider || identifier.isEmpty() || depth > QXIPEffectsProvider::kMaxNesting)
        return nullptr;
    auto layer = provider->makeAdjustmentLayer(identifier, superlayer);
    if (!layer)
        return nullptr;
    for (const QVariant& stored : entry.value(Keys::kQXPresetEffectsKey).toList()) {
        const QVariantMap effectEntry = stored.toMap();
        const QString effectId = effectEntry.value(Keys::kQXPresetIdentifierKey).toString();
        for (const auto& effect : layer->effects()) {
            if (effect->idForPreset() != effectId)
                continue;
            // The selection is set before the parameters, so the stored parameter values are
            // applied last.
            if (effectEntry.contains(Keys::kQXPresetSelectedPresetIdKey))
                effect->setSelectedPresetId(effectEntry.value(Keys::kQXPresetSelectedPresetIdKey).toString());
            applyParameters(*effect, effectEntry.value(Keys::kQXPresetParametersKey).toMap());
        }
    }
    const QVariantList sublayers
        = entry.value(Keys::kQXPresetSublayersKey).toMap().value(Keys::kQXPresetAdjustmentLayersKey).toList();
    // A sublayer that cannot be built is left out and its siblings are still added.
    for (const QVariant& sub : sublayers)
        if (auto child = layerFromEntry(sub.toMap(), layer, depth + 1))
            layer->addLayer(child);
    if (entry.contains(Keys::kQXPresetEnabledKey))
        layer->setEnabled(entry.value(Keys::kQXPresetEnabledKey).toBool());
    bool ok = false;
    const double amount = entry.value(Keys::kQXPresetAmountKey).toDouble(&ok);
    // Without a readable amount the layer keeps the one it was made with.
    if (ok)
        layer->setAmount(amount);
    return layer;
}

} // namespace

bool qxbatchpreset::installBatchLayersCreatedWithPreset(const QXPreset& preset, QXRavxProcessor& processor)
{
    // The cast also gives null for an active layer that is not a QXIPLayer, and the call then
    // returns false.
    const auto active = std::dynamic_pointer_cast<QXIPLayer>(processor.activeLayer());
    if (!active)
        return false;
    QList<std::shared_ptr<QXIPLayer>> layers;
    for (const QVariant& entry : preset.layersInfo().value(QXPreset::kAdjustmentLayersKey).toList())
        if (auto layer = layerFromEntry(entry.toMap(), active, 0))
            layers.append(layer);
    // Returning here means the processor is not asked to apply a preset that yielded no layers.
    if (layers.isEmpty())
        return false;
    processor.applyPresetWithLayers(layers, preset.uuid(), active);
    return true;
}
