#pragma once

#include "QXCore/Helpers/QXValueNormalization.h"
#include "QXCore/ImageProcessing/QXEffectsProviderProtocol.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QXIPEffect;
struct QXIPParameterDescription;
class QXIPLayer;

namespace ravx {
class Effect;
class Image;
} // namespace ravx

// The effect catalogue: builds filters (adjustment layers with their effects and nested
// filters) by catalogue identifier from the application's EffectsInfo.plist, lays the
// catalogue's presentation data over the parameters the engine reports, lists the filter
// categories, and maps slider positions to values. One shared instance serves the process;
// it may be used from any thread.
class QXIPEffectsProvider : public QXEffectsProviderProtocol {
public:
    static inline const QString kQXEffectsInfoResourceName = QStringLiteral("EffectsInfo");
    // Catalogue keys.
    static inline const QString kCategoriesKey = QStringLiteral("Categories");
    static inline const QString kAdjustmentLayersKey = QStringLiteral("AdjustmentLayers");
    static inline const QString kLayerTypeKey = QStringLiteral("LayerType");
    static inline const QString kIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kBlendModeKey = QStringLiteral("BlendMode");
    static inline const QString kDeleteMaskOnResetKey = QStringLiteral("DeleteMaskOnReset");
    static inline const QString kEffectsKey = QStringLiteral("Effects");
    static inline const QString kSublayersKey = QStringLiteral("Sublayers");
    static inline const QString kSublayersIdentifiersKey = QStringLiteral("SublayersIdentifiers");
    static inline const QString kSeparatableKey = QStringLiteral("Separatable");
    static inline const QString kSelectedPresetIdKey = QStringLiteral("SelectedPresetId");
    static inline const QString kParametersKey = QStringLiteral("Parameters");
    static inline const QString kTabGroupsKey = QStringLiteral("TabGroups");
    static inline const QString kPopupMenuGroupsKey = QStringLiteral("PopupMenuGroups");
    static inline const QString kGroupsPopupMenuNameKey = QStringLiteral("GroupsPopupMenuName");
    static inline const QString kGroupsKey = QStringLiteral("Groups");
    static inline const QString kPresetsKey = QStringLiteral("Presets");
    static inline const QString kSelectedByDefaultKey = QStringLiteral("SelectedByDefault");
    static inline const QString kRawSuffix = QStringLiteral("RAW");
    static inline const QString kImageSuffix = QStringLiteral("IMG");
    static inline const QString kTextureOverlayLayerIdentifier = QStringLiteral("TextureOverlayAdjustmentLayer");
    static inline const QString kInconsistencyMessage = QStringLiteral("Error: Inconsistency");
    // Parameter overlay keys.
    static inline const QString kNonlinearForRawKey = QStringLiteral("NonlinearForRaw");
    static inline const QString kDefaultForNonlinearRawKey = QStringLiteral("DefaultForNonlinearRaw");
    static inline const QString kHiddenKey = QStringLiteral("Hidden");
    static inline const QString kHistoryNameKey = QStringLiteral("HistoryName");
    static inline const QString kHistoryPrefixKey = QStringLiteral("HistoryPrefix");
    static inline const QString kHistorySuffixKey = QStringLiteral("HistorySuffix");
    static inline const QString kValueKey = QStringLiteral("Value");
    static inline const QString kDefaultValueKey = QStringLiteral("DefaultValue");
    static inline const QString kNumberFormatKey = QStringLiteral("NumberFormat");
    static inline const QString kNumberMultiplierKey = QStringLiteral("NumberMultiplier");
    static inline const QString kHiddenConditionKey = QStringLiteral("hiddenCondition");
    static inline const QString kVisibleMinKey = QStringLiteral("VisibleMin");
    static inline const QString kVisibleMaxKey = QStringLiteral("VisibleMax");
    static inline const QString kDiscreteValuesKey = QStringLiteral("DiscreteValues");
    static inline const QString kDiscreteValuesMultiplierKey = QStringLiteral("DiscreteValuesMultiplier");
    static inline const QString kDoNotResetKey = QStringLiteral("DoNotReset");
    static inline const QString kViewControllerTypeKey = QStringLiteral("ViewControllerType");
    static inline const QString kSkipUpdateLowResOnChangeKey = QStringLiteral("SkipUpdateLowResOnChange");
    static inline const QString kGradientColorsKey = QStringLiteral("GradientColors");
    static inline const QString kGradientDefaultKey = QStringLiteral("Default");
    static inline const QString kGradientRawKey = QStringLiteral("RAW");
    static inline const QString kGradientRawDefColorIdxKey = QStringLiteral("RAWDefColorIdx");
    static inline const QString kValueFillKey = QStringLiteral("ValueFill");
    static inline const QString kRawEffectPrefix = QStringLiteral("RAVXRaw");
    static inline const QString kPlainEffectPrefix = QStringLiteral("RAVX");
    // Nested filters deeper than this are refused (a malformed catalogue).
    static constexpr int kMaxNesting = 16;

    // Over the application's EffectsInfo.plist (read on first use; a missing file is tried
    // again on the next use).
    QXIPEffectsProvider();
    // Over a catalogue given as a dictionary.
    explicit QXIPEffectsProvider(QVariantMap catalogue);

    // The shared catalogue, made on first use; it also becomes the stores' catalogue.
    static std::shared_ptr<QXIPEffectsProvider> sharedEffectsProvider();
    // Filters built for a RAW image use the RAW variants of their effect identifiers.
    static bool replaceEffectIDIntoRawID() { return s_replaceEffectIDIntoRawID; }
    static void setReplaceEffectIDIntoRawID(bool replace) { s_replaceEffectIDIntoRawID = replace; }

    // The slider scales (QXValueNormalization.h), under the catalogue's names.
    static double nonlinearNormalizeValue(
        double value, double minVal, double maxVal, double defVal, bool reverse)
    {
        return qxvalues::nonlinearNormalizeValue(value, minVal, maxVal, defVal, reverse);
    }
    static double linearNormalizeValue(
        double value, double minVal, double maxVal, double defVal, bool reverse)
    {
        return qxvalues::linearNormalizeValue(value, minVal, maxVal, defVal, reverse);
    }

    // The whole catalogue, none without a readable file.
    std::optional<QVariantMap> infoPlist() const;
    QVariantMap adjustmentLayers() const;
    // The categories in display order, each with its "AdjustmentLayers" identifiers replaced
    // by the entries they name (identifiers naming none are left out).
    QVariantList effectsInfo() const;

    // ---- layer building (Layers/QXIPEffectsProviderLayers.cpp)

    // QXEffectsProviderProtocol
    std::shared_ptr<QXLayerProtocol> makeAdjustmentLayerWithIdentifier(
        const QString& identifier, const std::shared_ptr<QXLayerProtocol>& superlayer) override;

    // A new filter from the catalogue entry of `identifier` (found at the top level or nested
    // inside another entry's "Sublayers"); an identifier naming no entry gives a plain layer.
    // Lookups use `duplicateFromLayer` when given, else `superlayer`, as the context layer;
    // the result is in no tree yet.
    std::shared_ptr<QXIPLayer> makeAdjustmentLayer(const QString& identifier,
                                                   const std::shared_ptr<QXIPLayer>& superlayer = nullptr,
                                                   const std::shared_ptr<QXIPLayer>& duplicateFromLayer = nullptr,
                                                   const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers
                                                   = std::nullopt);
    std::shared_ptr<QXIPLayer> makeAdjustmentLayerWithInfoDict(
        const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& superlayer = nullptr,
        const std::shared_ptr<QXIPLayer>& duplicateFromLayer = nullptr,
        const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers = std::nullopt);
    // Depth first through the entries and their "Sublayers": the first whose "Identifier" matches.
    static std::optional<QVariantMap> layerInfoWithIdentifier(const QString& identifier, const QVariantList& entries);

    // An effect from a catalogue effect entry, with the catalogue's data laid over it; none
    // when the engine makes no effect for its identifier.
    std::shared_ptr<QXIPEffect> makeEffectWithEffectInfo(const QVariantMap& entry,
                                                         const std::shared_ptr<QXIPLayer>& contextLayer = nullptr) const;
    void addEffect(const std::shared_ptr<QXIPEffect>& effect, QXIPLayer& layer) const;
    // Names, groups, presets and parameter overlays of `entry` laid over `effect`.
    void updateEffect(QXIPEffect& effect, const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& contextLayer) const;

    // `key` with "RAW" appended for a RAW image layer, then with "IMG" appended when the
    // context is not an adjustment layer (or absent), then the key itself.
    static QVariant objectForKey(const QString& key, const QVariantMap& entry, const QXIPLayer* contextLayer);
    // The valid colours of a list of hexadecimal texts, in order.
    static QList<QColor> obtainColorsFromColorsInfo(const QVariantList& colors);

    // Factory: effects by identifier and layer type (types of QXIPLayerFactory).
    static std::shared_ptr<QXIPEffect> createEffectWithIdentifier(const QString& identifier,
        quint64 layerType = 0, const std::shared_ptr<ravx::Image>& originalImage = nullptr);
    // For a layer: its type, and for a plain image layer its source image.
    static std::shared_ptr<QXIPEffect> createEffectWithIdentifier(const QString& identifier,
                                                                  const std::shared_ptr<QXIPLayer>& layer);
    static std::shared_ptr<QXIPEffect> createEffectWithCppEffect(const std::shared_ptr<ravx::Effect>& cppEffect,
                                                                 quint64 layerType);

private:
    std::shared_ptr<QXIPLayer> build(const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& superlayer,
                                     const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
                                     const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers,
                                     QStringList& path) const;
    std::shared_ptr<QXIPLayer> buildByIdentifier(const QString& identifier, const std::shared_ptr<QXIPLayer>& superlayer,
                                                 const std::shared_ptr<QXIPLayer>& duplicateFromLayer,
                                                 const std::optional<QList<std::shared_ptr<QXIPLayer>>>& subLayers,
                                                 QStringList& path) const;
    std::shared_ptr<QXIPEffect> makeLayerEffect(const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& superlayer,
                                                const std::shared_ptr<QXIPLayer>& contextLayer) const;
    std::optional<QVariantMap> entryForIdentifier(const QString& identifier) const;
    // The description an overlay makes of `base`, made once and shared by every parameter
    // built from the same entry.
    std::shared_ptr<const QXIPParameterDescription> describedParameter(
        const std::shared_ptr<const QXIPParameterDescription>& base, const QVariantMap& overlay, bool rawEffect) const;

    struct DescribedParameter {
        std::shared_ptr<const QXIPParameterDescription> base; // keeps the key's address taken
        QVariantMap overlay;
        bool rawEffect = false;
        std::shared_ptr<const QXIPParameterDescription> description;
    };

    mutable std::mutex m_mutex;
    mutable std::optional<QVariantMap> m_infoPlist;
    mutable std::optional<QVariantList> m_effectsInfo;
    bool m_fromBundle = true;
    mutable std::mutex m_descriptionsMutex;
    mutable QHash<const QXIPParameterDescription*, std::vector<DescribedParameter>> m_descriptions;
    static inline std::atomic<bool> s_replaceEffectIDIntoRawID { false };
};
