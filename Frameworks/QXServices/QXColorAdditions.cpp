#include "Frameworks/QXServices/QXColorAdditions.h"

QColor qxColorWithHEXString(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.size() != 6 && digits.size() != 8)
        return {};
    for (QChar c : digits) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return {};
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return {};
    if (digits.size() == 6)
        return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    return QColor(int((value >> 24) & 0xff), int((value >> 16) & 0xff), int((value >> 8) & 0xff),
                  int(value & 0xff));
}
