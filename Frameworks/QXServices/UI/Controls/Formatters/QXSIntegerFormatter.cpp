/*
 * Shows a stored number as a rounded whole number and reads typed text back through the same
 * multiplier. With a multiplier of 100, 0.256 shows as 26, while a typed "25.6" is cut to 25 and
 * stored as 0.25.
 */
#include "Frameworks/QXServices/UI/Controls/Formatters/QXSIntegerFormatter.h"

#include <QRegularExpression>

#include <cmath>

std::optional<QString> QXSIntegerFormatter::stringForObjectValue(const QVariant& value) const
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(number))
        return std::nullopt;
    const qint64 shown = qRound64(number * m_multiplier);
    QString text = QString::number(shown);
    // Tested after rounding, so a value that shows as 0 gets no plus.
    if (m_plusSign && shown > 0)
        text.prepend(QLatin1Char('+'));
    return text;
}

bool QXSIntegerFormatter::getObjectValue(
    QVariant* value, const QString& string, QString* errorDescription) const
{
    QString text = string.trimmed();
    if (!m_percentSymbol.isEmpty() && text.endsWith(m_percentSymbol))
        text.chop(m_percentSymbol.size());
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    // setMultiplier() turns 0 into 1, so this division is defined.
    if (value)
        *value = double(std::trunc(number)) / m_multiplier;
    return true;
}

bool QXSIntegerFormatter::isPartialStringValid(const QString& partial, QString*, QString*) const
{
    // A lone sign has to pass, or "-5" could not be typed; a decimal point is refused.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d*%?$"));
    return pattern.match(partial).hasMatch();
}
