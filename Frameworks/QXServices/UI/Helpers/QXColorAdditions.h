#pragma once

#include <QColor>
#include <QString>

// "#9f9f9f", "9f9f9f", "#rgb" or "#rrggbbaa" (alpha last) into a colour; an
// invalid colour for anything else, so callers can tell "no colour".
QColor qxColorWithHEXString(const QString& text);

// The same grey in every channel, as the styles give their greys.
inline QColor qxWhite(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}
