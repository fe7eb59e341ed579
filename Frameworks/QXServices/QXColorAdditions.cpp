/*
 * Parses hexadecimal colour text by stripping the prefix, checking length and characters, then
 * splitting one integer into channels.
 */
#include "Frameworks/QXServices/QXColorAdditions.h"

QColor qxColorWithHEXString(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits.remove(0, 2);
    if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8)
        return {};
    // toUInt() alone would accept a leading sign, as in "+12345", which has a valid length.
    for (QChar c : digits) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return {};
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return {};
    // Multiplying by 17 doubles a digit, 0xf to 0xff: "f80" gives 255, 136, 0.
    if (digits.size() == 3)
        return QColor(int((value >> 8) & 0xf) * 17, int((value >> 4) & 0xf) * 17, int(value & 0xf) * 17);
    if (digits.size() == 6)
        return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    return QColor(
        int((value >> 24) & 0xff), int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}
