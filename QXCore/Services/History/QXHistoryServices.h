#pragma once

#include <QMap>
#include <QString>

// The few outside services the history uses, in one place.
namespace qxhistory {

void log(const QString& line);
// The localised text of a key, or the key itself.
QString localizedString(const QString& key);
// Replaces the localisation table (tests).
void setLocalizationTable(const QMap<QString, QString>& table);

} // namespace qxhistory
