#include "Frameworks/QXServices/UI/Helpers/QXUIResources.h"

#include <QCoreApplication>
#include <QDir>

QString qxuiResourcesPath()
{
    const QString overridden = qEnvironmentVariable("ZEVRANE_RESOURCES");
    if (!overridden.isEmpty())
        return overridden;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Resources"));
}

QString qxuiResourcePath(const QString& name)
{
    return QDir(qxuiResourcesPath()).filePath(name);
}
