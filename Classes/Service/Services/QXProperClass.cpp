/*
 * Looks up makers by class name, then by protocol, trying the product name before the plain one.
 */
#include "QXProperClass.h"

QString QXProperClass::properClassName(const QString& className)
{
    if (className.contains(QLatin1String("QXZev")))
        return className;
    const qsizetype at = className.indexOf(QLatin1String("QX"));
    if (at < 0)
        return className;
    QString proper = className;
    proper.replace(at, 2, QStringLiteral("QXZev"));
    return proper;
}

std::shared_ptr<void> QXProperClass::newInstance(const QString& className, std::type_index protocol)
{
    for (const QString& name : { properClassName(className), className }) {
        const auto found = registry().find(name);
        if (found == registry().end())
            continue;
        // A product class registered without this protocol falls through to the plain class.
        if (const auto maker = found->second.find(protocol); maker != found->second.end())
            return maker->second();
    }
    return nullptr;
}

std::map<QString, QXProperClass::Makers>& QXProperClass::registry()
{
    // Built on first use, so classes registered during static initialisation find the map ready.
    static std::map<QString, Makers> classes;
    return classes;
}
