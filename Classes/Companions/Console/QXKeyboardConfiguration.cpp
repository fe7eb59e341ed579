/*
 * Loads the console link's settings once and reduces the port to a usable number or zero.
 */
#include "Classes/Companions/Console/QXKeyboardConfiguration.h"

#include "Classes/Companions/Console/QXConsoleResources.h"

const QVariantMap& QXKeyboardConfiguration::configuration()
{
    static const QVariantMap list = qxconsole::resourceDictionary(ResourceName);
    return list;
}

quint16 QXKeyboardConfiguration::port(const QVariantMap& list)
{
    bool ok = false;
    const qint64 value = list.value(kServicePort).toLongLong(&ok);
    // Checked before the cast, since 65537 would wrap to port 1 in a quint16.
    return ok && value > 0 && value <= 65535 ? quint16(value) : 0;
}
