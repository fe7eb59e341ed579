#pragma once

#include <QColor>
#include <QString>

// A colour from hexadecimal text: "#rgb", "#rrggbb" or "#rrggbbaa" (alpha
// last), led by "#", "0x" or nothing, letters in either case, surrounding
// blanks ignored. Any other text gives an invalid colour (QColor::isValid()
// false), so callers can tell "no colour".
QColor qxColorWithHEXString(const QString& text);
