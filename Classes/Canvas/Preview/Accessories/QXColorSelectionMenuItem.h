#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <optional>

// One canvas background colour: its name (also a localisation key) and its colour, none when
// the list's "color" entry is not three numbers.
class QXColorSelectionMenuItem {
public:
    QXColorSelectionMenuItem() = default;
    // {"name": text, "color": "r,g,b"} with 0…255 parts.
    explicit QXColorSelectionMenuItem(const QVariantMap& dictionary);

    const QString& name() const { return m_name; }
    const std::optional<QColor>& color() const { return m_color; }

private:
    QString m_name;
    std::optional<QColor> m_color;
};
