/*
 * Loads the effects property list and turns its entries into what an effect carries: parameter
 * descriptions, starting values, groups and presets. Lookups by category or identifier work on
 * copies of the loaded map, so callers can change what they get without touching the catalogue.
 * Setting up an effect lays the entry's overlays over its parameters first and forms the groups
 * afterwards, because grouping depends on which parameters the overlays have hidden. One mutex
 * guards the loaded list and the categories built from it, another the shared descriptions.
 */
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXColorAdditions.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Effects/QXEffectPreset.h"
#include "QXCore/ImageProcessing/Effects/QXHiddenCondition.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <algorithm>
#include <cmath>

// The catalogue is made, and installed for the stores, beside its layer-building operations
// (Layers/QXIPEffectsProviderLayers.cpp): everything that needs its virtual table lives there.

// ---- the catalogue

std::optional<QVariantMap> QXIPEffectsProvider::infoPlist() const
{
    // The lock is held through the file read, so threads asking at the same time wait for one
    // load. A missing or unreadable file, or one whose root is not a map, leaves the cache empty
    // and the next call tries again.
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
    // Without a catalogue this is an empty map, so lookups by identifier simply find nothing.
    const auto info = infoPlist();
    return info ? info->value(kAdjustmentLayersKey).toMap() : QVariantMap();
}

QVariantList QXIPEffectsProvider::effectsInfo() const
{
    {
        // The lock ends with this scope because infoPlist() takes the same mutex. Two threads may
        // therefore both build the list; they build it from the same cached catalogue, so it does
        // not matter whose result is stored last.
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
        // The category's list of identifiers is replaced by the entries they name, in the same
        // order. The category is a copy, so the loaded catalogue keeps its identifiers.
        category.insert(kAdjustmentLayersKey, entries);
        categories.append(category);
    }
    std::lock_guard lock(m_mutex);
    // Built once, and only from a catalogue that was there.
    if (info)
        m_effectsInfo = categories;
    return categories;
}

std::optional<QVariantMap> QXIPEffectsProvider::layerInfoWithIdentifier(const QString& identifier,
                                                                        const QVariantList& entries)
{
    // Depth first, with an explicit stack: nesting in a malformed file cannot exhaust it.
    QList<QVariantList> stack { entries };
    // Runs parallel to the stack: each number is the index of the next entry to visit at that
    // level, so both lists must grow and shrink together.
    QList<qsizetype> positions { 0 };
    while (!stack.isEmpty()) {
        // A level is dropped when it is used up or lies deeper than kMaxNesting; entries below
        // that depth are never compared, and the search goes on with the level above.
        if (positions.last() >= stack.last().size() || stack.size() > kMaxNesting) {
            stack.removeLast();
            positions.removeLast();
            continue;
        }
        // The position moves on before any descent, so that when the nested level is dropped the
        // search resumes at the next sibling instead of entering the same sublayers again.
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
    // The map key is tried first, as it needs no search. The walk after it finds entries nested as
    // sublayers, and those whose identifier field differs from their key.
    const QVariantMap layers = adjustmentLayers();
    const QVariant direct = layers.value(identifier);
    if (direct.typeId() == QMetaType::QVariantMap)
        return direct.toMap();
    return layerInfoWithIdentifier(identifier, layers.values());
}

QList<QColor> QXIPEffectsProvider::obtainColorsFromColorsInfo(const QVariantList& colors)
{
    QList<QColor> valid;
    for (const QVariant& text : colors) {
        // Invalid texts are dropped without a placeholder, so later colours move up: of three
        // texts with a bad second one, the third ends at index 1.
        const QColor color = qxColorWithHEXString(text.toString());
        if (color.isValid())
            valid.append(color);
    }
    return valid;
}

namespace {

// The number under the key, or nothing when the key is absent or its value does not convert, so
// that callers can tell a missing number from a given 0. Numeric text such as "0.5" converts too.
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
    // Changes go to a copy, since other parameters may share the base description.
    auto made = std::make_shared<QXIPParameterDescription>(base);
    QXIPParameterDescription& d = *made;
    // The key has three outcomes for a raw effect: true installs both nonlinear mappers, false
    // replaces only the normalized one with a linear mapping, and an absent key keeps both from
    // the base. For other effects the key is ignored.
    if (rawEffect && overlay.contains(P::kNonlinearForRawKey)) {
        if (overlay.value(P::kNonlinearForRawKey).toBool()) {
            // Fixed now, before "DefaultValue" below changes the default.
            const double lo = base.range.minValue, hi = base.range.maxValue;
            const double def = optionalNumber(overlay, P::kDefaultForNonlinearRawKey).value_or(base.range.defaultValue);
            d.valueMapper = [lo, hi, def](bool forward, double value) {
                return P::nonlinearNormalizeValue(value, lo, hi, def, forward);
            };
            // Unlike the mapper above, this one captures nothing and works with the range passed
            // at each call, so it follows a changed default.
            d.normalizedValueMapper = [](bool forward, double value, const QXIPParameterRange& r) {
                return P::nonlinearNormalizeValue(value, r.minValue, r.maxValue, r.defaultValue, forward);
            };
        } else {
            d.normalizedValueMapper = [](bool forward, double value, const QXIPParameterRange& r) {
                return P::linearNormalizeValue(value, r.minValue, r.maxValue, r.defaultValue, forward);
            };
        }
    }
    // For the name and history texts a key that is present wins even with empty text; an absent
    // key keeps the base's text.
    if (overlay.contains(P::kNameKey))
        d.name = overlay.value(P::kNameKey).toString();
    if (overlay.contains(P::kHistoryNameKey))
        d.historyName = overlay.value(P::kHistoryNameKey).toString();
    if (overlay.contains(P::kHistoryPrefixKey))
        d.historyPrefix = overlay.value(P::kHistoryPrefixKey).toString();
    if (overlay.contains(P::kHistorySuffixKey))
        d.historySuffix = overlay.value(P::kHistorySuffixKey).toString();
    // Going through float gives the default the precision in which values are pushed to the
    // engine: 0.1 becomes about 0.100000001. The overlay's starting value is rounded the same way,
    // so an equal default and value in the catalogue still compare equal.
    if (const auto value = optionalNumber(overlay, P::kDefaultValueKey))
        d.range.defaultValue = double(float(*value));
    // From here to the view controller type and low-resolution flag, an absent key clears what the
    // base held instead of keeping it; the discrete values multiplier is the exception and stays.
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
    // An empty list in the overlay is kept as an empty list, which differs from having no discrete
    // values at all.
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
    // Stored unconverted, so an absent key stays an invalid variant and can be told from an
    // explicit false.
    d.skipUpdateLowResOnChange = overlay.value(P::kSkipUpdateLowResOnChangeKey);
    if (overlay.contains(P::kGradientColorsKey)) {
        const QVariantMap gradient = overlay.value(P::kGradientColorsKey).toMap();
        const QList<QColor> defaults = P::obtainColorsFromColorsInfo(gradient.value(P::kGradientDefaultKey).toList());
        // Counted after invalid texts are dropped: three texts with two unreadable ones leave a
        // single colour, which makes no gradient, and the base's colours stay.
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
    // An overlay can hide a visible parameter but cannot show one that is already hidden.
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
    // Held while the description is made, so that two threads asking for the same combination get
    // the same object rather than one each.
    const std::lock_guard lock(m_descriptionsMutex);
    std::vector<DescribedParameter>& made = m_descriptions[base.get()];
    // Parameters with the same base, an equal overlay and the same raw flag share one description.
    // The flag is part of the match because it decides whether the mappers are replaced.
    for (const DescribedParameter& entry : made)
        if (entry.rawEffect == rawEffect && entry.overlay == overlay)
            return entry.description;
    auto description = describe(*base, overlay, rawEffect);
    // The base is stored in the entry too: the map is keyed by its address, and a base that stays
    // alive cannot have its address reused by a different description.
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
    // Each entry yields a group, even when none of its names leads to a visible parameter, so
    // groups keep the entries' positions.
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
            // Hidden parameters are not recorded as grouped either; updateEffect checks visibility
            // again before it calls a parameter ungrouped.
            if (found->hidden())
                continue;
            members.append(found);
            // The list gathers over several calls, and a parameter may belong to several groups,
            // so it is added only once.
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
    // Decided by the catalogue entry's identifier, not the effect's own, which may have been made
    // under the plain name when the engine lacks the raw one.
    const bool rawEffect = entry.value(kIdentifierKey).toString().startsWith(kRawEffectPrefix);

    const QVariantMap overlays = entry.value(kParametersKey).toMap();
    const QList<std::shared_ptr<QXIPParameter>> parameters = effect.parameters();
    // This loop must finish before the groups are made, since it settles which parameters are
    // hidden. Parameters without an overlay map keep the engine's description and value.
    for (const auto& parameter : parameters) {
        const QVariant overlay = overlays.value(parameter->identifier());
        if (overlay.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap fields = overlay.toMap();
        // The description goes first, so the overlay's starting value is set on a parameter that
        // already has its final range and default.
        parameter->setDescription(describedParameter(parameter->description(), fields, rawEffect));
        applyOverlayToParameter(*parameter, fields);
    }

    QList<std::shared_ptr<QXIPParameter>> grouped;
    effect.setTabGroups(makeGroups(entry.value(kTabGroupsKey).toList(), parameters, true, grouped));
    effect.setPopupMenuGroups(makeGroups(entry.value(kPopupMenuGroupsKey).toList(), parameters, false, grouped));
    if (entry.contains(kGroupsPopupMenuNameKey))
        effect.setGroupsPopupMenuName(entry.value(kGroupsPopupMenuNameKey).toString());
    effect.setGroups(makeGroups(entry.value(kGroupsKey).toList(), parameters, false, grouped));
    // What no tab, menu entry or plain group took, in the effect's order. With parameters a, b, c
    // and d, where a tab names a, a group names a and b, and d is hidden, only c remains.
    QList<std::shared_ptr<QXIPParameter>> ungrouped;
    for (const auto& parameter : parameters) {
        if (!parameter->hidden() && !grouped.contains(parameter))
            ungrouped.append(parameter);
    }
    effect.setUngrouppedParameters(ungrouped);

    QList<std::shared_ptr<QXEffectPreset>> presets;
    for (const QVariant& preset : entry.value(kPresetsKey).toList()) {
        // Dictionaries that give no preset are skipped. The presets are only stored here; their
        // values reach the parameters through activatePreset.
        if (auto made = QXEffectPreset::presetWithDictionary(preset.toMap()))
            presets.append(std::move(made));
    }
    effect.setPresets(presets);
}
