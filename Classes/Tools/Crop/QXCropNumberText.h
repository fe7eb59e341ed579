#pragma once

#include <QString>

#include <optional>

// Number scanning shared by the crop formatters: the whole text must be one number in the C
// locale (no skipped characters, no locale separators), as the fields expect.
namespace qxcropnumber {

inline const QString kConvertErrorKey = QStringLiteral("Couldn\u2019t convert to float");
inline const QString kConvertErrorComment = QStringLiteral("Error converting");

std::optional<double> scanFloat(const QString& text);
std::optional<qint64> scanInteger(const QString& text);
// Rounded half up to a multiple of `increment`.
double roundHalfUp(double value, double increment);
// The localised conversion error.
QString convertError();

} // namespace qxcropnumber
