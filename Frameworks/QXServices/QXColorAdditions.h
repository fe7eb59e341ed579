#pragma once

#include <QColor>
#include <QString>

// A colour from hexadecimal text: "#rrggbb" or "#rrggbbaa" (alpha last), the
// number sign optional, letters in either case, surrounding blanks ignored.
// Any other text gives an invalid colour (QColor::isValid() false).
QColor qxColorWithHEXString(const QString& text);
