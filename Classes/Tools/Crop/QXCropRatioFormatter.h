#pragma once

#include "Frameworks/QXServices/UI/Controls/Formatters/QXFormatter.h"

// The two components of a custom aspect ratio: decimals up to three places (half up) between
// 0.001 and 99999, in the C locale; it also writes custom ratios as text.
class QXCropRatioFormatter : public QXFormatter {
public:
    static constexpr double kMinimum = 0.001;
    static constexpr double kMaximum = 99999;
    static constexpr double kRoundingIncrement = 0.001;

    double minimum() const { return kMinimum; }
    double maximum() const { return kMaximum; }

    std::optional<QString> stringForObjectValue(const QVariant& value) const override;
    // Empty: the minimum, refused. Not a number: the conversion error. Out of range: the
    // nearest bound, refused. The value comes back rounded to three places.
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const override;
    // Empty, or a whole non-negative number ("-" alone is refused).
    bool isPartialStringValid(const QString& partial, QString* newEditingString, QString* errorDescription) const override;
};
