/*
 * Parses hexadecimal colour text after dropping an optional "#" or "0x". The digit count picks the
 * layout, with alpha last in the eight-digit form; other lengths and unreadable digits give an
 * invalid QColor.
 */
#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"

QColor qxColorWithHEXString(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    else if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        hex.remove(0, 2);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return QColor();
    switch (hex.size()) {
    case 3:
        // Multiplying by 17 repeats a hex digit: 0x8 * 17 = 136 = 0x88, so "f80" equals "ff8800".
        return QColor((value >> 8 & 0xf) * 17, (value >> 4 & 0xf) * 17, (value & 0xf) * 17);
    case 6:
        return QColor(value >> 16 & 0xff, value >> 8 & 0xff, value & 0xff);
    case 8:
        return QColor(value >> 24 & 0xff, value >> 16 & 0xff, value >> 8 & 0xff, value & 0xff);
    default:
        return QColor();
    }
}
