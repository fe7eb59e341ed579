/*
 * Parses a printf-style format once into its parts and then builds the text by hand, so the format
 * itself never drives the output. setFormat() fills m_conversion or leaves it empty, and the other
 * methods read it. Formatting multiplies and adds prefix and suffix; parsing strips them and
 * divides.
 */
#include "Frameworks/QXServices/UI/Controls/Formatters/QXNumberFormatter.h"

#include <QRegularExpression>

#include <cmath>

void QXNumberFormatter::setFormat(const QString& format)
{
    m_format = format;
    // Cleared first, so a refused or empty format cannot leave the previous conversion in force.
    m_conversion.reset();
    if (format.isEmpty())
        return;
    // Text around the conversion may hold a percent sign only when doubled, so a second conversion
    // as in "%d %d" fails the match. "%d %%" gives an empty prefix, type d and the suffix " %".
    static const QRegularExpression pattern(QStringLiteral(
        R"(^((?:[^%]|%%)*)%([-+0 #]*)(\d{0,2})(?:\.(\d{1,2}))?(?:l|ll)?([dife])((?:[^%]|%%)*)$)"));
    const QRegularExpressionMatch match = pattern.match(format);
    if (!match.hasMatch())
        return;
    Conversion conversion;
    conversion.prefix = match.captured(1).replace(QStringLiteral("%%"), QStringLiteral("%"));
    conversion.suffix = match.captured(6).replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QString flags = match.captured(2);
    conversion.plus = flags.contains(QLatin1Char('+'));
    conversion.zeroPad = flags.contains(QLatin1Char('0'));
    conversion.leftAlign = flags.contains(QLatin1Char('-'));
    conversion.width = match.captured(3).toInt();
    // -1 records that no precision was given, which later means 6 digits; an explicit ".0" stays
    // 0.
    conversion.precision = match.captured(4).isEmpty() ? -1 : match.captured(4).toInt();
    conversion.type = match.captured(5).at(0);
    m_conversion = conversion;
}

std::optional<QString> QXNumberFormatter::stringForObjectValue(const QVariant& value) const
{
    bool ok = false;
    const double number = value.toDouble(&ok) * m_multiplier;
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    if (!m_conversion)
        return QString::number(qRound64(number));
    const Conversion& c = *m_conversion;
    QString body;
    switch (c.type.toLatin1()) {
    case 'd':
    case 'i':
        body = QString::number(qRound64(number));
        break;
    case 'e':
        body = QString::number(number, 'e', c.precision < 0 ? 6 : c.precision);
        break;
    case 'g':
        body = QString::number(number, 'g', c.precision < 0 ? 6 : std::max(1, c.precision));
        break;
    default:
        body = QString::number(number, 'f', c.precision < 0 ? 6 : c.precision);
        break;
    }
    // The sign goes on before padding, so it counts towards the width. With "%+04d" the value 5
    // becomes "+5", lacks two characters, and gets its zeros after the sign: "+005".
    if (c.plus && !body.startsWith(QLatin1Char('-')))
        body.prepend(QLatin1Char('+'));
    if (body.size() < c.width) {
        const qsizetype pad = c.width - body.size();
        if (c.leftAlign)
            body.append(QString(pad, QLatin1Char(' ')));
        else if (c.zeroPad) {
            const bool signed_ = body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'));
            body.insert(signed_ ? 1 : 0, QString(pad, QLatin1Char('0')));
        } else
            body.prepend(QString(pad, QLatin1Char(' ')));
    }
    return c.prefix + body + c.suffix;
}

bool QXNumberFormatter::getObjectValue(
    QVariant* value, const QString& string, QString* errorDescription) const
{
    QString text = string.trimmed();
    if (m_conversion) {
        // Prefix and suffix are optional in typed text: with "%d %%" both "50 %" and "50" read as
        // 50.
        if (text.startsWith(m_conversion->prefix))
            text.remove(0, m_conversion->prefix.size());
        if (!m_conversion->suffix.isEmpty() && text.endsWith(m_conversion->suffix))
            text.chop(m_conversion->suffix.size());
    }
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    // A multiplier of 0 cannot be undone by dividing, so the text is refused.
    if (!ok || !std::isfinite(number) || m_multiplier == 0) {
        if (errorDescription)
            *errorDescription = QStringLiteral("Not a number");
        return false;
    }
    // The caller may pass null just to test the text. With a multiplier of 100, "50" is stored as
    // 0.5.
    if (value)
        *value = number / m_multiplier;
    return true;
}
