#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

#include <limits>

// Non-negative whole numbers (pixel sizes, counts) between a minimum and a
// maximum; an empty text stands for the default value.
class QXUnsignedIntegerFormatter : public QXFormatter {
public:
    static inline const QString kConversionError = QStringLiteral("Couldn’t convert to float");

    bool excludeZero = false;
    qint64 minValue = 0;
    qint64 maximumValue = 0; // 0 means 2147483647
    qint64 defaultValue = 0;
    quint64 maxLength = std::numeric_limits<quint64>::max();

    qint64 effectiveMaximum() const { return maximumValue == 0 ? 2147483647 : maximumValue; }

    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;
    bool isPartialStringValid(
        const QString& partial, QString* newEditingString, QString* errorDescription) const override;
};
