/*
 * Builds paths under the application bundle's resource folder; nothing checks that the file
 * exists.
 */
#include "Frameworks/QXServices/UI/Helpers/QXUIResources.h"

#include "Frameworks/QXServices/QXBundle.h"

#include <QDir>

QString qxuiResourcesPath()
{
    return QXBundle::appBundle().resourcePath();
}

QString qxuiResourcePath(const QString& name)
{
    return QDir(qxuiResourcesPath()).filePath(name);
}
