/*
 * Supplies the application's name and its external links. A configured name lives in one
 * process-wide string guarded by a mutex and takes precedence over Qt's own. The links are not
 * cached: each call finds and reads the plist again.
 */
#include "Frameworks/QXServices/QXServiceUtils.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"

#include <QCoreApplication>

#include <mutex>

namespace {

std::mutex& nameMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& configuredName()
{
    static QString name;
    return name;
}

} // namespace

QString QXServiceUtils::applicationName()
{
    {
        std::lock_guard lock(nameMutex());
        // The returned copy is made while the lock is still held, so a concurrent
        // setApplicationName cannot change the string midway.
        if (!configuredName().isEmpty())
            return configuredName();
    }
    return QCoreApplication::applicationName();
}

void QXServiceUtils::setApplicationName(const QString& name)
{
    std::lock_guard lock(nameMutex());
    configuredName() = name;
}

QVariantMap QXServiceUtils::externalProperties()
{
    const QString path
        = QXBundle::appBundle().pathForResource(ExternalPropertiesName, QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    const auto contents = QXPropertyList::readFile(path);
    return contents && contents->typeId() == QMetaType::QVariantMap ? contents->toMap() : QVariantMap();
}
