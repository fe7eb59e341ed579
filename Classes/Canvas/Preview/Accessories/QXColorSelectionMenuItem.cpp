/*
 * Parses a name and an "r,g,b" text into an item, leaving the colour unset when the text is
 * malformed.
 */
#include "Classes/Canvas/Preview/Accessories/QXColorSelectionMenuItem.h"

#include <QStringList>

#include <algorithm>

QXColorSelectionMenuItem::QXColorSelectionMenuItem(const QVariantMap& dictionary)
    : m_name(dictionary.value(QStringLiteral("name")).toString())
{
    const QStringList parts = dictionary.value(QStringLiteral("color")).toString().split(QLatin1Char(','));
    if (parts.size() != 3)
        return;
    double channel[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channel[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok)
            return;
        // "51" becomes 0.2, while "300" is held at 1.0, because fromRgbF expects parts from 0 to
        // 1.
        channel[i] = std::clamp(channel[i] / 255.0, 0.0, 1.0);
    }
    m_color = QColor::fromRgbF(float(channel[0]), float(channel[1]), float(channel[2]), 1.0f);
}
