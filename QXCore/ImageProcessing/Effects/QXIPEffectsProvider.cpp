#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXColorAdditions.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Effects/QXHiddenCondition.h"
#include "QXCore/ImageProcessing/Effects/QXEffectPreset.h"
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {

// How far inside its range a default is kept: at either end a curve divides by zero or
// takes the logarithm of zero.
constexpr double kDefaultMargin = 1e-3;
// Below this |m + M - 2d| relative to the range, the curve is a straight line.
constexpr double kFlatCurve = 1e-6;

bool isUsableRange(double lo, double hi, double d)
{
    return std::isfinite(lo) && std::isfinite(hi) && std::isfinite(d) && lo < hi;
}

double defaultInside(double d, double lo, double hi)
{
    const double margin = (hi - lo) * kDefaultMargin;
    return std::clamp(d, lo + margin, hi - margin);
}

} // namespace

double QXIPEffectsProvider::nonlinearNormalizeValue(double x, double lo, double hi, double d, bool reverse)
{
    // Every answer is a finite number: values and positions are clamped to their ranges.
    if (!isUsableRange(lo, hi, d))
        return reverse ? 0.0 : (std::isfinite(d) ? d : 0.0);
    d = defaultInside(d, lo, hi);
    const double above = hi - d;
    const double below = d - lo;
    const double f = lo + hi - 2.0 * d;
    if (!reverse) {
        x = std::isfinite(x) ? std::clamp(x, -100.0, 100.0) : 0.0;
        if (std::abs(f) < kFlatCurve * (hi - lo))
            return d + (x < 0 ? below : above) * x / 100.0;
        const double g = above * below;
        const double k = above / below;
        return g / f * (std::pow(k, x / 100.0) - 1.0) + d;
    }
    x = std::isfinite(x) ? std::clamp(x, lo, hi) : d;
    if (std::abs(f) < kFlatCurve * (hi - lo))
        return 100.0 * (x - d) / (x < d ? below : above);
    const double g = above * below;
    const double k = above / below;
    return 100.0 * std::log(f * (x - d) / g + 1.0) / std::log(k);
}

double QXIPEffectsProvider::linearNormalizeValue(double x, double lo, double hi, double d, bool reverse)
{
    if (!isUsableRange(lo, hi, d))
        return reverse ? 0.0 : (std::isfinite(d) ? d : 0.0);
    // A straight line needs no margin: a default at either end is exact. Each division below
    // is reached only when its divisor is not zero.
    d = std::clamp(d, lo, hi);
    if (reverse) {
        x = std::isfinite(x) ? std::clamp(x, lo, hi) : d;
        if (x < d)
            return lo + (0.0 - lo) * (x - lo) / (d - lo);
        return hi == d ? 0.0 : hi * (x - d) / (hi - d);
    }
    // Positions run over the same range as values, 0 standing for the default.
    x = std::isfinite(x) ? std::clamp(x, lo, hi) : 0.0;
    if (x < 0.0)
        return lo + (d - lo) * (x - lo) / (0.0 - lo);
    return hi == 0.0 ? d : d + (hi - d) * x / hi;
}

// ---- the catalogue

QXIPEffectsProvider::QXIPEffectsProvider() = default;

QXIPEffectsProvider::QXIPEffectsProvider(QVariantMap catalogue)
    : m_infoPlist(std::move(catalogue))
    , m_fromBundle(false)
{
}

std::shared_ptr<QXIPEffectsProvider> QXIPEffectsProvider::sharedEffectsProvider()
{
    static std::once_flag once;
    static std::shared_ptr<QXIPEffectsProvider> shared;
    std::call_once(once, [] {
        shared = std::make_shared<QXIPEffectsProvider>();
        if (!QXEffectsProviderProtocol::sharedEffectsProvider())
            QXEffectsProviderProtocol::setSharedEffectsProvider(shared);
    });
    return shared;
}

std::optional<QVariantMap> QXIPEffectsProvider::infoPlist() const
{
    std::lock_guard lock(m_mutex);
    if (!m_infoPlist && m_fromBundle) {
        const QString path = QXBundle::appBundle().pathForResource(kQXEffectsInfoResourceName, QStringLiteral("plist"));
        const std::optional<QVariant> value = path.isEmpty() ? std::nullopt : QXPropertyList::readFile(path);
        if (value && value->typeId() == QMetaType::QVariantMap)
            m_infoPlist = value->toMap();
    }
    return m_infoPlist;
}

QVariantMap QXIPEffectsProvider::adjustmentLayers() const
{
    const auto info = infoPlist();
    return info ? info->value(kAdjustmentLayersKey).toMap() : QVariantMap();
}

QVariantList QXIPEffectsProvider::effectsInfo() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_effectsInfo)
            return *m_effectsInfo;
    }
    const auto info = infoPlist();
    const QVariantMap layers = adjustmentLayers();
    QVariantList categories;
    for (const QVariant& value : info ? info->value(kCategoriesKey).toList() : QVariantList()) {
        QVariantMap category = value.toMap();
        QVariantList entries;
        for (const QVariant& identifier : category.value(kAdjustmentLayersKey).toList()) {
            // A category naming no entry is a malformed catalogue: the name is left out.
            const QVariant entry = layers.value(identifier.toString());
            if (entry.typeId() == QMetaType::QVariantMap)
                entries.append(entry);
        }
        category.insert(kAdjustmentLayersKey, entries);
        categories.append(category);
    }
    std::lock_guard lock(m_mutex);
    // Built once, and only from a catalogue that was there.
    if (info)
        m_effectsInfo = categories;
    return categories;
}

QVariant QXIPEffectsProvider::objectForKey(const QString& key, const QVariantMap& entry, const QXIPLayer* contextLayer)
{
    if (contextLayer && contextLayer->isRaw()) {
        const QVariant value = entry.value(key + kRawSuffix);
        if (value.isValid())
            return value;
    }
    if (!contextLayer || !contextLayer->isAdjustmentLayer()) {
        const QVariant value = entry.value(key + kImageSuffix);
        if (value.isValid())
            return value;
    }
    return entry.value(key);
}

std::optional<QVariantMap> QXIPEffectsProvider::layerInfoWithIdentifier(const QString& identifier,
                                                                        const QVariantList& entries)
{
    // Depth first, with an explicit stack: nesting in a malformed file cannot exhaust it.
    QList<QVariantList> stack { entries };
    QList<qsizetype> positions { 0 };
    while (!stack.isEmpty()) {
        if (positions.last() >= stack.last().size() || stack.size() > kMaxNesting) {
            stack.removeLast();
            positions.removeLast();
            continue;
        }
        const QVariantMap entry = stack.last().at(positions.last()++).toMap();
        if (entry.value(kIdentifierKey).toString() == identifier)
            return entry;
        const QVariantList nested = entry.value(kSublayersKey).toList();
        if (!nested.isEmpty()) {
            stack.append(nested);
            positions.append(0);
        }
    }
    return std::nullopt;
}

std::optional<QVariantMap> QXIPEffectsProvider::entryForIdentifier(const QString& identifier) const
{
    const QVariantMap layers = adjustmentLayers();
    const QVariant direct = layers.value(identifier);
    if (direct.typeId() == QMetaType::QVariantMap)
        return direct.toMap();
    return layerInfoWithIdentifier(identifier, layers.values());
}

std::shared_ptr<QXLayerProtocol> QXIPEffectsProvider::makeAdjustmentLayerWithIdentifier(
    const QString& identifier, const std::shared_ptr<QXLayerProtocol>& superlayer)
{
    return makeAdjustmentLayer(identifier, std::dynamic_pointer_cast<QXIPLayer>(superlayer));
}

std::shared_ptr<QXIPLayer>
QXIPEffectsProvider::makeAdjustmentLayer(const QString& identifier, const std::shared_ptr<QXIPLayer>& superlayer,
                                         const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
                                         const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers)
{
    QStringList path;
    return buildByIdentifier(identifier, superlayer, duplicateFromLayer, subLayers, path);
}

std::shared_ptr<QXIPLayer> QXIPEffectsProvider::makeAdjustmentLayerWithInfoDict(
    const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& superlayer,
    const std::shared_ptr<QXIPLayer>& duplicateFromLayer, const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers)
{
    QStringList path;
    return build(entry, superlayer, duplicateFromLayer, subLayers, path);
}

std::shared_ptr<QXIPLayer>
QXIPEffectsProvider::buildByIdentifier(const QString& identifier, const std::shared_ptr<QXIPLayer>& superlayer,
                                       const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
                                       const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers,
                                       QStringList& path) const
{
    const std::optional<QVariantMap> entry = entryForIdentifier(identifier);
    return build(entry.value_or(QVariantMap()), superlayer, duplicateFromLayer, subLayers, path);
}

std::shared_ptr<QXIPLayer> QXIPEffectsProvider::build(const QVariantMap& entry,
                                                      const std::shared_ptr<QXIPLayer>& superlayer,
                                                      const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
                                                      const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers,
                                                      QStringList& path) const
{
    const std::shared_ptr<QXIPLayer> context = duplicateFromLayer ? duplicateFromLayer : superlayer;
    const auto layer = QXIPLayerFactory::layerWithLayerType(entry.value(kLayerTypeKey).toULongLong());
    const QString identifier = entry.value(kIdentifierKey).toString();
    layer->setIdentifier(identifier);
    if (const QVariant name = objectForKey(kNameKey, entry, context.get()); name.isValid())
        layer->setName(name.toString());
    if (const auto mode = QXBlendMode::blendModeWithIdentifier(entry.value(kBlendModeKey).toString())) {
        layer->setBlendMode(mode);
        layer->setDefaultBlendMode(mode);
    }
    layer->setDeleteMaskOnReset(entry.value(kDeleteMaskOnResetKey).toBool());
    if (identifier == kTextureOverlayLayerIdentifier)
        layer->setBlendModeModified(true);

    QXIPLayer::Effects effects;
    for (const QVariant& effectEntry : objectForKey(kEffectsKey, entry, context.get()).toList()) {
        if (auto effect = makeLayerEffect(effectEntry.toMap(), superlayer, context))
            effects.append(std::move(effect));
    }
    layer->addEffects(effects);

    if (subLayers) {
        layer->addLayers(*subLayers);
        return layer;
    }
    // An entry that names itself again, directly or through nested entries, would be built
    // without end: the repeated name is refused.
    if (!identifier.isEmpty())
        path.append(identifier);
    const auto buildNested = [&](const auto& make) {
        if (path.size() >= kMaxNesting) {
            QXLOG(QStringLiteral("filter nesting too deep under %1").arg(identifier));
            return std::shared_ptr<QXIPLayer>();
        }
        return make();
    };
    for (const QVariant& nested : entry.value(kSublayersKey).toList()) {
        const QVariantMap nestedEntry = nested.toMap();
        const QString nestedIdentifier = nestedEntry.value(kIdentifierKey).toString();
        if (!nestedIdentifier.isEmpty() && path.contains(nestedIdentifier)) {
            QXLOG(QStringLiteral("filter %1 refers to itself").arg(nestedIdentifier));
            continue;
        }
        if (auto sublayer = buildNested([&] { return build(nestedEntry, superlayer, duplicateFromLayer, std::nullopt, path); }))
            layer->addLayer(sublayer);
    }
    for (const QVariant& value : entry.value(kSublayersIdentifiersKey).toList()) {
        const QString nestedIdentifier = value.toString();
        const std::optional<QVariantMap> nestedEntry = entryForIdentifier(nestedIdentifier);
        const QString resolved = nestedEntry ? nestedEntry->value(kIdentifierKey).toString() : QString();
        if (path.contains(nestedIdentifier) || (!resolved.isEmpty() && path.contains(resolved))) {
            QXLOG(QStringLiteral("filter %1 refers to itself").arg(nestedIdentifier));
            continue;
        }
        if (auto sublayer = buildNested([&] {
                return build(nestedEntry.value_or(QVariantMap()), nullptr, duplicateFromLayer, std::nullopt, path);
            }))
            layer->addLayer(sublayer);
    }
    if (!identifier.isEmpty())
        path.removeLast();
    return layer;
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::makeLayerEffect(const QVariantMap& entry,
                                                                 const std::shared_ptr<QXIPLayer>& superlayer,
                                                                 const std::shared_ptr<QXIPLayer>& contextLayer) const
{
    // A RAW picture's develop effect is always the RAW one, whatever the switch: only it
    // carries the camera profile.
    const bool develop = entry.value(kIdentifierKey).toString() == QXImageEffectID::developCommon();
    if (contextLayer && contextLayer->isRaw() && (replaceEffectIDIntoRawID() || develop)) {
        QVariantMap raw = entry;
        QString identifier = entry.value(kIdentifierKey).toString();
        identifier.replace(kPlainEffectPrefix, kRawEffectPrefix);
        raw.insert(kIdentifierKey, identifier);
        if (identifier == QLatin1String("RAVXWhiteBalanceEffect"))
            QXLOG(QStringLiteral("Non raw develop"));
        else if (identifier == QLatin1String("RAVXRawDevelopCommonEffectID"))
            QXLOG(QStringLiteral("Raw develop"));
        if (auto effect = makeEffectWithEffectInfo(raw, superlayer))
            return effect;
    }
    return makeEffectWithEffectInfo(entry, superlayer);
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::makeEffectWithEffectInfo(const QVariantMap& entry,
                                                                          const std::shared_ptr<QXIPLayer>& contextLayer) const
{
    auto effect = createEffectWithIdentifier(entry.value(kIdentifierKey).toString(), contextLayer);
    if (effect)
        updateEffect(*effect, entry, contextLayer);
    return effect;
}

void QXIPEffectsProvider::addEffect(const std::shared_ptr<QXIPEffect>& effect, QXIPLayer& layer) const
{
    layer.addEffect(effect);
}

QList<QColor> QXIPEffectsProvider::obtainColorsFromColorsInfo(const QVariantList& colors)
{
    QList<QColor> valid;
    for (const QVariant& text : colors) {
        const QColor color = qxColorWithHEXString(text.toString());
        if (color.isValid())
            valid.append(color);
    }
    return valid;
}

namespace {

std::optional<double> optionalNumber(const QVariantMap& overlay, const QString& key)
{
    const QVariant value = overlay.value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return value.isValid() && ok ? std::optional<double>(number) : std::nullopt;
}

// The catalogue's overlay laid over an engine parameter's description.
std::shared_ptr<const QXIPParameterDescription> describe(const QXIPParameterDescription& base, const QVariantMap& overlay,
                                                         bool rawEffect)
{
    using P = QXIPEffectsProvider;
    auto made = std::make_shared<QXIPParameterDescription>(base);
    QXIPParameterDescription& d = *made;
    if (rawEffect && overlay.contains(P::kNonlinearForRawKey)) {
        if (overlay.value(P::kNonlinearForRawKey).toBool()) {
            // Fixed now, before "DefaultValue" below changes the default.
            const double lo = base.range.minValue, hi = base.range.maxValue;
            const double def = optionalNumber(overlay, P::kDefaultForNonlinearRawKey).value_or(base.range.defaultValue);
            d.valueMapper = [lo, hi, def](bool forward, double value) {
                return P::nonlinearNormalizeValue(value, lo, hi, def, forward);
            };
            d.normalizedValueMapper = [](bool forward, double value, const QXIPParameterRange& r) {
                return P::nonlinearNormalizeValue(value, r.minValue, r.maxValue, r.defaultValue, forward);
            };
        } else {
            d.normalizedValueMapper = [](bool forward, double value, const QXIPParameterRange& r) {
                return P::linearNormalizeValue(value, r.minValue, r.maxValue, r.defaultValue, forward);
            };
        }
    }
    if (overlay.contains(P::kNameKey))
        d.name = overlay.value(P::kNameKey).toString();
    if (overlay.contains(P::kHistoryNameKey))
        d.historyName = overlay.value(P::kHistoryNameKey).toString();
    if (overlay.contains(P::kHistoryPrefixKey))
        d.historyPrefix = overlay.value(P::kHistoryPrefixKey).toString();
    if (overlay.contains(P::kHistorySuffixKey))
        d.historySuffix = overlay.value(P::kHistorySuffixKey).toString();
    if (const auto value = optionalNumber(overlay, P::kDefaultValueKey))
        d.range.defaultValue = double(float(*value));
    d.numberFormat = overlay.value(P::kNumberFormatKey).toString();
    d.numberMultiplier = optionalNumber(overlay, P::kNumberMultiplierKey);
    const QString hiddenCondition = overlay.value(P::kHiddenConditionKey).toString();
    QString conditionError;
    if (!hiddenCondition.isEmpty() && !QXHiddenCondition::parse(hiddenCondition, &conditionError)) {
        // Only the small condition grammar is run; anything else leaves the parameter always shown.
        QXLOG(QStringLiteral("Refused hidden condition \"%1\" of parameter %2: %3")
                  .arg(hiddenCondition, d.identifier, conditionError));
        d.hiddenCondition.clear();
    } else {
        d.hiddenCondition = hiddenCondition;
    }
    d.visibleMin = optionalNumber(overlay, P::kVisibleMinKey);
    d.visibleMax = optionalNumber(overlay, P::kVisibleMaxKey);
    if (overlay.contains(P::kDiscreteValuesKey)) {
        QStringList texts;
        for (const QVariant& text : overlay.value(P::kDiscreteValuesKey).toList())
            texts << text.toString();
        d.discreteValues = texts;
    } else {
        d.discreteValues.reset();
    }
    if (const auto value = optionalNumber(overlay, P::kDiscreteValuesMultiplierKey))
        d.discreteValuesMultiplier = double(float(*value));
    d.viewControllerType = overlay.value(P::kViewControllerTypeKey).toString();
    d.skipUpdateLowResOnChange = overlay.value(P::kSkipUpdateLowResOnChangeKey);
    if (overlay.contains(P::kGradientColorsKey)) {
        const QVariantMap gradient = overlay.value(P::kGradientColorsKey).toMap();
        const QList<QColor> defaults = P::obtainColorsFromColorsInfo(gradient.value(P::kGradientDefaultKey).toList());
        if (defaults.size() >= 2)
            d.defaultGradientColors = defaults;
        const QList<QColor> raw = P::obtainColorsFromColorsInfo(gradient.value(P::kGradientRawKey).toList());
        if (raw.size() >= 2)
            d.rawGradientColors = raw;
        if (gradient.contains(P::kGradientRawDefColorIdxKey))
            d.rawDefColorIdx = gradient.value(P::kGradientRawDefColorIdxKey).toLongLong();
    }
    d.fillNonDefaultValue = overlay.contains(P::kValueFillKey) ? overlay.value(P::kValueFillKey).toBool() : true;
    return made;
}

// What the overlay sets on the parameter itself rather than on its description.
void applyOverlayToParameter(QXIPParameter& parameter, const QVariantMap& overlay)
{
    using P = QXIPEffectsProvider;
    if (overlay.contains(P::kHiddenKey) && !parameter.hidden())
        parameter.setHidden(overlay.value(P::kHiddenKey).toBool());
    if (const auto value = optionalNumber(overlay, P::kValueKey))
        parameter.setValue(double(float(*value)));
    if (overlay.contains(P::kDoNotResetKey))
        parameter.setDoNotReset(overlay.value(P::kDoNotResetKey).toBool());
}

} // namespace

std::shared_ptr<const QXIPParameterDescription> QXIPEffectsProvider::describedParameter(
    const std::shared_ptr<const QXIPParameterDescription>& base, const QVariantMap& overlay, bool rawEffect) const
{
    const std::lock_guard lock(m_descriptionsMutex);
    std::vector<DescribedParameter>& made = m_descriptions[base.get()];
    for (const DescribedParameter& entry : made)
        if (entry.rawEffect == rawEffect && entry.overlay == overlay)
            return entry.description;
    auto description = describe(*base, overlay, rawEffect);
    made.push_back({ base, overlay, rawEffect, description });
    return description;
}

namespace {

// Groups of an effect entry: each named parameter that exists and is visible, in order.
QList<std::shared_ptr<QXIPEffectParametersGroup>> makeGroups(const QVariantList& entries,
                                                             const QList<std::shared_ptr<QXIPParameter>>& parameters,
                                                             bool withSelectedByDefault,
                                                             QList<std::shared_ptr<QXIPParameter>>& grouped)
{
    using P = QXIPEffectsProvider;
    QList<std::shared_ptr<QXIPEffectParametersGroup>> groups;
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        auto group = std::make_shared<QXIPEffectParametersGroup>();
        group->setName(entry.value(P::kNameKey).toString());
        if (withSelectedByDefault)
            group->setSelectedByDefault(entry.value(P::kSelectedByDefaultKey).toBool());
        QList<std::shared_ptr<QXIPParameter>> members;
        for (const QVariant& name : entry.value(P::kParametersKey).toList()) {
            std::shared_ptr<QXIPParameter> found;
            for (const auto& parameter : parameters) {
                if (parameter->identifier() == name.toString()) {
                    found = parameter;
                    break;
                }
            }
            if (!found) {
                QXLOG(P::kInconsistencyMessage);
                continue;
            }
            if (found->hidden())
                continue;
            members.append(found);
            if (!grouped.contains(found))
                grouped.append(found);
        }
        group->setParameters(members);
        groups.append(group);
    }
    return groups;
}

} // namespace

void QXIPEffectsProvider::updateEffect(QXIPEffect& effect, const QVariantMap& entry,
                                       const std::shared_ptr<QXIPLayer>&) const
{
    effect.setName(entry.value(kNameKey).toString());
    effect.setSeparatable(entry.value(kSeparatableKey).toBool());
    effect.setSelectedPresetId(entry.value(kSelectedPresetIdKey).toString());
    effect.setEffectInfo(entry);
    const bool rawEffect = entry.value(kIdentifierKey).toString().startsWith(kRawEffectPrefix);

    const QVariantMap overlays = entry.value(kParametersKey).toMap();
    const QList<std::shared_ptr<QXIPParameter>> parameters = effect.parameters();
    for (const auto& parameter : parameters) {
        const QVariant overlay = overlays.value(parameter->identifier());
        if (overlay.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap fields = overlay.toMap();
        parameter->setDescription(describedParameter(parameter->description(), fields, rawEffect));
        applyOverlayToParameter(*parameter, fields);
    }

    QList<std::shared_ptr<QXIPParameter>> grouped;
    effect.setTabGroups(makeGroups(entry.value(kTabGroupsKey).toList(), parameters, true, grouped));
    effect.setPopupMenuGroups(makeGroups(entry.value(kPopupMenuGroupsKey).toList(), parameters, false, grouped));
    if (entry.contains(kGroupsPopupMenuNameKey))
        effect.setGroupsPopupMenuName(entry.value(kGroupsPopupMenuNameKey).toString());
    effect.setGroups(makeGroups(entry.value(kGroupsKey).toList(), parameters, false, grouped));
    QList<std::shared_ptr<QXIPParameter>> ungrouped;
    for (const auto& parameter : parameters) {
        if (!parameter->hidden() && !grouped.contains(parameter))
            ungrouped.append(parameter);
    }
    effect.setUngrouppedParameters(ungrouped);

    QList<std::shared_ptr<QXEffectPreset>> presets;
    for (const QVariant& preset : entry.value(kPresetsKey).toList()) {
        if (auto made = QXEffectPreset::presetWithDictionary(preset.toMap()))
            presets.append(std::move(made));
    }
    effect.setPresets(presets);
}

// ---- factory

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::createEffectWithIdentifier(const QString& identifier, quint64 layerType,
                                                                            const std::shared_ptr<ravx::Image>& originalImage)
{
    // A layer of type 1 is switched off through its effects, so they must be able to park their values.
    if (layerType == QXIPLayerFactory::kQXLayerTypeIgnoreDisabling)
        return QXIgnoreDisablingEffect::effectWithIdentifier(identifier, originalImage);
    return QXIPEffect::effectWithIdentifier(identifier, originalImage);
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::createEffectWithIdentifier(const QString& identifier, quint64 layerType,
                                                                            const QXRavxProcessor* processor)
{
    return createEffectWithIdentifier(identifier, layerType, processor ? processor->originalImage() : nullptr);
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::createEffectWithIdentifier(const QString& identifier,
                                                                            const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return createEffectWithIdentifier(identifier, 0);
    const QXIPLayer& target = *layer;
    const quint64 type = QXIPLayerFactory::layerTypeForLayerClass(target);
    std::shared_ptr<ravx::Image> image;
    if (typeid(target) == typeid(QXIPImageLayer)) {
        if (const auto engineImage = std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer()))
            image = engineImage->getSourceImage();
    }
    return createEffectWithIdentifier(identifier, type, image);
}

std::shared_ptr<QXIPEffect> QXIPEffectsProvider::createEffectWithCppEffect(const std::shared_ptr<ravx::Effect>& cppEffect,
                                                                           quint64 layerType)
{
    if (layerType == QXIPLayerFactory::kQXLayerTypeIgnoreDisabling)
        return QXIgnoreDisablingEffect::effectWithCppEffect(cppEffect);
    return QXIPEffect::effectWithCppEffect(cppEffect);
}
