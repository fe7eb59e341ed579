/*
 * Writes history messages to Qt's warning log and answers text lookups from one process-wide
 * table, which stays empty until a caller fills it.
 */
#include "QXCore/Services/History/QXHistoryServices.h"

#include <QDebug>

namespace qxhistory {

namespace {
QMap<QString, QString>& table()
{
    static QMap<QString, QString> entries;
    return entries;
}
} // namespace

void log(const QString& line)
{
    qWarning().noquote() << line;
}

QString localizedString(const QString& key)
{
    return table().value(key, key);
}

void setLocalizationTable(const QMap<QString, QString>& entries)
{
    table() = entries;
}

} // namespace qxhistory
