/*
 * Builds adjustment layers from a stored preset dictionary. The create functions end in Builder,
 * which takes each layer from the effects catalogue and lays the stored state and parameter values
 * over it, sublayers included. Parameters that name files look them up in the preset's resource
 * table. A thumbnail uses the file found there directly; otherwise the file is appended to the
 * caller's pending list or resolved at once. A caller that passes a list has to hand it to
 * resolvePendingResources(), which copies profiles, registers files with the history and sets the
 * parameters.
 */
#include "Classes/Presets/QXLayerManager.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/QXDCPHelper.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetModelProtocol.h"
#include "ravx/metadata/DcpProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

using Mappers = QHash<QString, QHash<QString, QXIPParameter::ValueMapper>>;

const QString kRawPrefix = QStringLiteral("RAVXRaw");
const QString kPlainPrefix = QStringLiteral("RAVX");
const QString kStructureEffect = QStringLiteral("RAVXStructureEffect");
const QString kStructureHDREffect = QStringLiteral("RAVXStructureHDREffect");

// `legacyRaw` travels beside the identifier because the rewrite removes the prefix that shows it,
// and fillParameter() still needs to know.
struct Rewritten {
    QString identifier;
    bool legacyRaw = false;
};

// Old presets name the RAW develop effects by their RAW form and structure by its pre-HDR name.
Rewritten rewriteEffectIdentifier(QString identifier)
{
    Rewritten result;
    if (identifier.startsWith(kRawPrefix)) {
        identifier.replace(kRawPrefix, kPlainPrefix);
        result.legacyRaw = true;
    }
    // Tested after the prefix is gone, so both rules can apply to one name: RAVXRawStructureEffect
    // becomes RAVXStructureEffect, then RAVXStructureHDREffect, with `legacyRaw` set.
    if (identifier == kStructureEffect)
        identifier = kStructureHDREffect;
    result.identifier = identifier;
    return result;
}

// The mappers of a fresh catalogue layer: old RAW values are first mapped back with them.
Mappers referenceMappers(QXIPEffectsProvider& provider, const QString& identifier,
                         const std::shared_ptr<QXIPLayer>& target)
{
    Mappers mappers;
    // An identifier unknown to the catalogue gives an empty result, and the legacy step in
    // fillParameter() is then skipped.
    const auto reference = provider.makeAdjustmentLayer(identifier, target);
    if (!reference)
        return mappers;
    for (const auto& effect : reference->effects()) {
        QHash<QString, QXIPParameter::ValueMapper> table;
        for (const auto& parameter : effect->parameters())
            if (parameter->valueMapper())
                table.insert(parameter->identifier(), parameter->valueMapper());
        // An effect without mappers still gets a table, an empty one; looking up a parameter there
        // gives a null mapper.
        mappers.insert(effect->idForPreset(), table);
    }
    return mappers;
}

// The type decides the shape of `data`: a plain string for OptionalDataFilePath, otherwise a map
// with the path under its own key. The result serves as a key into the resource table.
QString resourceKey(quint64 type, const QVariant& data)
{
    if (type == QXIPParameter::OptionalDataFilePath)
        return data.toString();
    return data.toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString();
}

// Writes the path back in the shape that resourceKey() reads. With an empty `resolved` the stored
// data is set unchanged.
void setResolvedPath(QXIPParameter& parameter, quint64 type, const QVariant& data, const QString& resolved)
{
    if (resolved.isEmpty()) {
        parameter.setOptionalData(data, type);
        return;
    }
    if (type == QXIPParameter::OptionalDataFilePath) {
        parameter.setOptionalData(QVariant(resolved), type);
        return;
    }
    // Works on a copy of the map so that its other entries, such as the original file name, are
    // kept.
    QVariantMap info = data.toMap();
    info.insert(QXIPParameter::kQXParameterOptionalDataPathKey, resolved);
    parameter.setOptionalData(QVariant(info), type);
}

// Holds references to the resource table and the provider, so it must not outlive the call that
// creates it. A null `pending` means that files are resolved during the build.
struct Builder {
    const QVariantMap& cachedResources;
    std::shared_ptr<QXIPLayer> target;
    bool forThumbnail;
    QXLayerManager::PendingResources* pending;
    QXIPEffectsProvider& provider;

    QXLayerManager::Layers build(const QVariantMap& presetDict) const
    {
        QXLayerManager::Layers layers;
        const QVariantList entries = presetDict.value(QXIPLayer::kQXPresetAdjustmentLayersKey).toList();
        for (const QVariant& value : entries) {
            // A malformed entry (not a dictionary) is skipped rather than built as an empty layer.
            if (value.typeId() != QMetaType::QVariantMap)
                continue;
            // A layer the catalogue cannot make is left out, so the result may be shorter than the
            // stored list.
            if (auto layer = buildLayer(value.toMap()))
                layers.append(layer);
        }
        return layers;
    }

    std::shared_ptr<QXIPLayer> buildLayer(const QVariantMap& entry) const
    {
        const QString identifier = entry.value(QXIPLayer::kQXPresetIdentifierKey).toString();
        std::shared_ptr<QXIPLayer> layer;
        const QVariant sublayers = entry.value(QXIPLayer::kQXPresetSublayersKey);
        // A sublayers entry is shaped like a preset dictionary, with a layer list of its own, so
        // build() serves for it too. The children are built first because the parent is created
        // with them.
        if (sublayers.typeId() == QMetaType::QVariantMap)
            layer = provider.makeAdjustmentLayer(identifier, target, nullptr, build(sublayers.toMap()));
        else
            layer = provider.makeAdjustmentLayer(identifier, target);
        if (!layer)
            return nullptr;
        // Here and for the two keys below, a missing key leaves what the catalogue layer came
        // with; reading it anyway would give false, 0 or an empty identifier.
        if (entry.contains(QXIPLayer::kQXPresetEnabledKey))
            layer->setEnabled(entry.value(QXIPLayer::kQXPresetEnabledKey).toBool());
        if (entry.contains(QXIPLayer::kQXPresetAmountKey))
            layer->setAmount(entry.value(QXIPLayer::kQXPresetAmountKey).toFloat());
        if (entry.contains(QXIPLayer::kQXPresetBlendModeIdentifierKey))
            layer->setBlendMode(
                QXBlendMode::blendModeWithIdentifier(entry.value(QXIPLayer::kQXPresetBlendModeIdentifierKey).toString()));

        // Made once per layer and reused for its effects; the values of legacy RAW effects are the
        // ones that go through it.
        const Mappers mappers = referenceMappers(provider, identifier, target);
        for (const QVariant& effectValue : entry.value(QXIPLayer::kQXPresetEffectsKey).toList()) {
            const QVariantMap effectEntry = effectValue.toMap();
            const Rewritten rewritten = rewriteEffectIdentifier(effectEntry.value(QXIPLayer::kQXPresetIdentifierKey).toString());
            const QVariantMap parameters = effectEntry.value(QXIPLayer::kQXPresetParametersKey).toMap();
            for (const auto& effect : layer->effects()) {
                // A stored effect that the layer lacks is ignored without notice.
                if (effect->idForPreset() != rewritten.identifier)
                    continue;
                // Marks each parameter of the matched effect, including those for which the preset
                // stores no value.
                for (const auto& parameter : effect->parameters())
                    parameter->setFillFromPreset(true);
                for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
                    for (const auto& parameter : effect->parameters())
                        if (parameter->identifier() == it.key())
                            fillParameter(parameter, it.value().toMap(), rewritten.legacyRaw,
                                          mappers.value(effect->idForPreset()));
            }
        }
        return layer;
    }

    void fillParameter(const std::shared_ptr<QXIPParameter>& parameter, const QVariantMap& stored, bool legacyRaw,
                       const QHash<QString, QXIPParameter::ValueMapper>& mappers) const
    {
        // A stored entry without a value reads as 0 and is mapped and set like any other.
        double value = stored.value(QXIPLayer::kQXPresetValueKey).toDouble();
        // A legacy value is already mapped, so it is mapped back before the parameter's own mapper
        // runs. If a mapper doubled its input, a legacy 0.8 would go back to 0.4 and forward to
        // 0.8, while a newer preset would store the 0.4 itself.
        if (legacyRaw)
            if (const auto mapper = mappers.value(parameter->identifier()))
                value = mapper(true, value);
        if (const auto own = parameter->valueMapper())
            value = own(false, value);
        parameter->setValue(value);
        fillOptionalData(parameter, stored);
    }

    void fillOptionalData(const std::shared_ptr<QXIPParameter>& parameter, const QVariantMap& stored) const
    {
        const quint64 type = stored.value(QXIPLayer::kQXPresetOptionalDataTypeKey).toULongLong();
        const QVariant data = stored.value(QXIPLayer::kQXPresetOptionalDataKey);
        // Data of other types names no file to look up and is stored as it is.
        if (type != QXIPParameter::OptionalDataFilePath && type != QXIPParameter::OptionalDataFileInfo) {
            parameter->setOptionalData(data, type);
            return;
        }
        const QString key = resourceKey(type, data);
        if (forThumbnail) {
            // Packages write the small copies under "_tumb"; "_thumb" is the older spelling.
            for (const QString& suffix : { QXLayerManager::kPackageThumbnailKeySuffix, QXLayerManager::kThumbnailKeySuffix }) {
                // The suffix follows the whole key, extension included: "a.png" is tried as
                // "a.png_tumb", then "a.png_thumb". An empty entry counts as missing, and with
                // neither found the full file is looked up below.
                const QString small = cachedResources.value(key + suffix).toString();
                if (!small.isEmpty()) {
                    setResolvedPath(*parameter, type, data, small);
                    return;
                }
            }
        }
        QXLayerManager::PendingResource resource;
        resource.parameter = parameter;
        resource.type = type;
        resource.data = data;
        resource.resourcePath = cachedResources.value(key).toString();
        // Files come only from the preset's own (confined) resources: a path the table does not
        // hold names a file outside the package, and the parameter keeps its catalogue default.
        if (resource.resourcePath.isEmpty())
            return;
        if (forThumbnail) {
            // A thumbnail never copies: the full file is used where it lies.
            setResolvedPath(*parameter, type, data, resource.resourcePath);
            return;
        }
        // A non-empty profile name is what makes resolvePendingResources() treat the file as a
        // camera profile. The extension is read from the resource itself, the name from the file
        // name stored in the data.
        if (QFileInfo(resource.resourcePath).suffix().toLower() == QXLayerManager::kDCPExtension)
            resource.profileName = QXLayerManager::profileNameFromFileName(
                data.toMap().value(QXIPParameter::kQXParameterOptionalDataOrigFileNameKey).toString());
        // With a list, the parameter keeps its present data until the caller resolves it. Without
        // one, the copying and the history update happen here, in the middle of the build.
        if (pending)
            pending->append(resource);
        else
            QXLayerManager::resolvePendingResources({ resource }, target);
    }
};

} // namespace

QXLayerManager::Layers QXLayerManager::createLayersWithPreset(const QXPresetModelProtocol& preset,
                                                              const std::shared_ptr<QXIPLayer>& layer)
{
    return createLayersWithPreset(preset, layer, false);
}

QXLayerManager::Layers QXLayerManager::createLayersWithPreset(const QXPresetModelProtocol& preset,
                                                              const std::shared_ptr<QXIPLayer>& layer,
                                                              bool forThumbnail, PendingResources* pending)
{
    return createLayersWithPresetDict(preset.serialize(), layer, forThumbnail, pending);
}

QXLayerManager::Layers QXLayerManager::createLayersWithPresetDict(const QVariantMap& presetDict,
                                                                  const std::shared_ptr<QXIPLayer>& layer,
                                                                  bool forThumbnail, PendingResources* pending)
{
    // The temporary table lives until this whole call returns, which is as long as the builder
    // refers to it.
    return createLayersWithPresetDict(presetDict, presetDict.value(QXIPLayer::kQXPresetCachedResourcesKey).toMap(),
                                      layer, forThumbnail, pending);
}

QXLayerManager::Layers QXLayerManager::createLayersWithPresetDict(const QVariantMap& presetDict,
                                                                  const QVariantMap& cachedResources,
                                                                  const std::shared_ptr<QXIPLayer>& layer,
                                                                  bool forThumbnail, PendingResources* pending)
{
    // Without a provider no layer can be made, and the result is an empty list.
    const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
    if (!provider)
        return {};
    const Builder builder { cachedResources, layer, forThumbnail, pending, *provider };
    return builder.build(presetDict);
}

// Each file takes up to two steps, the copy into the user's profiles and then the history's copy,
// and each step falls back to the path it was given. A null layer means no history, so the second
// step is skipped.
void QXLayerManager::resolvePendingResources(const PendingResources& pending, const std::shared_ptr<QXIPLayer>& layer)
{
    const auto history = layer ? layer->historyManager() : nullptr;
    for (const PendingResource& resource : pending) {
        if (!resource.parameter)
            continue;
        QString path = resource.resourcePath;
        if (!path.isEmpty() && !resource.profileName.isEmpty()) {
            // Only a file the engine's bounded reader takes as a profile joins the user's profiles.
            std::string why;
            // A file that fails the check is kept out of the user's profiles and logged, but its
            // path still goes on to the history and the parameter.
            if (!ravx::readDcpFile(QFile::encodeName(path).toStdString(), &why)) {
                QXLOG(QStringLiteral("The preset's camera profile %1 is not one: %2").arg(path, QString::fromStdString(why)));
            } else if (const QString copy = QXDCPHelper::copyDcpAtPath(path, resource.profileName); !copy.isEmpty()) {
                path = copy;
            }
        }
        // Without a history copy the package's own file serves: the stored path may name a file
        // outside the package, which is never followed.
        QString resolved = path;
        if (!path.isEmpty() && history)
            resolved = history->updateCacheTextureWithPath(path).value_or(path);
        setResolvedPath(*resource.parameter, resource.type, resource.data, resolved);
    }
}

// An empty result means that no usable name is left, and resolvePendingResources() then makes no
// profile copy.
QString QXLayerManager::profileNameFromFileName(const QString& fileName)
{
    // Only the last component counts: "../x" and "/abs/x.dcp" both give "x".
    QString base = fileName;
    // Backslashes are turned first so that Windows paths split as well: "C:\x\My.DCP" becomes
    // "C:/x/My.DCP", then "My.DCP", and "My" once the extension is cut.
    base.replace(u'\\', u'/');
    base = base.section(u'/', -1);
    // The dot is part of the test, so a name that merely ends in the same letters stays whole; the
    // extra 1 in the cut is that dot.
    if (base.endsWith(QLatin1Char('.') + kDCPExtension, Qt::CaseInsensitive))
        base.chop(kDCPExtension.size() + 1);
    // Cleaned after the extension is cut, so the final check sees the name exactly as it is
    // returned.
    base = qxfile::plainFileNameFrom(base);
    return qxfile::isPlainFileName(base) ? base : QString();
}
