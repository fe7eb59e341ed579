#pragma once

#include "QXCore/ImageProcessing/Effects/QXIPParameterDescription.h"
#include "QXCore/Services/History/QXHistoryStateKeys.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QXParentProtocol;

// One numeric control of an effect as panels, presets and commands speak to it. Plain
// setters store and do nothing else; only setValue, setContinuousChangedValue and
// setOptionalData start the change road (undo step, store, announce, engine).
class QXEffectParameterProtocol {
public:
    // Kinds of optional data (what optionalData() holds and what the engine gets).
    enum OptionalDataType : quint64 {
        OptionalDataNone = 0, // nothing: the engine's data is cleared
        OptionalDataNumbers = 1, // QVariantList of numbers (curve points)
        OptionalDataText = 2, // QString
        OptionalDataNamedPoints = 3, // QVariantList alternating a name and a QVariantMap name → number
        // QString: path of a texture file
        OptionalDataFilePath = QXHistoryStateKeys::kOptionalDataTypePath,
        // QVariantMap: the path and the file's name as the user chose it
        OptionalDataFileInfo = QXHistoryStateKeys::kOptionalDataTypePathDictionary,
    };
    // Maps an engine value to its mapped form (flag set) or back (flag clear).
    using ValueMapper = QXIPParameterDescription::ValueMapper;
    // Optional data is shared, not copied: setting the very object again is no change.
    using OptionalData = std::shared_ptr<const QVariant>;

    virtual ~QXEffectParameterProtocol() = default;

    // ---- the change road
    // False when the effect refused the file the data names.
    virtual bool setOptionalData(OptionalData object, quint64 type) = 0;
    virtual void reset() = 0;
    // Follows `twin` one-way; false for none or another identifier.
    virtual bool syncWithParameter(const std::shared_ptr<QXEffectParameterProtocol>& twin) = 0;
    // Takes the description and, unless the user changed it (or `overrideNonDefault`), the value.
    virtual void copyValuesFromParameter(const QXEffectParameterProtocol& source, bool overrideNonDefault) = 0;
    virtual void setContinuousChangedValue(double value) = 0;
    virtual double value() const = 0;
    virtual void setValue(double value) = 0;
    // What the panel shows: the value, or the one parked while the layer is disabled.
    virtual double visibleValue() const = 0;
    virtual OptionalData optionalData() const = 0;
    virtual quint64 optionalDataType() const = 0;
    virtual quint64 hash() const = 0;
    // Names, range, format, mappers and view hints as one shared, unchanging value; the
    // accessors below read it.
    virtual std::shared_ptr<const QXIPParameterDescription> description() const = 0;

    // ---- owner
    virtual std::shared_ptr<QXParentProtocol> parent() const = 0;
    virtual void setParent(const std::weak_ptr<QXParentProtocol>& parent) = 0;
    // The owning effect's full name, which starts the undo steps.
    virtual std::optional<QString> fullName() const = 0;

    // ---- names
    virtual QString identifier() const = 0;
    virtual void setIdentifier(const QString& identifier) = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual QString historyName() const = 0;
    virtual void setHistoryName(const QString& name) = 0;
    virtual QString historyPrefix() const = 0;
    virtual void setHistoryPrefix(const QString& prefix) = 0;
    virtual QString historySuffix() const = 0;
    virtual void setHistorySuffix(const QString& suffix) = 0;

    // ---- range and format
    virtual QString numberFormat() const = 0;
    virtual void setNumberFormat(const QString& format) = 0;
    virtual QString hiddenCondition() const = 0;
    virtual void setHiddenCondition(const QString& condition) = 0;
    virtual std::optional<double> numberMultiplier() const = 0;
    virtual void setNumberMultiplier(std::optional<double> multiplier) = 0;
    virtual double minValue() const = 0;
    virtual void setMinValue(double value) = 0;
    virtual double maxValue() const = 0;
    virtual void setMaxValue(double value) = 0;
    virtual double defaultValue() const = 0;
    virtual void setDefaultValue(double value) = 0;
    virtual std::optional<double> visibleMin() const = 0;
    virtual void setVisibleMin(std::optional<double> value) = 0;
    virtual std::optional<double> visibleMax() const = 0;
    virtual void setVisibleMax(std::optional<double> value) = 0;
    virtual ValueMapper valueMapper() const = 0;
    virtual void setValueMapper(ValueMapper mapper) = 0;
    // Over the range the parameter has when it is asked.
    virtual ValueMapper normalizedValueMapper() const = 0;
    virtual void setNormalizedValueMapper(ValueMapper mapper) = 0;

    // ---- view hints
    virtual std::optional<QStringList> discreteValues() const = 0;
    virtual void setDiscreteValues(const std::optional<QStringList>& values) = 0;
    virtual double discreteValuesMultiplier() const = 0;
    virtual void setDiscreteValuesMultiplier(double multiplier) = 0;
    virtual QString viewControllerType() const = 0;
    virtual void setViewControllerType(const QString& type) = 0;
    virtual QVariant skipUpdateLowResOnChange() const = 0;
    virtual void setSkipUpdateLowResOnChange(const QVariant& skip) = 0;
    virtual QList<QColor> defaultGradientColors() const = 0;
    virtual void setDefaultGradientColors(const QList<QColor>& colors) = 0;
    virtual QList<QColor> rawGradientColors() const = 0;
    virtual void setRawGradientColors(const QList<QColor>& colors) = 0;
    virtual qint64 rawDefColorIdx() const = 0;
    virtual void setRawDefColorIdx(qint64 index) = 0;
    virtual bool fillNonDefaultValue() const = 0;
    virtual void setFillNonDefaultValue(bool fill) = 0;

    // ---- flags
    virtual bool hidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool doNotReset() const = 0;
    virtual void setDoNotReset(bool doNotReset) = 0;
    virtual bool fillFromPreset() const = 0;
    virtual void setFillFromPreset(bool fill) = 0;
    virtual bool inContinuousChange() const = 0;
    virtual void setInContinuousChange(bool continuous) = 0;
};
