/*
 * Turns a stored dictionary into a QXLayerState in two passes. initWithDic first builds the
 * structure, asking the effects provider for a fresh layer or effect per entry, and then hands the
 * dictionary to updateWithInfo. That second pass writes the plain fields and goes down into the
 * sublayer snapshots and effects, pairing them with entries by index and then comparing
 * identifiers. It only fills what already exists and appends nothing, so the structure has to be
 * in place before it runs.
 */
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"

#include "Frameworks/QXClasses/QXWindowsPath.h"
#include "QXCore/Helpers/AffineTransformAddition.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QFileInfo>

// Reading layer-state dictionaries. A read snapshot has the structure of the current
// catalogue (its sublayers are captures of fresh catalogue layers); the dictionary only
// supplies values, matched by position and identifier. Nothing in a dictionary is required.

namespace {

// Strips at most one prefix, so the RAW and the plain form of one effect compare equal; an
// identifier with neither prefix comes back unchanged.
QString withoutVariantPrefix(const QString& identifier)
{
    if (identifier.startsWith(QXIPEffect::kRawIdentifierPart))
        return identifier.mid(QXIPEffect::kRawIdentifierPart.size());
    if (identifier.startsWith(QXIPEffect::kPlainIdentifierPart))
        return identifier.mid(QXIPEffect::kPlainIdentifierPart.size());
    return identifier;
}

// A Windows path needs its own splitting, because QFileInfo takes the backslash as a separator on
// Windows only.
QString lastPathComponent(const QString& path)
{
    return isWinPath(path) ? lastWinPathComponent(path) : QFileInfo(path).fileName();
}

// The suffix is what follows the last dot, lowercased here, so upper-case extensions match as
// well.
bool isCompressedImageDataName(const QString& name)
{
    return QFileInfo(name).suffix().toLower() == QXIPLayer::kQXCompressedImageDataExtension;
}

// Lays one effect entry's values over `effect`.
void overlayEffect(QXIPEffect& effect, const QVariantMap& entry)
{
    // Set before the identifiers are compared, so the preset id is taken even when the entry's
    // values are then passed over; an entry without the key gives an empty id.
    effect.setSelectedPresetId(entry.value(QXLayerState::kSelectedPresetIdKey).toString());
    const QString stored = entry.value(QXLayerState::kEffectIdentifierKey).toString();
    if (withoutVariantPrefix(effect.identifier()) != withoutVariantPrefix(stored))
        return;
    // A RAW variant's values read into the plain variant (or back) go by slider position.
    const bool crossesVariants = effect.identifier() != stored;
    // Records are keyed by parameter identifier. A record that matches no parameter changes
    // nothing, and a parameter without a record keeps the value it has.
    const QVariantMap records = entry.value(QXLayerState::kParametersKey).toMap();
    for (auto record = records.begin(); record != records.end(); ++record) {
        const QVariantMap values = record.value().toMap();
        for (const auto& parameter : effect.parameters()) {
            if (parameter->identifier() != record.key())
                continue;
            // The plain value is only the starting point. A stored normalized value replaces it
            // and goes through the parameter's mapper; when variants are crossed without one, the
            // plain value itself goes through the mapper. With no mapper the number is set as it
            // stands.
            double value = values.value(QXLayerState::kValueKey).toDouble();
            const bool hasNormalized = values.contains(QXLayerState::kNormalizedValueKey);
            if (hasNormalized || crossesVariants) {
                if (hasNormalized)
                    value = values.value(QXLayerState::kNormalizedValueKey).toDouble();
                if (const auto mapper = parameter->normalizedValueMapper())
                    value = mapper(false, value);
            }
            parameter->setValue(value);
            const QVariant data = values.value(QXLayerState::kOptionalDataKey);
            const quint64 type = quint64(values.value(QXLayerState::kOptionalDataTypeKey).toLongLong());
            const auto current = parameter->optionalData();
            // Equal content is no change: a restore of unchanged data leaves the engine alone.
            const bool same = type == parameter->optionalDataType()
                && (current ? data.isValid() && *current == data : !data.isValid());
            if (!same)
                parameter->setOptionalData(data, type);
        }
    }
}

} // namespace

// Keeps the map entries in their order and drops the rest; a missing value or one that is no list
// gives an empty list.
QVariantList QXLayerState::mapsOf(const QVariant& value)
{
    QVariantList maps;
    for (const QVariant& entry : value.toList())
        if (entry.typeId() == QMetaType::QVariantMap)
            maps.append(entry);
    return maps;
}

// With skipSublayersAndEffects both lists stay empty and only the layer's own plain fields are
// read.
std::shared_ptr<QXLayerState> QXLayerState::initWithDic(
    const QVariantMap& dictionary, const std::shared_ptr<QXIPLayer>& layer, bool skipSublayersAndEffects)
{
    auto state = std::make_shared<QXLayerState>();
    // A copy, because the effects list may be replaced below while the caller's dictionary stays
    // as it is.
    QVariantMap overlay = dictionary;
    if (!skipSublayersAndEffects) {
        const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
        for (const QVariant& entry : mapsOf(dictionary.value(kSubLayersStatesKey))) {
            const QString identifier = entry.toMap().value(kLayerIdentifierKey).toString();
            if (const auto fresh = provider->makeAdjustmentLayer(identifier, layer))
                state->m_subLayersStates.append(initWithLayer(*fresh));
        }
        // The layer's own effects (a sharpen layer carries its effect at the top) are made
        // again from their entries, so that applying the state keeps them.
        QVariantList kept;
        // `kept` grows in step with m_effects, since overlayEffects pairs them by index. From
        // entries A, unknown, B come the effects A, B and the kept entries A, B, so B's values are
        // found at index 1; the unfiltered list would offer the unknown entry there.
        for (const QVariant& entry : mapsOf(dictionary.value(kEffectsArrayKey))) {
            const QString identifier = entry.toMap().value(kEffectIdentifierKey).toString();
            if (identifier.isEmpty())
                continue;
            if (auto effect = QXIPEffectsProvider::createEffectWithIdentifier(identifier, layer)) {
                state->m_effects.append(std::move(effect));
                kept.append(entry);
            }
        }
        if (dictionary.contains(kEffectsArrayKey))
            overlay.insert(kEffectsArrayKey, kept);
    }
    // Has to come last: updateWithInfo overlays only the sublayers and effects appended above.
    state->updateWithInfo(overlay, skipSublayersAndEffects);
    return state;
}

// Stops at the shorter of the two lists, so surplus entries are ignored and surplus effects keep
// their values.
void QXLayerState::overlayEffects(const QVariantList& entries)
{
    for (qsizetype i = 0; i < entries.size() && i < m_effects.size(); ++i) {
        if (m_effects[i] && entries[i].typeId() == QMetaType::QVariantMap)
            overlayEffect(*m_effects[i], entries[i].toMap());
    }
}

// A missing key has one of three results. Texts such as the name become empty, the amounts and the
// enabled flag return to their defaults, and the layer UUID, mask flag, texture scale mode and
// preferred canvas size keep what the state already held.
void QXLayerState::updateWithInfo(const QVariantMap& dictionary, bool skipSublayersAndEffects)
{
    const auto text = [&](const QString& key) { return dictionary.value(key).toString(); };

    m_stateIdentifier = text(kIdentifierKey);
    if (dictionary.contains(kLayerUUIDKey))
        m_layerUUID = text(kLayerUUIDKey);
    m_name = text(kNameKey);
    m_layerIdentifier = text(kLayerIdentifierKey);

    if (!skipSublayersAndEffects) {
        // Recurses only where the identifiers at one index agree; otherwise the sublayer keeps the
        // values captured from its fresh layer.
        const QVariantList sublayers = dictionary.value(kSubLayersStatesKey).toList();
        for (qsizetype i = 0; i < sublayers.size() && i < m_subLayersStates.size(); ++i) {
            const QVariantMap entry = sublayers[i].toMap();
            if (m_subLayersStates[i]->layerIdentifier() == entry.value(kLayerIdentifierKey).toString())
                m_subLayersStates[i]->updateWithInfo(entry, false);
        }
        overlayEffects(dictionary.value(kEffectsArrayKey).toList());
    }

    // No stored amount means full strength, 1.
    m_stateAmount = dictionary.contains(kAmountKey) ? dictionary.value(kAmountKey).toFloat() : 1.0f;
    m_effectsAmount
        = dictionary.contains(kEffectsAmountKey) ? double(dictionary.value(kEffectsAmountKey).toFloat()) : 1.0;
    m_enabled = dictionary.contains(kEnabledKey) ? dictionary.value(kEnabledKey).toBool() : true;
    if (dictionary.contains(kMaskEnabledKey))
        m_maskEnabled = dictionary.value(kMaskEnabledKey).toBool();
    if (dictionary.contains(kTextureScaleModeKey))
        m_textureScaleMode = quint64(dictionary.value(kTextureScaleModeKey).toLongLong());
    m_texturePath = text(kTexturePathKey);

    // A stored transform wins and leaves m_adjustTransform alone. Without one, a texture path
    // decides the flag: false for a Windows-form path with the compressed extension, true for any
    // other path.
    if (dictionary.value(kTransformKey).typeId() == QMetaType::QVariantMap) {
        m_transform = qxaffine::affineTransformFromDictionary(dictionary.value(kTransformKey).toMap());
    } else if (!m_texturePath.isEmpty()) {
        // A compressed copy made on Windows was already fitted when it was written.
        m_adjustTransform
            = !(isWinPath(m_texturePath) && isCompressedImageDataName(lastWinPathComponent(m_texturePath)));
    }

    // When the key is absent, the name is recovered from the texture path, provided its last
    // component has the compressed extension. A key that is present but empty stays empty.
    m_historyTextureName = text(kHistoryTextureNameKey);
    if (!dictionary.contains(kHistoryTextureNameKey) && !m_texturePath.isEmpty()) {
        const QString last = lastPathComponent(m_texturePath);
        if (isCompressedImageDataName(last))
            m_historyTextureName = last;
    }
    if (dictionary.contains(kPreferredCanvasSizeKey))
        m_preferredCanvasSize = sizeFromString(text(kPreferredCanvasSizeKey));

    m_historyMaskName = text(kHistoryMaskNameKey);
    // Resetting keeps "no log stored" distinct from a stored log that is empty.
    if (dictionary.value(kHistoryBrushStackKey).typeId() == QMetaType::QVariantList)
        m_historyBrushStack = dictionary.value(kHistoryBrushStackKey).toList();
    else
        m_historyBrushStack.reset();
    m_blendModeIdentifier = text(kBlendModeIdentifierKey);
    m_blendModeModified = dictionary.value(kBlendModeModifiedKey).toBool();
    m_presetUUID = text(kPresetUUIDKey);
    m_hidden = dictionary.value(kHiddenKey).toBool();
}
