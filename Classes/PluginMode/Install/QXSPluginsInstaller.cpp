/*
 * Finds, compares, copies and replaces plug-in copies in the hosts' folders, and keeps the last
 * found status of each host. Paths are read from the settings into a Location first, and the
 * static compare and copy steps then work from that value alone, so they can run on a worker
 * thread. Each look at a folder takes a number from a shared counter before it compares. Results
 * return to the main thread, where record() keeps the newest look for each host. The asynchronous
 * calls hold a weak reference to m_alive, which guards the return to the object.
 */
#include "Classes/PluginMode/Install/QXSPluginsInstaller.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>

namespace {

QString folderKey(QXSPluginsInstaller::Host host)
{
    switch (host) {
    case QXSPluginsInstaller::Photoshop: return QXSPluginsInstaller::PhotoshopFolderKey;
    case QXSPluginsInstaller::Lightroom: return QXSPluginsInstaller::LightroomFolderKey;
    case QXSPluginsInstaller::Aperture: return QXSPluginsInstaller::ApertureFolderKey;
    case QXSPluginsInstaller::Elements: return QXSPluginsInstaller::ElementsFolderKey;
    }
    return {};
}

// An empty stored value counts as unset, so clearing a setting brings the default path back.
QString settingOr(const QString& key, const QString& fallback)
{
    const QString value = QXUserDefaults::standard().stringForKey(key);
    return value.isEmpty() ? fallback : value;
}

// The regular files and folders below `root`, relative; links and special files are not ours to copy.
QStringList treeEntries(const QString& root)
{
    QStringList entries;
    // Hidden and system entries are listed too, so dot files inside a bundle are copied and
    // compared like the rest. Without the FollowSymlinks flag the iterator does not descend into
    // linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            continue;
        entries << base.relativeFilePath(info.filePath());
    }
    // The iterator promises no order, and copyMatchesSource compares two such lists directly.
    // Sorting also puts a folder before its contents ("a" before "a/b"), which copyTree needs: a
    // file can be copied only once its folder exists.
    entries.sort();
    return entries;
}

// The cheap tests come first: a linked copy or a different size ends the comparison before either
// file is read. Equal sizes are then compared in pieces of 1 MiB, so a 2.5 MiB file takes three
// reads a side and is never held whole in memory.
bool sameFile(const QString& a, const QString& b)
{
    QFile left(a), right(b);
    if (QFileInfo(b).isSymLink() || left.size() != right.size() || !left.open(QIODevice::ReadOnly)
        || !right.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!left.atEnd())
        if (left.read(kChunk) != right.read(kChunk))
            return false;
    return true;
}

// Stops at the first failure and leaves what it has copied so far; install() removes that
// remainder. The target must be a new path, because QFile::copy refuses to overwrite an existing
// file.
bool copyTree(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    if (info.isFile())
        return QFile::copy(source, target);
    if (!QDir().mkpath(target))
        return false;
    for (const QString& entry : treeEntries(source)) {
        const QString from = QDir(source).filePath(entry), to = QDir(target).filePath(entry);
        if (QFileInfo(from).isDir() ? !QDir().mkpath(to) : !QFile::copy(from, to))
            return false;
    }
    return true;
}

void removeItem(const QString& path)
{
    // A link to a folder is removed as a link; removing it recursively would empty the folder it
    // points to.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace

QXSPluginsInstaller::QXSPluginsInstaller(QString applicationName, QString pluginAppName, QString applicationUUID)
    : m_applicationName(std::move(applicationName))
    , m_pluginAppName(std::move(pluginAppName))
    , m_applicationUUID(std::move(applicationUUID))
{
}

QString QXSPluginsInstaller::hostName(Host host)
{
    switch (host) {
    case Photoshop: return QStringLiteral("Photoshop");
    case Lightroom: return QStringLiteral("Lightroom");
    case Aperture: return QStringLiteral("Aperture");
    case Elements: return QStringLiteral("Photoshop Elements");
    }
    return {};
}

QString QXSPluginsInstaller::targetFolder(Host host)
{
    return QXUserDefaults::standard().stringForKey(folderKey(host));
}

QString QXSPluginsInstaller::sourcePath(Host host)
{
    const QString bin = QCoreApplication::applicationDirPath();
    switch (host) {
    case Photoshop:
    // Both Photoshop hosts take the same bundle. With the executable in /opt/app/bin the default
    // is /opt/app/bin/../HostPlugins/Zevrane2018Plugin.plugin.
    case Elements: return settingOr(FilterPluginSourceKey, QDir(bin).filePath(QStringLiteral("../HostPlugins/") + FilterPluginName));
    case Lightroom: return settingOr(LauncherSourceKey, QDir(bin).filePath(LauncherName));
    case Aperture: return {};
    }
    return {};
}

QXSPluginsInstaller::Location QXSPluginsInstaller::locationOf(Host host)
{
    return { sourcePath(host), targetFolder(host), hostName(host) };
}

bool QXSPluginsInstaller::copyMatchesSource(const Location& location)
{
    const QString& source = location.source;
    const QString& folder = location.folder;
    if (source.isEmpty() || folder.isEmpty() || !QFileInfo::exists(source))
        return false;
    // The copy keeps the last path component of the source as its name; needsUpdate and install
    // build the same path, and the three must agree.
    const QString installed = QDir(folder).filePath(QFileInfo(source).fileName());
    const QFileInfo sourceInfo(source), installedInfo(installed);
    if (installedInfo.isSymLink() || !installedInfo.exists() || installedInfo.isDir() != sourceInfo.isDir())
        return false;
    if (!sourceInfo.isDir())
        return sameFile(source, installed);
    const QStringList entries = treeEntries(source);
    // The lists must be equal, so a file missing from the copy and an extra file in it both count
    // as a difference.
    if (entries != treeEntries(installed))
        return false;
    for (const QString& entry : entries) {
        const QString from = QDir(source).filePath(entry);
        if (!QFileInfo(from).isDir() && !sameFile(from, QDir(installed).filePath(entry)))
            return false;
    }
    return true;
}

bool QXSPluginsInstaller::needsUpdate(const Location& location)
{
    const QString& source = location.source;
    const QString& folder = location.folder;
    if (source.isEmpty() || folder.isEmpty() || !QFileInfo::exists(source))
        return false;
    // A host without a copy needs no update, so the background check refreshes existing copies and
    // does not add a plug-in to a host that has none.
    return QFileInfo::exists(QDir(folder).filePath(QFileInfo(source).fileName())) && !copyMatchesSource(location);
}

bool QXSPluginsInstaller::install(const Location& location, QXError* error)
{
    const QString& source = location.source;
    const QString& folder = location.folder;
    const QString& host = location.hostName;
    // Every refusal goes through here, so the caller's error and the log carry the same reason.
    const auto fail = [&](qint64 code, const QString& reason) {
        QXError::assign(error, QXError(ErrorDomain, code, reason));
        QXLOG(QStringLiteral("The %1 plug-in cannot be installed: %2").arg(host, reason));
        return false;
    };
    if (folder.isEmpty())
        return fail(1, QStringLiteral("%1 is not installed.").arg(host));
    if (source.isEmpty() || !QFileInfo::exists(source))
        return fail(2, QStringLiteral("This build has no plug-in for %1.").arg(host));
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return fail(3, QStringLiteral("The plug-ins folder of %1 is missing.").arg(host));
    const QString name = QFileInfo(source).fileName();
    const QString target = QDir(folder).filePath(name);
    // The fresh tag gives each install its own hidden names, so leftovers of an interrupted one do
    // not block the next. Both names lie in the host's folder itself, which keeps the renames
    // below within one directory.
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString staging = QDir(folder).filePath(QStringLiteral(".%1.installing-%2").arg(name, tag));
    const QString aside = QDir(folder).filePath(QStringLiteral(".%1.old-%2").arg(name, tag));
    if (!copyTree(source, staging)) {
        removeItem(staging);
        return fail(4, QStringLiteral("The plug-in could not be copied into %1.").arg(folder));
    }
    // exists() follows links and is false for a dangling one, so the link test is needed to move
    // that out of the way as well.
    const bool hadOld = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    // QFile::rename does not overwrite, so the old copy has to leave the target name before the
    // new one can take it.
    if (hadOld && !QFile::rename(target, aside)) {
        removeItem(staging);
        return fail(5, QStringLiteral("The installed plug-in could not be replaced."));
    }
    // If the new copy cannot take the name, the old one is moved back first and the staged copy is
    // then dropped.
    if (!QFile::rename(staging, target)) {
        if (hadOld)
            QFile::rename(aside, target);
        removeItem(staging);
        return fail(5, QStringLiteral("The installed plug-in could not be replaced."));
    }
    if (hadOld)
        removeItem(aside);
    return true;
}

bool QXSPluginsInstaller::installNow(Host host, QXError* error)
{
    const Location location = locationOf(host);
    const bool copied = install(location, error);
    // The number is taken after the copying, so a background look that began before or during the
    // install is older and cannot replace this result.
    const quint64 look = nextLook();
    const bool installed = copied && copyMatchesSource(location);
    record(host, look, installed);
    return installed;
}

quint64 QXSPluginsInstaller::nextLook()
{
    // One counter serves all installers and threads, hence the atomic. The first number is 1,
    // which leaves 0 in m_recordedLooks to mean that nothing has been recorded yet.
    static std::atomic<quint64> looks { 0 };
    return ++looks;
}

// Called on the main thread only, so the two arrays need no lock. For example, once look 7 of a
// host is recorded, look 5 arriving late is dropped, while look 8 replaces it; other hosts are not
// affected.
void QXSPluginsInstaller::record(Host host, quint64 look, bool installed)
{
    // Looks run on several threads at once: one that began before the last recorded one may have
    // seen the folder before an update, and must not undo what the later one found.
    if (look < m_recordedLooks[host])
        return;
    m_recordedLooks[host] = look;
    m_installed[host] = installed;
}

void QXSPluginsInstaller::checkAndUpdatePluginsAsync(std::function<void()> done)
{
    const std::weak_ptr<bool> alive = m_alive;
    std::array<Location, 4> locations;
    // The settings are read here, before the work leaves the calling thread; the worker gets
    // copies.
    for (const Host host : kHosts)
        locations[host] = locationOf(host);
    qxdispatch::asyncGlobal([this, alive, done, locations] {
        std::array<bool, 4> installed {};
        std::array<quint64, 4> looks {};
        for (const Host host : kHosts) {
            // The worker calls static functions only and leaves the members alone, since the
            // installer may be destroyed meanwhile. The look is numbered after a possible update,
            // so it reports the folder as the update left it.
            if (needsUpdate(locations[host]))
                install(locations[host]);
            looks[host] = nextLook();
            installed[host] = copyMatchesSource(locations[host]);
        }
        qxdispatch::asyncMain(whileAlive(alive, [this, done, installed, looks](const auto&) {
            for (const Host host : kHosts)
                record(host, looks[host], installed[host]);
            if (done)
                done();
        }));
    });
}

void QXSPluginsInstaller::validateInstallStatusAsync(Host host, std::function<void(bool)> done)
{
    const std::weak_ptr<bool> alive = m_alive;
    qxdispatch::asyncGlobal([this, alive, host, done, location = locationOf(host)] {
        const quint64 look = nextLook();
        const bool installed = copyMatchesSource(location);
        qxdispatch::asyncMain(whileAlive(alive, [this, host, done, installed, look](const auto&) {
            record(host, look, installed);
            // Passes on the recorded status, not this look's own result: if a newer look was
            // recorded first, the caller hears what that one found.
            if (done)
                done(m_installed[host]);
        }));
    });
}
