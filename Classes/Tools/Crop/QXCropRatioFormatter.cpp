/*
 * Converts ratio components to text and back: display rounds and trims, parsing drops commas,
 * scans, clamps and rounds, and a looser check runs on partial input.
 */
#include "Classes/Tools/Crop/QXCropRatioFormatter.h"

#include "Classes/Tools/Crop/QXCropNumberText.h"

#include <algorithm>
#include <cmath>

std::optional<QString> QXCropRatioFormatter::stringForObjectValue(const QVariant& value) const
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(number))
        return std::nullopt;
    // At most three places, no trailing zeros, never "-0".
    QString text = QString::number(qxcropnumber::roundHalfUp(number, kRoundingIncrement), 'f', 3);
    // The three forced decimals guarantee a point, where the stripping stops: "10.000" becomes
    // "10." and then "10", not "1".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

bool QXCropRatioFormatter::getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const
{
    QString text = string;
    text.remove(QLatin1Char(','));
    if (text.isEmpty()) {
        if (value)
            *value = kMinimum;
        return false;
    }
    const auto number = qxcropnumber::scanFloat(text);
    if (!number) {
        if (errorDescription)
            *errorDescription = qxcropnumber::convertError();
        return false;
    }
    const double clamped = std::clamp(*number, kMinimum, kMaximum);
    if (value)
        *value = std::clamp(qxcropnumber::roundHalfUp(clamped, kRoundingIncrement), kMinimum, kMaximum);
    // Only clamping refuses a value, not rounding: "1.2346" is accepted as 1.235, while "0.0004"
    // stores 0.001 and returns false.
    return clamped == *number;
}

bool QXCropRatioFormatter::isPartialStringValid(const QString& partial, QString*, QString*) const
{
    if (partial.isEmpty())
        return true;
    if (partial == QStringLiteral("-"))
        return false;
    const auto number = qxcropnumber::scanFloat(partial);
    // "0" passes although it is below the minimum, so that "0.5" can be typed. "-0" compares as >=
    // 0, hence the separate sign test.
    return number && *number >= 0 && !partial.startsWith(QLatin1Char('-'));
}
