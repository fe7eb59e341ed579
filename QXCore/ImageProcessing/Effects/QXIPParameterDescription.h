#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// Engine units: the bounds of a parameter and the value 0 on its slider stands for.
struct QXIPParameterRange {
    double minValue = 0;
    double maxValue = 0;
    double defaultValue = 0;
};

// What a parameter is, as the engine and the catalogue describe it: names, range, number
// format, mappers, gradients and view hints. Parameters made from one catalogue entry share
// one description, made once and never written after; a parameter told to change one of
// these fields takes a copy of its own first. The value and everything else a parameter
// does live in the parameter.
struct QXIPParameterDescription {
    // Maps an engine value to its mapped form (flag set) or back (flag clear).
    using ValueMapper = std::function<double(bool forward, double value)>;
    // The same for slider positions, over the range of the parameter it serves at that call,
    // so one mapper serves every parameter sharing the description.
    using RangeMapper = std::function<double(bool forward, double value, const QXIPParameterRange& range)>;

    QString identifier;
    QString name;
    QString historyName;
    QString historyPrefix;
    QString historySuffix;

    QXIPParameterRange range;
    std::optional<double> visibleMin;
    std::optional<double> visibleMax;
    QString numberFormat;
    std::optional<double> numberMultiplier;
    ValueMapper valueMapper;
    RangeMapper normalizedValueMapper;

    std::optional<QStringList> discreteValues;
    double discreteValuesMultiplier = 10.0;
    QString hiddenCondition;
    QString viewControllerType;
    QVariant skipUpdateLowResOnChange;
    QList<QColor> defaultGradientColors;
    QList<QColor> rawGradientColors;
    qint64 rawDefColorIdx = 0;
    bool fillNonDefaultValue = true;

    // The description of an engine parameter before any catalogue overlay (its name is its
    // identifier): one per identifier and range in the process, shared by every parameter
    // the engine reports so.
    static std::shared_ptr<const QXIPParameterDescription> engineDescription(const QString& identifier,
                                                                             const QXIPParameterRange& range);
    // The one for an empty parameter (made without an engine).
    static const std::shared_ptr<const QXIPParameterDescription>& empty();
};
