/*
 * Loads a property list from the application bundle by name and returns its top-level dictionary,
 * so callers can treat an absent list and an empty one alike.
 */
#include "Classes/Companions/Console/QXConsoleResources.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXPropertyList.h"

namespace qxconsole {

QVariantMap resourceDictionary(const QString& name)
{
    const QString path = QXBundle::appBundle().pathForResource(name, QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    QXError error;
    const auto value = QXPropertyList::readFile(path, &error);
    // A list that parses but has an array at its root is refused here too.
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        QXLOG(QStringLiteral("%1 is not a dictionary list: %2").arg(path, error.localizedDescription()));
        return {};
    }
    return value->toMap();
}

} // namespace qxconsole
