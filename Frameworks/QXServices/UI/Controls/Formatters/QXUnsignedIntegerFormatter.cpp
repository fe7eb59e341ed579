/*
 * Reads text as a non-negative whole number, trying a whole-number scan first and a decimal scan
 * second, and holds the result to the maximum. Formatting runs through the same reader, so a shown
 * value obeys the same limits as a typed one. The check during typing is separate and stricter
 * about form, and is the one place that beeps.
 */
#include "Frameworks/QXServices/UI/Controls/Formatters/QXUnsignedIntegerFormatter.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A whole number with an optional sign and leading blanks, and nothing after it.
bool scanInteger(const QString& text, qint64* out)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)(\\d+)$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    qint64 value = text.trimmed().toLongLong(&ok);
    // Twenty nines become the largest qint64, which getObjectValue() then cuts to its maximum;
    // with a minus they become the smallest, which it refuses as negative.
    if (!ok) // too many digits: saturate, as a scanner does
        value = match.captured(1) == QLatin1String("-") ? std::numeric_limits<qint64>::min()
                                                        : std::numeric_limits<qint64>::max();
    *out = value;
    return true;
}

bool scanDecimal(const QString& text, double* out)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!pattern.match(text).hasMatch())
        return false;
    bool ok = false;
    *out = text.trimmed().toDouble(&ok);
    // Text that matches can still be too large for a double, such as "1e999", and then counts as
    // unreadable.
    return ok;
}

} // namespace

bool QXUnsignedIntegerFormatter::getObjectValue(
    QVariant* value, const QString& string, QString* errorDescription) const
{
    // The default passes through the same limits as typed text: a default of 0 with a minimum of 1
    // reads as 1.
    const QString text = string.isEmpty() ? QString::number(defaultValue) : string;
    const qint64 maximum = effectiveMaximum();
    qint64 integer = 0;
    if (scanInteger(text, &integer)) {
        // Negative text is refused before the minimum could lift it: "-5" is an error, not 0.
        if (integer < 0)
            return false;
        if (integer > maximum)
            integer = maximum;
        else if (integer < minValue)
            integer = minValue;
        if (value)
            *value = integer;
        return true;
    }
    double decimal = 0;
    if (scanDecimal(text, &decimal)) {
        // The minimum is not applied on this path: "3.5" reads as 3 even with a minimum of 10.
        qint64 result = 0;
        // Rounding before comparing lets "99.9" pass a maximum of 99 and read as 99. In the same
        // way "-0.5" rounds up to zero and reads as 0, while "-1.5" is refused.
        if (std::floor(decimal) > double(maximum))
            result = maximum;
        else if (std::ceil(decimal) < 0)
            return false;
        else
            result = qint64(std::trunc(decimal));
        if (value)
            *value = result;
        return true;
    }
    // Reached when neither scan accepts the text. Negative numbers returned earlier and leave
    // errorDescription untouched.
    if (errorDescription)
        *errorDescription
            = QXSLocalization::localizedStringForKey(kConversionError, QStringLiteral("Error converting"));
    return false;
}

std::optional<QString> QXUnsignedIntegerFormatter::stringForObjectValue(const QVariant& value) const
{
    QString text;
    // A string goes to the reader as it is, so an empty one shows the default. Other values must
    // be convertible to a number: 3.7 becomes "3.7" and shows as "3".
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    else if (value.canConvert<double>() && value.isValid() && !value.isNull())
        text = value.toString();
    else
        return std::nullopt;
    QVariant number;
    if (!getObjectValue(&number, text, nullptr))
        return std::nullopt;
    return number.toString();
}

bool QXUnsignedIntegerFormatter::isPartialStringValid(const QString& partial, QString*, QString*) const
{
    if (partial.isEmpty())
        return true;
    if (quint64(partial.size()) > maxLength)
        return false;
    // These refusals are silent, as is the one for length; text of the wrong form below also
    // beeps. "-5" entered in one go passes here and is refused by getObjectValue().
    if (partial == QLatin1String("-") || (excludeZero && partial == QLatin1String("0")))
        return false;
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?\\d+$"));
    if (!wholeNumber.match(partial).hasMatch()) {
        beep();
        return false;
    }
    return true;
}
