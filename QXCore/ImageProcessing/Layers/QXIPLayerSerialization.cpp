/*
 * Turns a layer's visible sublayers, with their effects and parameters, into nested QVariantMaps
 * in preset form, and builds the options map that selects among them. The one-argument
 * serializeWithOptions owns the cache map; the recursion collects copied texture paths in it by
 * reference, and they are merged once at the top. Nested sublayers go back through the
 * two-argument overload rather than straight to writeLayers, so a changed dodge-and-burn layer is
 * caught below the top level too. Option entries are matched to sublayers by position among the
 * visible ones, so both lists must keep the same order.
 */
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include "Frameworks/QXServices/QXMathUtils.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QVariantList>

namespace {

// The camera profile of the RAW develop effect.
const QString kCameraProfileParameter = QStringLiteral("Texture");

// YES as the options carry it: a boolean or a number, never a text.
bool isYes(const QVariant& value)
{
    // The type is checked before toBool because a text such as "true" would convert as well. An
    // invalid variant, which is what a missing key yields, ends in the default branch and counts
    // as no.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toBool();
    default:
        return false;
    }
}

// An optional that holds an invalid variant counts as empty. After a true result the callers may
// dereference optionalData().
bool hasOptionalData(const QXIPParameter& parameter)
{
    return parameter.optionalData() && parameter.optionalData()->isValid();
}

// Written unless do-not-reset; then only with optional data or away from the default.
bool isWritten(const QXIPParameter& parameter)
{
    if (parameter.doNotReset())
        return false;
    // Optional data is reason enough to write: a texture parameter whose number still equals its
    // default would otherwise lose the file it points to.
    return hasOptionalData(parameter)
        || !QXMathUtils::isFloat(
            parameter.value(), parameter.defaultValue(), QXIPLayer::kQXPresetValueTolerance);
}

// The file a texture or profile parameter points to, as stored in its optional data.
QString storedPath(const QXIPParameter& parameter)
{
    if (!hasOptionalData(parameter))
        return {};
    const QVariant& data = *parameter.optionalData();
    switch (parameter.optionalDataType()) {
    case QXIPParameter::OptionalDataFilePath:
        // A number would also convert to text, so the type is checked first and anything but a
        // string gives no path.
        return data.typeId() == QMetaType::QString ? data.toString() : QString();
    case QXIPParameter::OptionalDataFileInfo:
        return data.toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString();
    default:
        return {};
    }
}

// What stays the same for all effects written by one writeLayers call. Nested layers build their
// own context over the same cache, which is held by reference and must outlive the context.
struct WriteContext {
    bool dropCameraProfile = false;
    // Only the history's own copies are cached, so every cached path lies in its resources.
    std::shared_ptr<QXHistoryManagerProtocol> history;
    QVariantMap& cache;
};

// With dropCameraProfile the entry keeps just the number: the optional data, its type and the
// cached file are all left out, so nothing in it leads to the profile.
QVariantMap parameterEntry(const QXIPParameter& parameter, bool dropCameraProfile, WriteContext& context)
{
    QVariantMap entry;
    if (!dropCameraProfile) {
        if (hasOptionalData(parameter))
            entry.insert(QXIPLayer::kQXPresetOptionalDataKey, *parameter.optionalData());
        entry.insert(QXIPLayer::kQXPresetOptionalDataTypeKey, qint32(parameter.optionalDataType()));
        const QString path = storedPath(parameter);
        if (!path.isEmpty() && context.history) {
            if (const std::optional<QString> cached = context.history->cachedPathForTextureWithPath(path))
                context.cache.insert(path, *cached);
        }
    }
    // The mapper changes the number that is written, while isWritten has compared the unmapped
    // value with the default. The result is stored as a float, not a double.
    double value = parameter.value();
    if (const QXIPParameter::ValueMapper mapper = parameter.valueMapper())
        value = mapper(true, value);
    entry.insert(QXIPLayer::kQXPresetValueKey, float(value));
    return entry;
}

QVariantMap effectEntry(const QXIPEffect& effect, WriteContext& context)
{
    QVariantMap entry;
    entry.insert(QXIPLayer::kQXPresetIdentifierKey, effect.idForPreset());
    if (!effect.selectedPresetId().isEmpty())
        entry.insert(QXIPLayer::kQXPresetSelectedPresetIdKey, effect.selectedPresetId());
    // The parameter name alone does not identify the camera profile, since another effect may use
    // the same identifier. The effect has to match as well.
    const bool rawDevelop = effect.identifier() == QXImageEffectID::developCommonRaw();
    QVariantMap parameters;
    for (const auto& parameter : effect.parameters()) {
        if (!isWritten(*parameter))
            continue;
        const bool drop
            = context.dropCameraProfile && rawDevelop && parameter->identifier() == kCameraProfileParameter;
        parameters.insert(parameter->identifier(), parameterEntry(*parameter, drop, context));
    }
    // Inserted even when empty, so an effect with all parameters at their defaults still appears
    // in the preset.
    entry.insert(QXIPLayer::kQXPresetParametersKey, parameters);
    return entry;
}

// The options a filter's own sublayers are written with: the same camera-profile choice and
// the filter's own option entries, when its option entry has any.
QVariantMap nestedOptions(const std::optional<QVariantMap>& options, const QVariantMap& optionEntry)
{
    // Keys without a value are left out instead of being written empty, because writeLayers tests
    // with contains(): an empty list would mean that a choice was made and nothing chosen, and all
    // nested filters would be skipped.
    QVariantMap nested;
    if (options && options->contains(QXIPLayer::kQXSerializationOptionsSaveDCPKey))
        nested.insert(QXIPLayer::kQXSerializationOptionsSaveDCPKey,
            options->value(QXIPLayer::kQXSerializationOptionsSaveDCPKey));
    const QVariantMap own = optionEntry.value(QXIPLayer::kQXSerializationOptionsSublayersKey).toMap();
    if (own.contains(QXIPLayer::kQXPresetAdjustmentLayersKey))
        nested.insert(
            QXIPLayer::kQXPresetAdjustmentLayersKey, own.value(QXIPLayer::kQXPresetAdjustmentLayersKey));
    return nested;
}

QVariantMap writeLayers(const QXIPLayer& layer, const std::optional<QVariantMap>& options, QVariantMap& cache)
{
    WriteContext context { false, layer.historyManager(), cache };
    // Without the key the profile is kept; a key that is present but not a yes drops it.
    if (options && options->contains(QXIPLayer::kQXSerializationOptionsSaveDCPKey))
        context.dropCameraProfile = !isYes(options->value(QXIPLayer::kQXSerializationOptionsSaveDCPKey));
    const bool choosing = options && options->contains(QXIPLayer::kQXPresetAdjustmentLayersKey);
    const QVariantList optionEntries
        = choosing ? options->value(QXIPLayer::kQXPresetAdjustmentLayersKey).toList() : QVariantList();
    const bool overlay = layer.isDodgeBurnOverlayLayer();

    QVariantList entries;
    const QXIPLayer::Layers visible = layer.visibleLayers();
    for (qsizetype i = 0; i < visible.size(); ++i) {
        // value(i) past the end gives an invalid variant and so an empty map. With three visible
        // filters and two option entries the third filter is skipped when choosing. The index
        // counts skipped filters too, which keeps both lists in step.
        const QVariantMap optionEntry = optionEntries.value(i).toMap();
        // A filter without an option entry of its own was not chosen.
        if (choosing && !isYes(optionEntry.value(QXIPLayer::kQXSerializationOptionsSerializeKey)))
            continue;
        const auto& sublayer = visible.at(i);
        QVariantMap entry;
        if (!sublayer->identifier().isEmpty())
            entry.insert(QXIPLayer::kQXPresetIdentifierKey, sublayer->identifier());
        entry.insert(QXIPLayer::kQXPresetLayerUUIDKey, sublayer->layerUUID());
        // An overlay's filters and blend modes are the dodge-and-burn machinery, never preset content.
        if (!overlay && !sublayer->visibleLayers().isEmpty())
            entry.insert(QXIPLayer::kQXPresetSublayersKey,
                sublayer->serializeWithOptions(nestedOptions(options, optionEntry), cache));
        QVariantList effects;
        for (const auto& effect : sublayer->effects())
            effects.append(effectEntry(*effect, context));
        entry.insert(QXIPLayer::kQXPresetEffectsKey, effects);
        entry.insert(QXIPLayer::kQXPresetEnabledKey, sublayer->isEnabled());
        if (!overlay)
            entry.insert(QXIPLayer::kQXPresetBlendModeIdentifierKey, sublayer->blendMode()->identifier());
        entry.insert(QXIPLayer::kQXPresetAmountKey, float(sublayer->amount()));
        entry.insert(QXIPLayer::kQXPresetLayerTypeKey, sublayer->layerType());
        entries.append(entry);
    }
    return { { QXIPLayer::kQXPresetAdjustmentLayersKey, entries } };
}

QVariantMap withCachedResources(QVariantMap dictionary, const QVariantMap& cache)
{
    if (cache.isEmpty())
        return dictionary;
    // The dictionary may already hold resources, as a freshly made dodge-and-burn filter brings
    // its own. They are kept, and for the same path the entry from cache wins.
    QVariantMap resources = dictionary.value(QXIPLayer::kQXPresetCachedResourcesKey).toMap();
    resources.insert(cache);
    dictionary.insert(QXIPLayer::kQXPresetCachedResourcesKey, resources);
    return dictionary;
}

} // namespace

QVariantMap QXIPLayer::serializeWithOptions(const std::optional<QVariantMap>& options) const
{
    QVariantMap cache;
    // The cache is passed on by reference, so withCachedResources sees what the inner call has
    // collected, in whichever order the arguments are evaluated.
    return withCachedResources(serializeWithOptions(options, cache), cache);
}

QVariantMap QXIPLayer::serializeWithOptions(
    const std::optional<QVariantMap>& options, QVariantMap& cacheResources) const
{
    if (isDodgeBurnLayer() && hasChanges()) {
        // Painted dodge and burn never reaches a preset: the preset gets the filter as the
        // catalogue makes it. Written as it stands, so a catalogue layer that itself counts
        // as changed cannot lead back here.
        const auto fresh
            = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kQXDodgeBurnLayerIdentifier);
        if (!fresh)
            return { { kQXPresetAdjustmentLayersKey, QVariantList() } };
        // The fresh filter collects into its own map, so its resources are stored beside its own
        // entries and do not pass through cacheResources.
        QVariantMap freshCache;
        return withCachedResources(writeLayers(*fresh, std::nullopt, freshCache), freshCache);
    }
    return writeLayers(*this, options, cacheResources);
}

// Builds one entry for each visible sublayer in the order writeLayers walks them, all switched on.
// Nested options go under the sublayers key, where nestedOptions looks for them. A caller
// deselects a filter by changing its entry, not by removing it, since removal would shift the
// later ones.
QVariantMap QXIPLayer::defaultSerializationOptions() const
{
    QVariantList entries;
    for (const auto& sublayer : visibleLayers()) {
        QVariantMap entry { { kQXSerializationOptionsSerializeKey, true } };
        if (!sublayer->identifier().isEmpty())
            entry.insert(kQXSerializationOptionsIdentifierKey, sublayer->identifier());
        if (!sublayer->name().isEmpty())
            entry.insert(kQXSerializationOptionsNameKey, sublayer->name());
        if (!sublayer->visibleLayers().isEmpty())
            entry.insert(kQXSerializationOptionsSublayersKey, sublayer->defaultSerializationOptions());
        entries.append(entry);
    }
    return { { kQXPresetAdjustmentLayersKey, entries } };
}
