/*
 * Looks texts up in a table that the first lookup loads, and falls back to the key. Reloading only
 * empties the optional, so the plist is read again by the next lookup, not by reloadTable itself.
 * A missing or unusable plist gives an empty table that still counts as loaded, so it isn't read
 * again for every text.
 */
#include "Frameworks/QXServices/QXSLocalization.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"

#include <QHash>

#include <mutex>
#include <optional>

namespace {

struct Table {
    std::mutex mutex;
    std::optional<QHash<QString, QString>> texts; // read on first use
};

Table& table()
{
    static Table instance;
    return instance;
}

QHash<QString, QString> readTable()
{
    QHash<QString, QString> texts;
    const QString path
        = QXBundle::appBundle().pathForResource(QXSLocalization::TableName, QStringLiteral("plist"));
    if (path.isEmpty())
        return texts;
    const std::optional<QVariant> contents = QXPropertyList::readFile(path);
    if (!contents || contents->typeId() != QMetaType::QVariantMap)
        return texts;
    const QVariantMap map = contents->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

} // namespace

QString QXSLocalization::localizedStringForKey(const QString& key, const QString& comment)
{
    Q_UNUSED(comment);
    if (key.isEmpty())
        return key;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Loading under the lock makes threads that arrive together wait for one read instead of each
    // doing their own.
    if (!t.texts)
        t.texts = readTable();
    const auto found = t.texts->constFind(key);
    // An empty translation is treated like a missing one, so the key is shown rather than a blank.
    return found != t.texts->cend() && !found.value().isEmpty() ? found.value() : key;
}

void QXSLocalization::reloadTable()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.texts.reset();
}
