/*
 * Walks the state files of the history folder and adds the missing slider positions to their
 * temperature and tint records. Each state is taken apart from layers to sublayers to effects to
 * parameter records, and rebuilt on the way back as changed copies. One cache of as-shot values is
 * handed down the whole walk. What can't be read or measured is passed through as it was, and a
 * file is written only if its dictionary changed.
 */
#include "QXCore/Services/History/QXHistoryManager.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/Helpers/QXValueNormalization.h"
#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Platform/QXDispatch.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

// States written before white balance kept its slider positions get them here, measured
// against the as-shot white balance of the image each layer shows.

namespace {

using Keys = QXClearHistoryHelper;

// Only numeric variants count, so text that looks like a number is not converted. NaN and
// infinities give none, which keeps them out of the calculations below.
std::optional<double> numberFrom(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The record is a copy: a change to it takes effect only once it is inserted into the parameters
// again.
std::optional<QVariantMap> recordOf(const QVariantMap& parameters, const QString& identifier)
{
    const QVariant record = parameters.value(identifier);
    if (record.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return record.toMap();
}

// A missing record lacks nothing, so it never causes a measurement. Only the presence of the key
// counts, not what it holds.
bool lacksNormalizedValue(const std::optional<QVariantMap>& record)
{
    return record && !record->contains(QXHistoryManager::kParameterNormalizedValueKey);
}

// A slider position, or none for a record without a usable "Value".
std::optional<double> normalized(const std::optional<QVariantMap>& record, bool temperature, double asShot)
{
    if (!record)
        return std::nullopt;
    const std::optional<double> value = numberFrom(record->value(QXHistoryManager::kParameterValueKey));
    if (!value)
        return std::nullopt;
    // Temperature goes through the nonlinear scale and tint through the linear one, each with its
    // own range and with the as-shot value as reference. A result that isn't finite is dropped
    // below, so it is never stored.
    const double position = temperature
        ? qxvalues::nonlinearNormalizeValue(
            *value, QXHistoryManager::kMinTemperature, QXHistoryManager::kMaxTemperature, asShot, true)
        : qxvalues::linearNormalizeValue(
            *value, QXHistoryManager::kMinTint, QXHistoryManager::kMaxTint, asShot, true);
    if (!std::isfinite(position))
        return std::nullopt;
    return position;
}

// Keeps the length and order of the list: entries that are no dictionaries stay in place
// unchanged. A value that is no list gives an empty one.
QVariantList mapEach(const QVariant& list, const std::function<QVariantMap(const QVariantMap&)>& change)
{
    QVariantList changed;
    for (const QVariant& entry : list.toList())
        changed.append(entry.typeId() == QMetaType::QVariantMap ? QVariant(change(entry.toMap())) : entry);
    return changed;
}

} // namespace

// The cache lives for this one run; a caller that has a cache of its own passes it to the overload
// below.
void QXHistoryManager::migrateToNormalizedTemperatureAndTint()
{
    QXAsShotWhiteBalanceCache textureTemperatureTintDicts;
    migrateToNormalizedTemperatureAndTint(textureTemperatureTintDicts);
}

void QXHistoryManager::migrateToNormalizedTemperatureAndTint(
    QXAsShotWhiteBalanceCache& textureTemperatureTintDicts)
{
    Q_ASSERT(qxdispatch::isMainThread());
    writeDeferredStates(); // the listing below sees every state
    const QString folder = historyFolderPath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || !folderInfo.isReadable()) {
        QXLOG(QStringLiteral("[[NSFileManager defaultManager] contentsOfDirectoryAtPath:%1 error:%2]")
                  .arg(folder, QStringLiteral("not a readable folder")));
        return;
    }
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& item : items) {
        if (item.suffix() != QXHistoryStateFile::kStateExtension)
            continue;
        const QString uuid = item.completeBaseName();
        // A link is not followed: it counts as unreadable and is skipped, and the run goes on with
        // the next file.
        const std::optional<QVariantMap> state
            = item.isSymLink() ? std::nullopt : QXHistoryStateFile::read(folder, uuid);
        if (!state) {
            QXLOG(QStringLiteral("[[NSDictionary alloc] initWithContentsOfFile:%1]").arg(item.filePath()));
            continue;
        }
        const auto migrate = [&](const QVariantMap& layer) {
            return addNormalizedValuesToLayerState(layer, textureTemperatureTintDicts);
        };
        QVariantMap migrated = *state;
        const QVariant initial = state->value(Keys::kInitialLayerDictionaryKey);
        if (initial.typeId() == QMetaType::QVariantMap)
            migrated.insert(Keys::kInitialLayerDictionaryKey, migrate(initial.toMap()));
        // The test keeps a state without layers from gaining an empty list, which would make it
        // differ from the original and be written again.
        if (state->contains(Keys::kLayersKey))
            migrated.insert(Keys::kLayersKey, mapEach(state->value(Keys::kLayersKey), migrate));
        // Equal dictionaries mean that nothing was added, so the file is left untouched.
        if (migrated == *state)
            continue;
        if (!QXHistoryStateFile::write(folder, uuid, migrated))
            QXLOG(QStringLiteral("![%1 writeToFile:%2 atomically:YES]").arg(uuid, item.filePath()));
    }
    dropCachedHistorySizes();
}

// Finds the image to measure for a top-level layer. Without a texture path, or without a cached
// file for it, the layer comes back unchanged, sublayers included.
QVariantMap QXHistoryManager::addNormalizedValuesToLayerState(
    const QVariantMap& layerState, QXAsShotWhiteBalanceCache& textureTemperatureTintDicts)
{
    const QVariant texture = layerState.value(Keys::kTexturePathKey);
    if (texture.typeId() != QMetaType::QString || texture.toString().isEmpty())
        return layerState;
    const std::optional<QString> cached = cachedPathForTextureWithPath(texture.toString());
    if (!cached)
        return layerState;
    return addNormalizedValuesToLayerState(layerState, *cached, textureTemperatureTintDicts);
}

QVariantMap QXHistoryManager::addNormalizedValuesToLayerState(const QVariantMap& layerState,
    const QString& texturePath, QXAsShotWhiteBalanceCache& textureTemperatureTintDicts)
{
    QVariantMap migrated = layerState;
    // Sublayers are measured against the image of the layer that contains them, at any depth; a
    // texture path of their own is not looked up.
    migrated.insert(Keys::kSubLayersStatesKey,
        mapEach(layerState.value(Keys::kSubLayersStatesKey), [&](const QVariantMap& sublayer) {
            return addNormalizedValuesToLayerState(sublayer, texturePath, textureTemperatureTintDicts);
        }));
    migrated.insert(Keys::kEffectsArrayKey,
        addNormalizedValuesToEffects(
            layerState.value(Keys::kEffectsArrayKey).toList(), texturePath, textureTemperatureTintDicts));
    return migrated;
}

// Returns as many effects as it gets, in the same order, because one that can't be migrated is
// appended as it is.
QVariantList QXHistoryManager::addNormalizedValuesToEffects(const QVariantList& effects,
    const QString& texturePath, QXAsShotWhiteBalanceCache& textureTemperatureTintDicts)
{
    QVariantList migrated;
    for (const QVariant& effectValue : effects) {
        const QVariant parametersValue = effectValue.toMap().value(Keys::kParametersKey);
        if (effectValue.typeId() != QMetaType::QVariantMap
            || parametersValue.typeId() != QMetaType::QVariantMap) {
            migrated.append(effectValue);
            continue;
        }
        QVariantMap parameters = parametersValue.toMap();
        std::optional<QVariantMap> temperature = recordOf(parameters, kTemperatureParameterIdentifier);
        std::optional<QVariantMap> tint = recordOf(parameters, kTintParameterIdentifier);
        // Only records that lack a position are worth measuring the image for.
        if (!lacksNormalizedValue(temperature) && !lacksNormalizedValue(tint)) {
            migrated.append(effectValue);
            continue;
        }
        const std::optional<QXAsShotWhiteBalanceCache::Values> asShot
            = textureTemperatureTintDicts.valuesForImageAtPath(texturePath);
        // Without as-shot values no position is made up. The record still lacks one, so a later
        // run can try again.
        if (!asShot) {
            migrated.append(effectValue);
            continue;
        }
        // Both positions are computed even if one record already has its own; the callee then
        // fills only the gap. With a position on temperature but none on tint, only tint changes.
        addNormalizedTemperature(normalized(temperature, true, asShot->temperature),
            normalized(tint, false, asShot->tint), temperature, tint);
        // Only records that existed are put back, so an effect without tint doesn't gain an empty
        // tint record.
        if (temperature)
            parameters.insert(kTemperatureParameterIdentifier, *temperature);
        if (tint)
            parameters.insert(kTintParameterIdentifier, *tint);
        QVariantMap effect = effectValue.toMap();
        effect.insert(Keys::kParametersKey, parameters);
        migrated.append(effect);
    }
    return migrated;
}

// A position that is already stored is never replaced. lacksNormalizedValue is true only for a
// present record, which is what makes it valid to dereference the optional.
void QXHistoryManager::addNormalizedTemperature(std::optional<double> temperature, std::optional<double> tint,
    std::optional<QVariantMap>& temperatureDictionary, std::optional<QVariantMap>& tintDictionary)
{
    if (temperature && lacksNormalizedValue(temperatureDictionary))
        temperatureDictionary->insert(kParameterNormalizedValueKey, *temperature);
    if (tint && lacksNormalizedValue(tintDictionary))
        tintDictionary->insert(kParameterNormalizedValueKey, *tint);
}
