/*
 * Takes a snapshot of a live layer, writes it as a dictionary and reduces that to a hash. Capture
 * goes down the layer tree through the sublayers' own cached states, and writing follows the same
 * tree of snapshots. Because effects are shared with the layer, a dictionary or hash made later
 * shows their values at that later time. The comparison of two effects and the text form of sizes
 * stand apart and keep no state.
 */
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"

#include "Frameworks/QXClasses/QXDictionarySerialization.h"
#include "Platform/QXUUID.h"
#include "QXCore/Helpers/AffineTransformAddition.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

// Capture, writing and the content hash of layer states.

std::shared_ptr<QXLayerState> QXLayerState::initWithLayer(QXIPLayer& layer)
{
    auto state = std::make_shared<QXLayerState>();
    state->m_stateIdentifier = qxNewUUIDString();
    state->m_layerUUID = layer.layerUUID();
    state->m_layerIdentifier = layer.identifier();
    state->m_stateAmount = float(layer.amount());
    state->m_effectsAmount = layer.effectsAmount();
    state->m_enabled = layer.isEnabled();
    state->m_transform = layer.affineTransform();
    state->m_preferredCanvasSize = layer.canvasSize();
    state->m_name = layer.name();
    state->m_maskEnabled = layer.maskEnabled();
    state->m_textureScaleMode = layer.textureScaleMode();
    if (const auto mode = layer.blendMode())
        state->m_blendModeIdentifier = mode->identifier();
    state->m_blendModeModified = layer.blendModeModified();
    state->m_texturePath = layer.textureURL();
    state->m_historyTextureName = layer.historyTextureName();
    state->m_presetUUID = layer.presetUUID();
    state->m_hidden = layer.hidden();
    state->m_effects = layer.effects();
    for (const auto& sublayer : layer.layers()) {
        // A sublayer's state comes from its cache, so the parent may share a snapshot that already
        // exists. A direct capture is made only when the cached state is of another type.
        auto substate = std::dynamic_pointer_cast<QXLayerState>(sublayer->state());
        if (!substate)
            substate = initWithLayer(*sublayer);
        state->m_subLayersStates.append(std::move(substate));
    }
    if (layer.hasMask()) {
        const auto mask = layer.mask();
        // The raster goes to the history first, so the state names a file that is there.
        mask->saveMask();
        state->m_historyMaskName = mask->historyMaskName();
        // A mask always has a log, if only an empty one: the dictionary says so.
        state->m_historyBrushStack = mask->historyBrushStack();
    }
    return state;
}

// Starts from the effect's catalogue record and lays the live values over it. Whatever else the
// record holds stays, including entries for parameters the effect does not list.
QVariantMap QXLayerState::effectEntry(const QXIPEffect& effect)
{
    QVariantMap entry = effect.effectInfo();
    // Without a catalogue record the entry still needs the identifier, or nothing would tell which
    // effect the values belong to.
    if (entry.isEmpty())
        entry.insert(kEffectIdentifierKey, effect.identifier());
    entry.insert(kSelectedPresetIdKey, effect.selectedPresetId());
    QVariantMap parameters = entry.value(kParametersKey).toMap();
    for (const auto& parameter : effect.parameters()) {
        QVariantMap record = parameters.value(parameter->identifier()).toMap();
        if (const auto data = parameter->optionalData())
            record.insert(kOptionalDataKey, *data);
        else
            record.remove(kOptionalDataKey);
        record.insert(kOptionalDataTypeKey, qint64(parameter->optionalDataType()));
        // The value is narrowed to float first, so 0.1 is written as about 0.100000001490116. The
        // normalized value below is worked out from the unrounded one.
        record.insert(kValueKey, double(float(parameter->value())));
        if (const auto mapper = parameter->normalizedValueMapper())
            record.insert(kNormalizedValueKey, mapper(true, parameter->value()));
        parameters.insert(parameter->identifier(), record);
    }
    entry.insert(kParametersKey, parameters);
    return entry;
}

// Empty texts, empty lists and unset optionals leave their key out, while numbers and flags are
// written even when zero or false. A reader can therefore tell "not set" from "set to zero" only
// for the optional keys.
QVariantMap QXLayerState::serializeWithoutIdentifiers(bool withoutIdentifiers) const
{
    QVariantMap dictionary;
    if (!m_name.isEmpty())
        dictionary.insert(kNameKey, m_name);
    if (!m_layerIdentifier.isEmpty())
        dictionary.insert(kLayerIdentifierKey, m_layerIdentifier);
    if (!m_layerUUID.isEmpty())
        dictionary.insert(kLayerUUIDKey, m_layerUUID);
    if (!m_effects.isEmpty()) {
        QVariantList effects;
        // Null effects are skipped, so an entry's index in the written list can be lower than the
        // effect's index in the snapshot.
        for (const auto& effect : m_effects)
            if (effect)
                effects.append(effectEntry(*effect));
        dictionary.insert(kEffectsArrayKey, effects);
    }
    if (!m_subLayersStates.isEmpty()) {
        QVariantList sublayers;
        for (const auto& substate : m_subLayersStates)
            sublayers.append(substate->serializeWithoutIdentifiers(withoutIdentifiers));
        dictionary.insert(kSubLayersStatesKey, sublayers);
    }
    dictionary.insert(kAmountKey, double(m_stateAmount));
    dictionary.insert(kEffectsAmountKey, double(float(m_effectsAmount)));
    if (!withoutIdentifiers && !m_stateIdentifier.isEmpty())
        dictionary.insert(kIdentifierKey, m_stateIdentifier);
    dictionary.insert(kEnabledKey, m_enabled);
    dictionary.insert(kMaskEnabledKey, m_maskEnabled);
    dictionary.insert(kTextureScaleModeKey, qint64(m_textureScaleMode));
    if (m_transform)
        dictionary.insert(kTransformKey, qxaffine::dictionary(*m_transform));
    // Only a size with both sides zero counts as unset; one with a single zero side is still
    // written.
    if (m_preferredCanvasSize.width() != 0 || m_preferredCanvasSize.height() != 0)
        dictionary.insert(kPreferredCanvasSizeKey, stringFromSize(m_preferredCanvasSize));
    if (!m_blendModeIdentifier.isEmpty())
        dictionary.insert(kBlendModeIdentifierKey, m_blendModeIdentifier);
    dictionary.insert(kBlendModeModifiedKey, m_blendModeModified);
    if (!m_texturePath.isEmpty())
        dictionary.insert(kTexturePathKey, m_texturePath);
    if (!m_historyTextureName.isEmpty())
        dictionary.insert(kHistoryTextureNameKey, m_historyTextureName);
    if (!m_historyMaskName.isEmpty())
        dictionary.insert(kHistoryMaskNameKey, m_historyMaskName);
    // An empty log is written as an empty list, and only an unset one is left out, so "a mask
    // without strokes" stays apart from "no mask".
    if (m_historyBrushStack)
        dictionary.insert(kHistoryBrushStackKey, *m_historyBrushStack);
    if (!withoutIdentifiers && !m_presetUUID.isEmpty())
        dictionary.insert(kPresetUUIDKey, m_presetUUID);
    dictionary.insert(kHiddenKey, m_hidden);
    return dictionary;
}

// Leaving out the snapshot's own identifier lets two captures of an unchanged layer hash alike,
// although each capture draws a new one. The layer UUID stays in, so two layers with the same
// settings but different UUIDs hash differently. Values enter at float precision, so a smaller
// change does not show.
QString QXLayerState::stateHash() const
{
    return md5(plistSerialization(serializeWithoutIdentifiers(true)));
}

bool QXLayerState::effectsHaveEqualValues(const QXIPEffect& a, const QXIPEffect& b)
{
    if (a.identifier() != b.identifier())
        return false;
    const auto ours = a.parameters();
    const auto theirs = b.parameters();
    if (ours.size() != theirs.size())
        return false;
    // Parameters are paired by position, so the same parameters in another order count as
    // different.
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const QXIPParameter& p = *ours[i];
        const QXIPParameter& q = *theirs[i];
        if (p.identifier() != q.identifier() || p.optionalDataType() != q.optionalDataType())
            return false;
        // NaN never equals itself, so without this test an effect holding one would differ even
        // from an exact copy. The sign test does the reverse for 0.0 and -0.0, which == takes as
        // equal.
        const bool bothNaN = std::isnan(p.value()) && std::isnan(q.value());
        if (!bothNaN && !(p.value() == q.value() && std::signbit(p.value()) == std::signbit(q.value())))
            return false;
        const auto pd = p.optionalData();
        const auto qd = q.optionalData();
        // Data on one side only is a difference; contents are compared only when both sides have
        // some.
        if (bool(pd) != bool(qd) || (pd && pd != qd && *pd != *qd))
            return false;
    }
    return true;
}

QString QXLayerState::stringFromSize(const QSizeF& size)
{
    // The shortest form that reads back as the same double: 1920 by 1080.5 gives "{1920, 1080.5}".
    // A very small side can come out with an exponent, such as 1e-07, which sizeFromString
    // accepts.
    const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    return QStringLiteral("{%1, %2}").arg(number(size.width()), number(size.height()));
}

QSizeF QXLayerState::sizeFromString(const QString& text)
{
    // Matches numbers wherever they stand, so braces, commas and spaces need no parsing. "{1920,
    // 1080}" gives 1920 and 1080, a third number is ignored, and "{1920}" gives the zero size.
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    auto matches = number.globalMatch(text);
    double values[2] = { 0, 0 };
    for (double& value : values) {
        if (!matches.hasNext())
            return QSizeF(0, 0);
        value = matches.next().captured().toDouble();
        // A number that is not finite once read voids the whole size, since it would spoil the
        // ratios worked out from it.
        if (!std::isfinite(value))
            return QSizeF(0, 0);
    }
    return QSizeF(values[0], values[1]);
}
