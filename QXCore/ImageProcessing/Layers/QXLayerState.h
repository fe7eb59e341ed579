#pragma once

#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/Services/History/QXHistoryStateKeys.h"
#include "QXCore/Services/Presets/QXPreset.h"

#include <QList>
#include <QMetaType>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QXIPEffect;
class QXIPLayer;

// The snapshot of one layer and, recursively, of its filters: taken from a live layer, written
// as the layer-state dictionary (the form history state files keep), read back, reduced to a
// content hash, and laid onto a live layer again. The effects are the effect objects
// themselves, not copies: writing reads their values at that moment, and applying may hand
// them to another layer. Driven on the thread that drives the layer tree.
class QXLayerState : public QXPreset, public QXLayerStateModelProtocol {
public:
    // Keys of the layer-state dictionary.
    static inline const QString kNameKey = QStringLiteral("Name");
    static inline const QString kLayerIdentifierKey = QStringLiteral("LayerIdentifier");
    static inline const QString kLayerUUIDKey = QStringLiteral("LayerUUID");
    // The two keys of a history state file that hold layer states.
    static inline const QString& kInitialLayerDictionaryKey = QXHistoryStateKeys::kInitialLayerDictionaryKey;
    static inline const QString& kLayersKey = QXHistoryStateKeys::kLayersKey;
    static inline const QString& kEffectsArrayKey = QXHistoryStateKeys::kEffectsArrayKey;
    static inline const QString& kSubLayersStatesKey = QXHistoryStateKeys::kSubLayersStatesKey;
    static inline const QString kAmountKey = QStringLiteral("Amount");
    static inline const QString kEffectsAmountKey = QStringLiteral("EffectsAmount");
    static inline const QString kIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kEnabledKey = QStringLiteral("Enabled");
    static inline const QString kMaskEnabledKey = QStringLiteral("MaskEnabled");
    static inline const QString kTextureScaleModeKey = QStringLiteral("TextureScaleMode");
    static inline const QString kTransformKey = QStringLiteral("Transform");
    static inline const QString kPreferredCanvasSizeKey = QStringLiteral("PreferredCanvasSize");
    static inline const QString kBlendModeIdentifierKey = QStringLiteral("BlendModeIdentifier");
    static inline const QString kBlendModeModifiedKey = QStringLiteral("BlendModeModified");
    static inline const QString& kTexturePathKey = QXHistoryStateKeys::kTexturePathKey;
    static inline const QString& kHistoryTextureNameKey = QXHistoryStateKeys::kHistoryTextureNameKey;
    static inline const QString& kHistoryMaskNameKey = QXHistoryStateKeys::kHistoryMaskNameKey;
    static inline const QString kHistoryBrushStackKey = QStringLiteral("HistoryBrushStack");
    static inline const QString kPresetUUIDKey = QStringLiteral("PresetUUID");
    static inline const QString kHiddenKey = QStringLiteral("Hidden");
    // Keys of an effect entry and of its parameter records.
    static inline const QString kSelectedPresetIdKey = QStringLiteral("SelectedPresetId");
    static inline const QString& kParametersKey = QXHistoryStateKeys::kParametersKey;
    static inline const QString& kOptionalDataKey = QXHistoryStateKeys::kOptionalDataKey;
    static inline const QString& kOptionalDataTypeKey = QXHistoryStateKeys::kOptionalDataTypeKey;
    static inline const QString kValueKey = QStringLiteral("Value");
    static inline const QString kNormalizedValueKey = QStringLiteral("NormalizedValue");
    static inline const QString kEffectIdentifierKey = QStringLiteral("Identifier");

    // Posted with the layer as object, on the calling thread, once a snapshot was applied.
    static inline const QString kQXLayerDidUpdateStateNotification
        = QStringLiteral("kQXLayerDidUpdateStateNotification");

    // An empty snapshot: enabled, mask enabled, no sublayers or effects, everything else zero.
    QXLayerState() = default;
    // Capture: a new identifier and the layer's settings, effects, sublayer states and mask.
    static std::shared_ptr<QXLayerState> initWithLayer(QXIPLayer& layer);
    // Read: sublayer snapshots come from fresh catalogue layers made under `layer`, the
    // dictionary supplies only values.
    static std::shared_ptr<QXLayerState> initWithDic(
        const QVariantMap& dictionary, const std::shared_ptr<QXIPLayer>& layer, bool skipSublayersAndEffects = false);
    static std::shared_ptr<QXLayerState> initWithoutSublayersAndEffectsFromInfo(const QVariantMap& dictionary)
    {
        return initWithDic(dictionary, nullptr, true);
    }
    // Overlays a dictionary on this snapshot.
    void updateWithInfo(const QVariantMap& dictionary, bool skipSublayersAndEffects);

    // The layer-state dictionary; `withoutIdentifiers` leaves "Identifier" and "PresetUUID"
    // out at every depth.
    QVariantMap serializeWithoutIdentifiers(bool withoutIdentifiers) const;
    QVariantMap serialize() const override { return serializeWithoutIdentifiers(false); }
    // MD5 text of the dictionary written without identifiers.
    QString stateHash() const;

    // QXLayerStateModelProtocol: applies the whole snapshot.
    void updateLayer(QXIPLayer& layer) override;
    // Under the HDR processor, converts and applies a snapshot of the older HDR layout (a
    // lens-correction layer and a group of fourteen filters) to an image or first layer;
    // false, changing nothing, for anything else.
    bool migrateForLayer(QXIPLayer& layer) override;
    // Only the texture fields (history texture name, texture file).
    void updateTextureOfLayer(QXIPLayer& layer);
    // Rescales `transform` in place from canvas `preferredSize` to `fromSize`: the initial
    // layer keeps its matrix and only its offset follows, any other layer follows wholly.
    static void updateTransform(std::optional<QTransform>& transform, const QSizeF& preferredSize,
                                const QSizeF& fromSize, bool forInitialLayer);

    // Where a texture path of a state may be read from, given the history's resources
    // folder: through the history's own texture cache, or inside the resources folder.
    // Anything else is missing and never followed (states can come from packages).
    using PathResolver = std::function<std::optional<QString>(const QString& path)>;
    void setPathResolver(PathResolver resolver) { m_pathResolver = std::move(resolver); }
    const PathResolver& pathResolver() const { return m_pathResolver; }

    // Fields.
    QString identifier() const override { return m_stateIdentifier; }
    void setIdentifier(const QString& identifier) override { m_stateIdentifier = identifier; }
    QString name() const override { return m_name; }
    void setName(const QString& name) { m_name = name; }
    float amount() const override { return m_stateAmount; }
    void setAmount(float amount) override { m_stateAmount = amount; }
    QString layerUUID() const { return m_layerUUID; }
    void setLayerUUID(const QString& uuid) { m_layerUUID = uuid; }
    QString layerIdentifier() const { return m_layerIdentifier; }
    void setLayerIdentifier(const QString& identifier) { m_layerIdentifier = identifier; }
    double effectsAmount() const { return m_effectsAmount; }
    void setEffectsAmount(double amount) { m_effectsAmount = amount; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool maskEnabled() const { return m_maskEnabled; }
    void setMaskEnabled(bool enabled) { m_maskEnabled = enabled; }
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    QString blendModeIdentifier() const { return m_blendModeIdentifier; }
    void setBlendModeIdentifier(const QString& identifier) { m_blendModeIdentifier = identifier; }
    bool blendModeModified() const { return m_blendModeModified; }
    void setBlendModeModified(bool modified) { m_blendModeModified = modified; }
    quint64 textureScaleMode() const { return m_textureScaleMode; }
    void setTextureScaleMode(quint64 mode) { m_textureScaleMode = mode; }
    std::optional<QTransform> transform() const { return m_transform; }
    void setTransform(const std::optional<QTransform>& transform) { m_transform = transform; }
    QSizeF preferredCanvasSize() const { return m_preferredCanvasSize; }
    void setPreferredCanvasSize(const QSizeF& size) { m_preferredCanvasSize = size; }
    QString texturePath() const { return m_texturePath; }
    void setTexturePath(const QString& path) { m_texturePath = path; }
    QString historyTextureName() const { return m_historyTextureName; }
    void setHistoryTextureName(const QString& name) { m_historyTextureName = name; }
    QString historyMaskName() const { return m_historyMaskName; }
    void setHistoryMaskName(const QString& name) { m_historyMaskName = name; }
    std::optional<QVariantList> historyBrushStack() const { return m_historyBrushStack; }
    void setHistoryBrushStack(const std::optional<QVariantList>& stack) { m_historyBrushStack = stack; }
    QString presetUUID() const { return m_presetUUID; }
    void setPresetUUID(const QString& uuid) { m_presetUUID = uuid; }
    QList<std::shared_ptr<QXLayerState>>& subLayersStates() { return m_subLayersStates; }
    const QList<std::shared_ptr<QXLayerState>>& subLayersStates() const { return m_subLayersStates; }
    QList<std::shared_ptr<QXIPEffect>>& effects() { return m_effects; }
    const QList<std::shared_ptr<QXIPEffect>>& effects() const { return m_effects; }
    bool isInitialLayer() const { return m_initialLayer; }
    void setInitialLayer(bool initial) { m_initialLayer = initial; }
    bool adjustTransform() const { return m_adjustTransform; }
    void setAdjustTransform(bool adjust) { m_adjustTransform = adjust; }
    bool isTexture() const { return !m_texturePath.isEmpty() || !m_historyTextureName.isEmpty(); }

    // The effect entry of the dictionary for one effect (its catalogue record with the
    // selected preset and the parameters' values laid over it).
    static QVariantMap effectEntry(const QXIPEffect& effect);
    // Whether two effects would render alike: same identifier, and every parameter's value
    // (bit for bit, any NaN equal to any NaN), optional-data type and content equal.
    static bool effectsHaveEqualValues(const QXIPEffect& a, const QXIPEffect& b);
    // The platform's size-to-text form "{w, h}" and back (zero size for text without two numbers).
    static QString stringFromSize(const QSizeF& size);
    static QSizeF sizeFromString(const QString& text);
    // The dictionaries of a list read from a file, anything else in it passed over.
    static QVariantList mapsOf(const QVariant& value);

private:
    void overlayEffects(const QVariantList& entries);
    // The sublayer of `layer` from index `from` on with that layer UUID (none for an empty one).
    static std::shared_ptr<QXIPLayer> sublayerWithUUID(const QXIPLayer& layer, const QString& uuid, qsizetype from);
    // Whether a sublayer state from index `from` on was taken of the layer with that UUID.
    bool namesSublayer(qsizetype from, const QString& uuid) const;

    QString m_stateIdentifier;
    QString m_name;
    float m_stateAmount = 0.0f;
    QString m_layerUUID;
    QString m_layerIdentifier;
    double m_effectsAmount = 0.0;
    bool m_enabled = true;
    bool m_maskEnabled = true;
    bool m_hidden = false;
    QString m_blendModeIdentifier;
    bool m_blendModeModified = false;
    quint64 m_textureScaleMode = 0;
    std::optional<QTransform> m_transform;
    QSizeF m_preferredCanvasSize { 0, 0 };
    QString m_texturePath;
    QString m_historyTextureName;
    QString m_historyMaskName;
    std::optional<QVariantList> m_historyBrushStack;
    QString m_presetUUID;
    QList<std::shared_ptr<QXLayerState>> m_subLayersStates;
    QList<std::shared_ptr<QXIPEffect>> m_effects;
    bool m_initialLayer = false;
    bool m_adjustTransform = false;
    PathResolver m_pathResolver;
};

Q_DECLARE_METATYPE(std::shared_ptr<QXLayerStateModelProtocol>)
