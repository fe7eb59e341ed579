#pragma once

#include "Platform/QXError.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/Helpers/QXFollower.h"
#include "QXCore/ImageProcessing/Effects/QXEffectParameterProtocol.h"
#include "QXCore/ImageProcessing/QXParentProtocol.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// One numeric control of an effect: a value in the engine's units with its range and
// default, the presentation hints the catalogue lays over it, optional data for
// parameters that carry more than a number, and the road every change takes: the undo
// step is registered first (the history saves the state from before the change), then the
// value is stored, announced, and handed to the parent effect, which pushes it into the
// engine on the processor's queue.
//
// Made by its effect (one per engine parameter) with std::make_shared. Driven from the main
// thread by panels and commands, and from the thread that builds or restores a tree (which
// has no history then). Texts that are empty count as not set.
class QXIPParameter : public QXEffectParameterProtocol, public std::enable_shared_from_this<QXIPParameter> {
public:
    // Posted on the main thread with the parameter as object.
    static inline const QString kQXEffectParamDidChangeNotification = QStringLiteral("QXEffectParamDidChangeNotification");
    static inline const QString kQXEffectPramaDidChangeOptionalData = QStringLiteral("QXEffectPramaDidChangeOptionalData");
    static inline const QString kQXEffectParamResetNotification = QStringLiteral("QXEffectParamResetNotification");
    // Entries of type-5 optional data.
    static inline const QString kQXParameterOptionalDataPathKey = QStringLiteral("QXParameterOptionalDataPathKey");
    static inline const QString kQXParameterOptionalDataOrigFileNameKey
        = QStringLiteral("QXParameterOptionalDataOrigFileNameKey");
    // Undo step names: full name, prefix part, name, suffix.
    static inline const QString kHistoryActionFormat = QStringLiteral("%1: %2%3%4");
    static inline const QString kHistoryPrefixFormat = QStringLiteral("%1: ");
    static inline const QString kOptionalDataChangedSuffix = QStringLiteral("Changed");
    // A burst of continuous changes is one undo step until it has rested this long.
    static constexpr double kContinuousChangeDelay = 2.0;

    QXIPParameter() = default;
    ~QXIPParameter() override;
    QXIPParameter(const QXIPParameter&) = delete;
    QXIPParameter& operator=(const QXIPParameter&) = delete;

    // ---- the change road
    // Nothing when the value is unchanged (NaN always counts as a change); otherwise the
    // undo step, then the new value, then the announcement.
    void setValue(double value) override;
    // For commands that nudge a value step by step: every step reaches the engine at once;
    // the first step of a burst registers the undo step (holding the value from before the
    // burst), and later steps within kContinuousChangeDelay of the previous one join it.
    void setContinuousChangedValue(double value) override;
    // Nothing when the type and the very object are already stored; otherwise the undo step,
    // then the data, then the climb and "QXEffectPramaDidChangeOptionalData".
    // False when the effect refused the file the data names (see optionalDataRefusal).
    bool setOptionalData(OptionalData object, quint64 type) override;
    bool setOptionalData(const QVariant& object, quint64 type);
    // Why the effect could not use the file the optional data names (missing, unreadable,
    // not a table it reads); nothing while it uses it. The render then goes on without it.
    const std::optional<QXError>& optionalDataRefusal() const { return m_optionalDataRefusal; }
    void setOptionalDataRefusal(std::optional<QXError> refusal) { m_optionalDataRefusal = std::move(refusal); }
    // Back to the default and no optional data, unless doNotReset.
    void reset() override;
    // Takes names, range, value and presentation from `source` (layers and effects being
    // duplicated or restored). Without `overrideNonDefault` a value the user changed stays.
    void copyValuesFromParameter(const QXEffectParameterProtocol& source, bool overrideNonDefault) override;
    // Follows `twin` one-way: its value and optional data now and on every change.
    bool syncWithParameter(const std::shared_ptr<QXEffectParameterProtocol>& twin) override;
    void stopObservingNotificationsFromParameter(const QXIPParameter* twin);
    std::shared_ptr<QXIPParameter> syncParameter() const { return m_syncParameter.leader(); }
    // Stores the twin without observing it (syncWithParameter observes).
    void setSyncParameter(const std::weak_ptr<QXIPParameter>& twin) { m_syncParameter.setLeader(twin.lock()); }
    // A followed twin changed its value or optional data.
    void parameterDidChange(const QXNotification&) { processSync(); }

    void saveHistoryForValue(double value);
    // Registers on the main thread (the history lives there), waiting for it when called from
    // another thread, so the step still comes before the change.
    static void registerHistory(const std::shared_ptr<QXHistoryManagerProtocol>& history, const QString& actionName,
                                const std::optional<QString>& additionalInfo);
    QString additionalInfoForValue(double value) const;
    void valueDidChange();
    void processSync();

    // Equal for equal identifier, value and optional-data content; every bit of the value
    // counts, and NaN hashes as one value.
    quint64 hash() const override;

    // ---- derived
    std::optional<QString> fullName() const override;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const;
    double visibleValue() const override { return m_value; }

    // ---- plain fields (setters store and do nothing else)
    std::shared_ptr<QXParentProtocol> parent() const override { return m_parent.lock(); }
    void setParent(const std::weak_ptr<QXParentProtocol>& parent) override { m_parent = parent; }
    double value() const override { return m_value; }
    double minValue() const override { return m_minValue; }
    void setMinValue(double v) override { m_minValue = v; }
    double maxValue() const override { return m_maxValue; }
    void setMaxValue(double v) override { m_maxValue = v; }
    double defaultValue() const override { return m_defaultValue; }
    void setDefaultValue(double v) override { m_defaultValue = v; }
    OptionalData optionalData() const override { return m_optionalData; }
    quint64 optionalDataType() const override { return m_optionalDataType; }

    bool hidden() const override { return m_hidden; }
    void setHidden(bool v) override { m_hidden = v; }
    bool fillNonDefaultValue() const override { return m_fillNonDefaultValue; }
    void setFillNonDefaultValue(bool v) override { m_fillNonDefaultValue = v; }
    bool doNotReset() const override { return m_doNotReset; }
    void setDoNotReset(bool v) override { m_doNotReset = v; }
    bool fillFromPreset() const override { return m_fillFromPreset; }
    void setFillFromPreset(bool v) override { m_fillFromPreset = v; }
    bool inContinuousChange() const override { return m_inContinuousChange; }
    void setInContinuousChange(bool v) override { m_inContinuousChange = v; }

    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& v) override { m_identifier = v; }
    QString name() const override { return m_name; }
    void setName(const QString& v) override { m_name = v; }
    QString historyName() const override { return m_historyName; }
    void setHistoryName(const QString& v) override { m_historyName = v; }
    QString historyPrefix() const override { return m_historyPrefix; }
    void setHistoryPrefix(const QString& v) override { m_historyPrefix = v; }
    QString historySuffix() const override { return m_historySuffix; }
    void setHistorySuffix(const QString& v) override { m_historySuffix = v; }
    QString numberFormat() const override { return m_numberFormat; }
    void setNumberFormat(const QString& v) override { m_numberFormat = v; }
    QString hiddenCondition() const override { return m_hiddenCondition; }
    void setHiddenCondition(const QString& v) override { m_hiddenCondition = v; }
    std::optional<double> numberMultiplier() const override { return m_numberMultiplier; }
    void setNumberMultiplier(std::optional<double> v) override { m_numberMultiplier = v; }

    std::optional<QStringList> discreteValues() const override { return m_discreteValues; }
    void setDiscreteValues(const std::optional<QStringList>& v) override { m_discreteValues = v; }
    double discreteValuesMultiplier() const override { return m_discreteValuesMultiplier; }
    void setDiscreteValuesMultiplier(double v) override { m_discreteValuesMultiplier = v; }
    QString viewControllerType() const override { return m_viewControllerType; }
    void setViewControllerType(const QString& v) override { m_viewControllerType = v; }
    // Passed on with every change when set (a flag: the low-resolution previews need no update).
    QVariant skipUpdateLowResOnChange() const override { return m_skipUpdateLowResOnChange; }
    void setSkipUpdateLowResOnChange(const QVariant& v) override { m_skipUpdateLowResOnChange = v; }
    QList<QColor> defaultGradientColors() const override { return m_defaultGradientColors; }
    void setDefaultGradientColors(const QList<QColor>& v) override { m_defaultGradientColors = v; }
    QList<QColor> rawGradientColors() const override { return m_rawGradientColors; }
    void setRawGradientColors(const QList<QColor>& v) override { m_rawGradientColors = v; }
    qint64 rawDefColorIdx() const override { return m_rawDefColorIdx; }
    void setRawDefColorIdx(qint64 v) override { m_rawDefColorIdx = v; }
    ValueMapper valueMapper() const override { return m_valueMapper; }
    void setValueMapper(ValueMapper v) override { m_valueMapper = std::move(v); }
    ValueMapper normalizedValueMapper() const override { return m_normalizedValueMapper; }
    void setNormalizedValueMapper(ValueMapper v) override { m_normalizedValueMapper = std::move(v); }
    std::optional<double> visibleMax() const override { return m_visibleMax; }
    void setVisibleMax(std::optional<double> v) override { m_visibleMax = v; }
    std::optional<double> visibleMin() const override { return m_visibleMin; }
    void setVisibleMin(std::optional<double> v) override { m_visibleMin = v; }

private:
    QString historyActionName(const QString& namePart, const QString& suffixPart) const;
    // Closes the history's deferral of state writes an open burst holds.
    void endBurst();
    QVariantMap changeInfo() const;
    void observeNotificationsFromParameter(const std::shared_ptr<QXIPParameter>& twin);

    bool m_hidden = false;
    bool m_fillNonDefaultValue = true;
    bool m_doNotReset = false;
    bool m_fillFromPreset = false;
    bool m_inContinuousChange = false;
    std::weak_ptr<QXParentProtocol> m_parent;
    double m_value = 0;
    double m_maxValue = 0;
    double m_minValue = 0;
    QString m_numberFormat;
    QString m_hiddenCondition;
    std::optional<double> m_numberMultiplier;
    double m_defaultValue = 0;
    QString m_name;
    QString m_historyName;
    QString m_historyPrefix;
    QString m_historySuffix;
    QString m_identifier;
    OptionalData m_optionalData;
    std::optional<QXError> m_optionalDataRefusal;
    quint64 m_optionalDataType = OptionalDataNone;
    std::optional<QStringList> m_discreteValues;
    double m_discreteValuesMultiplier = 10.0;
    QString m_viewControllerType;
    QVariant m_skipUpdateLowResOnChange;
    QList<QColor> m_defaultGradientColors;
    QList<QColor> m_rawGradientColors;
    qint64 m_rawDefColorIdx = 0;
    ValueMapper m_valueMapper;
    ValueMapper m_normalizedValueMapper;
    std::optional<double> m_visibleMax;
    std::optional<double> m_visibleMin;
    QXFollower<QXIPParameter> m_syncParameter;
    std::weak_ptr<QXHistoryManagerProtocol> m_burstHistory; // while a burst defers its writes
};

Q_DECLARE_METATYPE(std::shared_ptr<QXIPParameter>)
