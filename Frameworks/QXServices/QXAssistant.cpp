/*
 * Keeps the configured container path and folder name in one process-wide record, whose mutex
 * every getter and setter takes. Empty strings mean "not configured" and are resolved when read,
 * not when set.
 */
#include "Frameworks/QXServices/QXAssistant.h"

#include "Platform/QXFileManager.h"

#include <QDir>

#include <mutex>

namespace {

struct Configuration {
    std::mutex mutex;
    QString containerPath;
    QString folderName;
};

Configuration& configuration()
{
    static Configuration instance;
    return instance;
}

} // namespace

QString QXAssistant::qxAppContainerPath()
{
    QString configured;
    {
        Configuration& c = configuration();
        std::lock_guard lock(c.mutex);
        configured = c.containerPath;
    }
    // Only the copy is used from here on, so the lock isn't held during file-system work. Asking
    // for a configured path also creates its folder, on each call.
    if (configured.isEmpty())
        return qxfile::containerDirectory();
    qxfile::findOrCreateDirectory(configured);
    return configured;
}

void QXAssistant::setQxAppContainerPath(const QString& path)
{
    Configuration& c = configuration();
    std::lock_guard lock(c.mutex);
    c.containerPath = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString QXAssistant::qxAppContainerFolderName()
{
    Configuration& c = configuration();
    std::lock_guard lock(c.mutex);
    return c.folderName.isEmpty() ? DefaultContainerFolderName : c.folderName;
}

void QXAssistant::setQxAppContainerFolderName(const QString& name)
{
    Configuration& c = configuration();
    std::lock_guard lock(c.mutex);
    c.folderName = name;
}
