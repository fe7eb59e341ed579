/*
 * Turns typed text into finite doubles or 64-bit integers and rounds to a step; both scanners test
 * a pattern before Qt converts, so words such as "inf" and texts with commas give nullopt.
 */
#include "Classes/Tools/Crop/QXCropNumberText.h"

#include "Frameworks/QXServices/QXSLocalization.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace qxcropnumber {

std::optional<double> scanFloat(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "1e999" fits the pattern but no finite double, so it is refused, whereas scanInteger
    // saturates.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> scanInteger(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?\d+$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    // Too many digits for 64 bits: the far end of its sign, which any clamp then brings in.
    return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

double roundHalfUp(double value, double increment)
{
    // Ties go upward below zero too: with increment 1, 2.5 gives 3 and -2.5 gives -2. The
    // increment must not be zero.
    return std::floor(value / increment + 0.5) * increment;
}

QString convertError()
{
    return QXSLocalization::localizedStringForKey(kConvertErrorKey, kConvertErrorComment);
}

} // namespace qxcropnumber
