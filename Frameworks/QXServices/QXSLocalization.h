#pragma once

#include <QString>

// Localised texts. Keys are the English texts themselves; the table
// "Localizable.plist" in the application's resources (a dictionary from key
// to text) supplies translations. A key without a text in the table, or with
// no table at all, is its own text, so the English interface needs no table.
class QXSLocalization {
public:
    static inline const QString TableName = QStringLiteral("Localizable");

    // `comment` describes the text for translators only.
    static QString localizedStringForKey(const QString& key, const QString& comment = {});
    // Reads the table again (after the resource folder changed).
    static void reloadTable();
};
