#pragma once

#include "Platform/QXError.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/Helpers/QXFollower.h"
#include "QXCore/ImageProcessing/Effects/QXEffectParameterProtocol.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameterDescription.h"
#include "QXCore/ImageProcessing/QXParentProtocol.h"
#include "QXCore/Services/History/QXHistoryStateKeys.h"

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
    static inline const QString& kQXParameterOptionalDataPathKey = QXHistoryStateKeys::kOptionalDataPathKey;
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
    // Takes the description (keeping its own hidden condition, choice step and mappers) and
    // the value and optional data from `source` (layers and effects being duplicated or
    // restored). Without `overrideNonDefault` a value the user changed stays.
    void copyValuesFromParameter(const QXEffectParameterProtocol& source, bool overrideNonDefault) override;
    // Follows `twin` one-way: its value and optional data now and on every change.
    bool syncWithParameter(const std::shared_ptr<QXEffectParameterProtocol>& twin) override;
    void stopObservingNotificationsFromParameter(const QXIPParameter* twin);
    // Observes the twin no more (it stays named).
    void stopFollowing() { m_syncParameter.stopObserving(); }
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

    // Its place in its effect's engine parameters, given once by the effect that makes it
    // (-1 for a parameter no effect made). It travels with every change, so the effect finds
    // the parameter without a search.
    qsizetype engineIndex() const { return m_engineIndex; }
    void setEngineIndex(qsizetype index) { m_engineIndex = index; }

    // ---- derived
    std::optional<QString> fullName() const override;
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const;
    double visibleValue() const override { return m_value; }

    // ---- the description (names, range, format, mappers, view hints)
    // Handing it out freezes it: a later setter of this parameter writes a copy of its own.
    std::shared_ptr<const QXIPParameterDescription> description() const override;
    // Shares `description` (the catalogue's, made once per entry); nothing else changes.
    void setDescription(std::shared_ptr<const QXIPParameterDescription> description);
    const QXIPParameterRange& range() const { return m_description->range; }

    // ---- plain fields (setters store and do nothing else)
    std::shared_ptr<QXParentProtocol> parent() const override { return m_parent.lock(); }
    void setParent(const std::weak_ptr<QXParentProtocol>& parent) override { m_parent = parent; }
    double value() const override { return m_value; }
    double minValue() const override { return m_description->range.minValue; }
    void setMinValue(double v) override { describe(&QXIPParameterRange::minValue, v); }
    double maxValue() const override { return m_description->range.maxValue; }
    void setMaxValue(double v) override { describe(&QXIPParameterRange::maxValue, v); }
    double defaultValue() const override { return m_description->range.defaultValue; }
    void setDefaultValue(double v) override { describe(&QXIPParameterRange::defaultValue, v); }
    OptionalData optionalData() const override { return m_optionalData; }
    quint64 optionalDataType() const override { return m_optionalDataType; }

    bool hidden() const override { return m_hidden; }
    void setHidden(bool v) override { m_hidden = v; }
    bool fillNonDefaultValue() const override { return m_description->fillNonDefaultValue; }
    void setFillNonDefaultValue(bool v) override { describe(&QXIPParameterDescription::fillNonDefaultValue, v); }
    bool doNotReset() const override { return m_doNotReset; }
    void setDoNotReset(bool v) override { m_doNotReset = v; }
    bool fillFromPreset() const override { return m_fillFromPreset; }
    void setFillFromPreset(bool v) override { m_fillFromPreset = v; }
    bool inContinuousChange() const override { return m_inContinuousChange; }
    void setInContinuousChange(bool v) override { m_inContinuousChange = v; }

    QString identifier() const override { return m_description->identifier; }
    void setIdentifier(const QString& v) override { describe(&QXIPParameterDescription::identifier, v); }
    QString name() const override { return m_description->name; }
    void setName(const QString& v) override { describe(&QXIPParameterDescription::name, v); }
    QString historyName() const override { return m_description->historyName; }
    void setHistoryName(const QString& v) override { describe(&QXIPParameterDescription::historyName, v); }
    QString historyPrefix() const override { return m_description->historyPrefix; }
    void setHistoryPrefix(const QString& v) override { describe(&QXIPParameterDescription::historyPrefix, v); }
    QString historySuffix() const override { return m_description->historySuffix; }
    void setHistorySuffix(const QString& v) override { describe(&QXIPParameterDescription::historySuffix, v); }
    QString numberFormat() const override { return m_description->numberFormat; }
    void setNumberFormat(const QString& v) override { describe(&QXIPParameterDescription::numberFormat, v); }
    QString hiddenCondition() const override { return m_description->hiddenCondition; }
    void setHiddenCondition(const QString& v) override { describe(&QXIPParameterDescription::hiddenCondition, v); }
    std::optional<double> numberMultiplier() const override { return m_description->numberMultiplier; }
    void setNumberMultiplier(std::optional<double> v) override { describe(&QXIPParameterDescription::numberMultiplier, v); }

    std::optional<QStringList> discreteValues() const override { return m_description->discreteValues; }
    void setDiscreteValues(const std::optional<QStringList>& v) override
    {
        describe(&QXIPParameterDescription::discreteValues, v);
    }
    double discreteValuesMultiplier() const override { return m_description->discreteValuesMultiplier; }
    void setDiscreteValuesMultiplier(double v) override { describe(&QXIPParameterDescription::discreteValuesMultiplier, v); }
    QString viewControllerType() const override { return m_description->viewControllerType; }
    void setViewControllerType(const QString& v) override { describe(&QXIPParameterDescription::viewControllerType, v); }
    // Passed on with every change when set (a flag: the low-resolution previews need no update).
    QVariant skipUpdateLowResOnChange() const override { return m_description->skipUpdateLowResOnChange; }
    void setSkipUpdateLowResOnChange(const QVariant& v) override
    {
        describe(&QXIPParameterDescription::skipUpdateLowResOnChange, v);
    }
    QList<QColor> defaultGradientColors() const override { return m_description->defaultGradientColors; }
    void setDefaultGradientColors(const QList<QColor>& v) override
    {
        describe(&QXIPParameterDescription::defaultGradientColors, v);
    }
    QList<QColor> rawGradientColors() const override { return m_description->rawGradientColors; }
    void setRawGradientColors(const QList<QColor>& v) override { describe(&QXIPParameterDescription::rawGradientColors, v); }
    qint64 rawDefColorIdx() const override { return m_description->rawDefColorIdx; }
    void setRawDefColorIdx(qint64 v) override { describe(&QXIPParameterDescription::rawDefColorIdx, v); }
    ValueMapper valueMapper() const override { return m_description->valueMapper; }
    void setValueMapper(ValueMapper v) override { editDescription().valueMapper = std::move(v); }
    // Bound to the range the parameter has now.
    ValueMapper normalizedValueMapper() const override;
    // A mapper that ignores the range (it knows its own).
    void setNormalizedValueMapper(ValueMapper v) override;
    std::optional<double> visibleMax() const override { return m_description->visibleMax; }
    void setVisibleMax(std::optional<double> v) override { describe(&QXIPParameterDescription::visibleMax, v); }
    std::optional<double> visibleMin() const override { return m_description->visibleMin; }
    void setVisibleMin(std::optional<double> v) override { describe(&QXIPParameterDescription::visibleMin, v); }

private:
    QString historyActionName(const QString& namePart, const QString& suffixPart) const;
    // Closes the history's deferral of state writes an open burst holds.
    void endBurst();
    QVariantMap changeInfo() const;
    void observeNotificationsFromParameter(const std::shared_ptr<QXIPParameter>& twin);

    // The description this parameter writes, copied from the shared one on the first write.
    QXIPParameterDescription& editDescription();
    template<class Field, class Value>
    void describe(Field QXIPParameterDescription::*field, Value&& value)
    {
        if (!(m_description.get()->*field == value))
            editDescription().*field = std::forward<Value>(value);
    }
    template<class Value>
    void describe(double QXIPParameterRange::*field, Value value)
    {
        if (!(m_description->range.*field == value))
            editDescription().range.*field = value;
    }
    // The source's description with this parameter's hidden condition, choice step and mappers,
    // which copies keep.
    void takeDescriptionOf(const std::shared_ptr<const QXIPParameterDescription>& source);

    bool m_hidden = false;
    bool m_doNotReset = false;
    bool m_fillFromPreset = false;
    bool m_inContinuousChange = false;
    std::weak_ptr<QXParentProtocol> m_parent;
    double m_value = 0;
    qsizetype m_engineIndex = -1;
    std::shared_ptr<const QXIPParameterDescription> m_description = QXIPParameterDescription::empty();
    // Set while m_description is this parameter's own copy, not yet handed out.
    mutable std::shared_ptr<QXIPParameterDescription> m_ownDescription;
    OptionalData m_optionalData;
    std::optional<QXError> m_optionalDataRefusal;
    quint64 m_optionalDataType = OptionalDataNone;
    QXFollower<QXIPParameter> m_syncParameter;
    std::weak_ptr<QXHistoryManagerProtocol> m_burstHistory; // while a burst defers its writes
};

Q_DECLARE_METATYPE(std::shared_ptr<QXIPParameter>)
