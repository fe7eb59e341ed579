/*
 * Converts between whole pixel sizes and field text for a range the owner can set. Typing is
 * screened for digits alone, with no look at the range, so a number may pass through values that
 * are too small; getObjectValue is where the range is enforced.
 */
#include "Classes/Tools/Crop/QXCropTransformNumberFormatter.h"

#include "Classes/Tools/Crop/QXCropNumberText.h"

#include <algorithm>
#include <cmath>

std::optional<QString> QXCropTransformNumberFormatter::stringForObjectValue(const QVariant& value) const
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(number))
        return std::nullopt;
    return QString::number(qint64(qxcropnumber::roundHalfUp(number, 1)));
}

bool QXCropTransformNumberFormatter::getObjectValue(QVariant* value, const QString& string, QString* errorDescription) const
{
    if (string.isEmpty()) {
        if (value)
            *value = m_minimum;
        return false;
    }
    if (const auto integer = qxcropnumber::scanInteger(string)) {
        // Needs minimum <= maximum. With 50 to 4000, "20" stores 50 and returns false, so a
        // refused entry still yields a usable value.
        const qint64 clamped = std::clamp(*integer, m_minimum, m_maximum);
        if (value)
            *value = clamped;
        return clamped == *integer;
    }
    if (const auto number = qxcropnumber::scanFloat(string)) {
        if (value)
            *value = qint64(std::trunc(std::clamp(*number, double(m_minimum), double(m_maximum))));
        return false;
    }
    if (errorDescription)
        *errorDescription = qxcropnumber::convertError();
    return false;
}

bool QXCropTransformNumberFormatter::isPartialStringValid(const QString& partial, QString*, QString*) const
{
    if (partial.isEmpty())
        return true;
    if (partial == QStringLiteral("-"))
        return false;
    const auto integer = qxcropnumber::scanInteger(partial);
    // "-0" can scan as 0, so the sign is looked for in the text as well.
    if (integer && *integer >= 0 && !partial.startsWith(QLatin1Char('-')))
        return true;
    beep();
    return false;
}
