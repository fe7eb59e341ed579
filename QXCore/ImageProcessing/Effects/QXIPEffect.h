#pragma once

#include "Platform/QXError.h"

#include "QXCore/Helpers/QXFollower.h"
#include "QXCore/ImageProcessing/Effects/QXEffectPreset.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectProtocol.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ravx {
class Effect;
class EffectParameter;
class Image;
} // namespace ravx

class QXIPParameter;

// One filter step of a layer: it owns one engine effect and the parameters that mirror the
// engine effect's parameters, in the engine's order. A parameter change reaches the effect,
// which pushes the value and optional data into the engine effect on the processor's queue
// (at once on the calling thread while the effect is in no processor's tree) and passes the
// change on to its layer. It also carries what the catalogue gives the panels: name, groups,
// presets and the catalogue entry.
//
// Made by effectWithIdentifier / effectWithCppEffect (none when the engine has no such
// effect). Driven from the main thread and from threads that build or restore layers; the
// engine effect is touched only by queued work, which holds the effect weakly.
class QXIPEffect : public QXImageEffectProtocol, public std::enable_shared_from_this<QXIPEffect> {
public:
    static inline const QString kOptionalDataErrorDomain = QStringLiteral("QXIPEffectOptionalData");
    static inline const QString kLUTMappingEffectIdentifier = QStringLiteral("RAVXLUTMappingEffect");
    // Posted on the main thread with the effect as object.
    static inline const QString kQXEffectParameterDidChange = QStringLiteral("kQXEffectParameterDidChange");
    static inline const QString kQXEffectResetParams = QStringLiteral("kQXEffectResetParams");
    // In kQXEffectParameterDidChange: the parameter that changed (std::shared_ptr<QXIPParameter>).
    static inline const QString kQXChangedParameterUserInfoKey = QStringLiteral("kQXChangedParameterUserInfoKey");
    static inline const QString kPresetActivatedActionFormat = QStringLiteral("Preset %1: Activated");
    static inline const QString kRawIdentifierPart = QStringLiteral("RAVXRaw");
    static inline const QString kPlainIdentifierPart = QStringLiteral("RAVX");

    // The engine identifier used as given when the engine supports it; otherwise with every
    // "RAVXRaw" replaced by "RAVX". With an image the engine effect gets a parameter context
    // holding it. None when the engine makes no effect.
    static std::shared_ptr<QXIPEffect> effectWithIdentifier(const QString& identifier,
                                                            std::shared_ptr<ravx::Image> originalImage = nullptr);
    // Over an existing engine effect (layers rebuilt from engine layers).
    static std::shared_ptr<QXIPEffect> effectWithCppEffect(std::shared_ptr<ravx::Effect> cppEffect);
    // The same for a subclass.
    template <typename T>
    static std::shared_ptr<T> makeWithIdentifier(const QString& identifier, std::shared_ptr<ravx::Image> originalImage)
    {
        auto effect = std::make_shared<T>();
        return effect->initWithIdentifier(identifier, std::move(originalImage)) ? effect : nullptr;
    }
    template <typename T> static std::shared_ptr<T> makeWithCppEffect(std::shared_ptr<ravx::Effect> cppEffect)
    {
        auto effect = std::make_shared<T>();
        return effect->initWithCppEffect(std::move(cppEffect)) ? effect : nullptr;
    }

    QXIPEffect();
    ~QXIPEffect() override;
    QXIPEffect(const QXIPEffect&) = delete;
    QXIPEffect& operator=(const QXIPEffect&) = delete;

    std::shared_ptr<ravx::Effect> cppEffect() const { return m_cppEffect; }
    // Empty when the engine effect has none.
    QList<std::shared_ptr<QXIPParameter>> parameters() const override { return m_parameters; }
    std::shared_ptr<QXIPParameter> parameterWithIdentifier(const QString& identifier) const;

    // ---- engine
    // Pushes the parameter's value and optional data into the engine effect (ignored for a
    // parameter that is not one of this effect's).
    void parameterUpdated(const QXIPParameter* parameter);
    void updateParameters();
    // A new parameter context over `image` (the document's source image was replaced); the
    // user's values stay in the engine.
    void updateParametersContextWithOriginalImage(std::shared_ptr<ravx::Image> image);

    // ---- values
    void resetParams() override;
    void resetParamsWithIdentifiers(const QStringList& identifiers) override;
    void copyParamsFromEffect(const QXImageEffectProtocol& source) override { copyParamsFromEffect(source, true); }
    void copyParamsFromEffect(const QXImageEffectProtocol& source, bool overrideNonDefault) override;
    // One undo step; then, when the preset holds values, every parameter at its default or,
    // where the preset names it, at the preset's value. selectedPresetId stays the caller's.
    void activatePreset(const std::shared_ptr<QXEffectPreset>& preset) override;
    // Follows `twin` (same identifier and parameter count) parameter by parameter.
    bool syncWithEffect(const std::shared_ptr<QXImageEffectProtocol>& twin) override;
    std::shared_ptr<QXIPEffect> syncEffect() const { return m_syncEffect.leader(); }
    // Its parameters observe their twins no more.
    void stopFollowing();
    void setSyncEffect(const std::weak_ptr<QXIPEffect>& twin) { m_syncEffect.setLeader(twin.lock()); }

    // A parameter differs from its default (NaN counts) or holds optional data.
    bool hasChanges() const override;
    // Equal for equal parameter hashes in equal order; every position counts. 0 without parameters.
    quint64 hash() const override;
    QString idForPreset() const override;
    // "<parameter identifier>.<key>" answers that parameter's key; other paths the effect's own.
    QVariant valueForKeyPath(const QString& keyPath) const;

    // ---- QXParentProtocol
    void childWillChangeState(const void* child, const QVariantMap& info) override;
    void childDidChangeState(const void* child, const QVariantMap& info) override;
    QXOperationQueue* parentProcessingQueue() const override;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override;
    std::optional<QString> fullName() const override;
    void childInvalidated(const void* child) override;

    // ---- QXProcessorChildProtocol
    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& identifier) override { m_identifier = identifier; }
    QString name() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }

    // ---- catalogue fields
    std::shared_ptr<QXParentProtocol> parent() const override { return m_parent.lock(); }
    void setParent(const std::weak_ptr<QXParentProtocol>& parent) override { m_parent = parent; }
    bool separatable() const override { return m_separatable; }
    void setSeparatable(bool separatable) override { m_separatable = separatable; }
    QList<std::shared_ptr<QXIPEffectParametersGroup>> tabGroups() const override { return m_tabGroups; }
    void setTabGroups(const QList<std::shared_ptr<QXIPEffectParametersGroup>>& groups) override { m_tabGroups = groups; }
    QList<std::shared_ptr<QXIPEffectParametersGroup>> popupMenuGroups() const override { return m_popupMenuGroups; }
    void setPopupMenuGroups(const QList<std::shared_ptr<QXIPEffectParametersGroup>>& groups) override { m_popupMenuGroups = groups; }
    QString groupsPopupMenuName() const override { return m_groupsPopupMenuName; }
    void setGroupsPopupMenuName(const QString& name) override { m_groupsPopupMenuName = name; }
    QList<std::shared_ptr<QXIPParameter>> ungrouppedParameters() const override { return m_ungrouppedParameters; }
    void setUngrouppedParameters(const QList<std::shared_ptr<QXIPParameter>>& parameters) override { m_ungrouppedParameters = parameters; }
    QList<std::shared_ptr<QXEffectPreset>> presets() const override { return m_presets; }
    void setPresets(const QList<std::shared_ptr<QXEffectPreset>>& presets) override { m_presets = presets; }
    QString selectedPresetId() const override { return m_selectedPresetId; }
    void setSelectedPresetId(const QString& identifier) override { m_selectedPresetId = identifier; }
    QList<std::shared_ptr<QXIPEffectParametersGroup>> groups() const override { return m_groups; }
    void setGroups(const QList<std::shared_ptr<QXIPEffectParametersGroup>>& groups) override { m_groups = groups; }
    QVariantMap effectInfo() const override { return m_effectInfo; }
    void setEffectInfo(const QVariantMap& info) override { m_effectInfo = info; }

    // What a push hands to the engine: taken on the calling thread, applied on the queue.
    struct EngineValue {
        std::string identifier;
        float value = 0;
        quint64 type = 0;
        std::shared_ptr<const QVariant> data;
        std::optional<QString> path; // types 4 and 5: the file the engine reads
    };
    // Writes `value` into `parameter`: the value, then optional data (an empty list of
    // floats unless the data is of type 1 to 5 and converts).
    static void applyEngineValue(ravx::EffectParameter& parameter, const EngineValue& value);
    // Applies each value to the engine parameter of the same name; the others stay.
    static void applyEngineValuesByIdentifier(std::vector<ravx::EffectParameter>& parameters,
                                              const std::vector<EngineValue>& values);

    bool initWithIdentifier(const QString& identifier, std::shared_ptr<ravx::Image> originalImage);
    bool initWithCppEffect(std::shared_ptr<ravx::Effect> cppEffect);

protected:
    // The class of the parameters made for engine parameters.
    virtual std::shared_ptr<QXIPParameter> makeParameter() const;
    void makeParameters();

private:
    // The parameter at `index` when it is the one at `parameter`'s address; none otherwise.
    std::shared_ptr<QXIPParameter> ownParameterAt(qsizetype index, const void* parameter) const;
    // Hands the parameter's value to the engine parameter at its engine index.
    void pushToEngine(QXIPParameter& parameter);
    EngineValue engineValueOf(const QXIPParameter& parameter) const;
    // Why the engine could not use the file a value names; nothing when it can or names none.
    std::optional<QXError> refusalOf(const EngineValue& value) const;
    void runEngineWork(std::function<void(QXIPEffect&)> work);

    std::shared_ptr<ravx::Effect> m_cppEffect;
    QList<std::shared_ptr<QXIPParameter>> m_parameters;
    bool m_separatable = false;
    QString m_name;
    std::weak_ptr<QXParentProtocol> m_parent;
    QString m_identifier;
    QList<std::shared_ptr<QXIPEffectParametersGroup>> m_tabGroups;
    QList<std::shared_ptr<QXIPEffectParametersGroup>> m_popupMenuGroups;
    QString m_groupsPopupMenuName;
    QList<std::shared_ptr<QXIPParameter>> m_ungrouppedParameters;
    QList<std::shared_ptr<QXEffectPreset>> m_presets;
    QString m_selectedPresetId;
    QList<std::shared_ptr<QXIPEffectParametersGroup>> m_groups;
    QVariantMap m_effectInfo;
    mutable std::optional<QString> m_idForPreset;
    // The parameters observe their twins; the effect only keeps its own.
    QXFollower<QXIPEffect> m_syncEffect;
};

Q_DECLARE_METATYPE(std::shared_ptr<QXIPEffect>)
