/*
 * Finds the application's resources by building a path under the resource folder and returning it
 * only if it exists there. The root is worked out anew on each lookup, so a changed setting takes
 * effect at once, but paths already handed out don't follow it.
 */
#include "Frameworks/QXServices/QXBundle.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QXBundle& QXBundle::appBundle()
{
    static QXBundle bundle;
    return bundle;
}

QString QXBundle::resourcePath() const
{
    {
        std::lock_guard lock(m_mutex);
        // A set path wins; the lock covers only this member and is released before the environment
        // is read.
        if (!m_resourcePath.isEmpty())
            return m_resourcePath;
    }
    const QString fromEnvironment = qEnvironmentVariable(ResourcesEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + ResourcesFolderName);
}

void QXBundle::setResourcePath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_resourcePath = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString QXBundle::pathForResource(const QString& name, const QString& type, const QString& directory) const
{
    if (name.isEmpty())
        return {};
    const QString root = resourcePath();
    QString relative = directory.isEmpty() ? name : directory + u'/' + name;
    if (!type.isEmpty())
        relative += u'.' + type;
    // Cleaning folds any ".." before the containment test, so "img" with "../../x" is judged by
    // where it really leads. "icon", "png" and "img" give "img/icon.png" under the root.
    const QString path = QDir::cleanPath(root + u'/' + relative);
    if (!QFileInfo::exists(path) || !qxfile::isInsideFolder(path, root))
        return {};
    return path;
}

std::optional<QVariantMap> QXBundle::dictionaryFromPlistNamed(const QString& name) const
{
    const QString path = pathForResource(name, QStringLiteral("plist"));
    const auto value = path.isEmpty() ? std::nullopt : QXPropertyList::readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}
