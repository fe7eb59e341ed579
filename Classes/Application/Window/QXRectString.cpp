/*
 * Turns a window frame into nested-brace text and reads such text back, with no result when the
 * pattern doesn't match.
 */
#include "Classes/Application/Window/QXRectString.h"

#include <QRegularExpression>

namespace qxrect {

QString toString(const QRect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> fromString(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*,\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\s*\}\s*$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Fractions are rounded to whole pixels: "{{10.6, 0}, {800, 600}}" gives x = 11.
    const auto number = [&](int i) { return qRound(match.captured(i).toDouble()); };
    return QRect(number(1), number(2), number(3), number(4));
}

} // namespace qxrect
