#pragma once

#include <QRect>
#include <QString>

#include <optional>

// A window frame as the stored text "{{x, y}, {width, height}}", and back.
namespace qxrect {

QString toString(const QRect& rect);
// Nothing for text of another form or a negative size.
std::optional<QRect> fromString(const QString& text);

} // namespace qxrect
