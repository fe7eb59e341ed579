/*
 * Finds the application's data folder, saves files by replacing them whole, and judges paths and
 * names before they are used. The container settings are process-wide and share one mutex;
 * containerDirectory copies them under it and works on the disk after releasing it. Path checks
 * resolve links part by part and treat anything unresolvable as outside. Name helpers work on text
 * alone, while the private folder and save functions ask the system directly, so that a link is
 * seen as a link.
 */
#include "Platform/QXFileManager.h"

#include "Platform/QXUUID.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace qxfile {

namespace {

std::mutex& containerMutex()
{
    // Made at first use, so it also works when called while other statics are still being set up.
    static std::mutex mutex;
    return mutex;
}

QString& containerOverride()
{
    static QString path;
    return path;
}

// Follows the path one component at a time the way the kernel would: a
// symbolic link is resolved before a later ".." is applied, so "link/.." can
// never be mistaken for the folder that holds the link.
QString resolvePhysically(const QString& absolutePath, int linkBudget = 40)
{
    // Example: with /a/link naming /b/c, the path /a/link/../x goes to /b/c, then /b, then /b/x;
    // tidying the text alone would give /a/x.
    const QStringList parts = absolutePath.split(u'/', Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString& part : parts) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // The parent of "/" is "/" again, so surplus ".." parts stay at the root.
            current = QFileInfo(current).path();
            continue;
        }
        QString next = current.endsWith(u'/') ? current + part : current + u'/' + part;
        const QFileInfo info(next);
        if (info.isSymLink()) {
            // Ends loops: a link that leads back to itself uses up one step per level until the
            // budget is gone. An empty result means the path could not be resolved, and
            // isInsideFolder then refuses it.
            if (--linkBudget < 0)
                return {};
            QString target = info.symLinkTarget();
            if (target.isEmpty())
                return {};
            // A relative target counts from the folder that holds the link. The target may contain
            // links itself, so it is walked in the same way with what is left of the budget.
            next = resolvePhysically(
                QDir::isAbsolutePath(target) ? target : current + u'/' + target, linkBudget);
            if (next.isEmpty())
                return {};
        } else if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (!canonical.isEmpty())
                next = canonical;
        }
        // A part that does not exist is kept as written, so a path can be judged before its file
        // is created.
        current = next;
    }
    return current;
}

} // namespace

namespace {
QString& configuredIdentifier()
{
    static QString identifier;
    return identifier;
}
} // namespace

void configureWithContainerIdentifier(const QString& identifier)
{
    std::lock_guard lock(containerMutex());
    configuredIdentifier() = identifier;
}

QString containerIdentifier()
{
    std::lock_guard lock(containerMutex());
    return configuredIdentifier();
}

QString containerDirectory()
{
    QString identifier;
    QString path;
    {
        // Both values are read under one lock, then used as copies. The order of choice is
        // override, environment variable, then data folder with identifier.
        std::lock_guard lock(containerMutex());
        path = containerOverride();
        identifier = configuredIdentifier();
    }
    if (path.isEmpty())
        path = qEnvironmentVariable("ZEVRANE_CONTAINER");
    if (path.isEmpty()) {
        // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
        QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
            dataHome = QDir::homePath() + QStringLiteral("/.local/share");
        // The identifier names one folder; anything that is not a plain name falls back.
        path = dataHome + QLatin1Char('/') + (isPlainFileName(identifier) ? identifier : QStringLiteral("Zevrane2018"));
    }
    // A relative override or environment value is taken from the current working directory.
    path = QDir::cleanPath(QDir(path).absolutePath());
    QDir().mkpath(path);
    return path;
}

void setContainerDirectory(const QString& path)
{
    std::lock_guard lock(containerMutex());
    containerOverride() = path;
}

QString findOrCreateDirectory(const QString& path, QXError* error)
{
    if (path.isEmpty()) {
        QXError::assign(
            error, QXError(ErrorDomain, CannotCreateDirectory, QObject::tr("No folder was given.")));
        return {};
    }
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QFileInfo info(absolute);
    // Something other than a folder at the path fails at once, and only a missing path is created.
    // The last test uses a new QFileInfo because `info` may still hold what it saw before mkpath.
    if ((info.exists() && !info.isDir()) || (!info.exists() && !QDir().mkpath(absolute))
        || !QFileInfo(absolute).isDir()) {
        QXError::assign(error,
            QXError(ErrorDomain, CannotCreateDirectory,
                QObject::tr("The folder “%1” could not be created.").arg(absolute)));
        return {};
    }
    return absolute;
}

bool atomicWrite(const QString& path, const QByteArray& data, QXError* error)
{
    const QFileInfo target(path);
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // For /d/a.txt it is /d/.a.txt. followed by a new UUID, so two saves at once do not share a
    // name.
    QFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' + qxNewUUIDString());
    // `made` is false when the open failed: a file of that name is then not ours to remove. The
    // reason is built by the caller before the cleanup here can change errno.
    const auto fail = [&](const QString& reason, bool made) {
        // By name: QFile::remove() on a file whose close failed (a full disk) removes nothing.
        if (made) {
            file.close();
            QFile::remove(file.fileName());
        }
        QXError::assign(error,
            QXError(ErrorDomain, CannotWrite, QObject::tr("The file “%1” could not be saved: %2").arg(path, reason)));
        return false;
    };
    // NewOnly makes the temporary name exclusively, so nothing planted there is written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(file.errorString(), false);
    // A file replaced keeps who may read it; a link at the path lends nothing.
    struct stat existing {};
    // Set before the first byte is written, so the contents of a file with mode 0600 are not
    // readable by others meanwhile.
    if (::lstat(finalName.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(file.handle(), existing.st_mode & 0777);
    // The flush hands Qt's buffer to the system; without it fsync below could miss the end of the
    // data.
    if (file.write(data) != data.size() || !file.flush())
        return fail(file.errorString(), true);
    // Must come before the rename, or a power cut could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)), true);
    file.close();
    // rename(2) replaces a link at the path itself: what it names is never touched.
    if (::rename(QFile::encodeName(file.fileName()).constData(), finalName.constData()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)), true);
    return true;
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    // System calls end a path at the first NUL, so the path checked here and the one opened could
    // differ.
    if (path.isEmpty() || folder.isEmpty() || path.contains(QChar(u'\0')) || folder.contains(QChar(u'\0')))
        return false;
    const QString absoluteFolder = QDir(folder).absolutePath();
    // A relative path is taken as a name inside the folder.
    const QString absolutePath = QDir::isAbsolutePath(path) ? path : absoluteFolder + u'/' + path;
    // Both sides are resolved, so a folder that is itself reached through a link still matches its
    // contents.
    const QString resolvedFolder = resolvePhysically(absoluteFolder);
    const QString resolvedPath = resolvePhysically(absolutePath);
    if (resolvedFolder.isEmpty() || resolvedPath.isEmpty())
        return false;
    if (resolvedPath == resolvedFolder)
        return true;
    // The closing slash keeps neighbours out: for /a/b the prefix /a/b/ accepts /a/b/c but not
    // /a/bc. The root already ends in one.
    const QString prefix = resolvedFolder.endsWith(u'/') ? resolvedFolder : resolvedFolder + u'/';
    return resolvedPath.startsWith(prefix);
}

QString linkedPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

bool isPrivateFolder(const QString& path)
{
    struct stat info {};
    // lstat looks at the link itself, so a link to a suitable folder fails the S_ISDIR test.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0777) == 0700;
}

QString privateFolder(const QString& name)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = QDir(base).filePath(QStringLiteral("%1-%2").arg(name).arg(getuid()));
    // mkdir either makes the folder or fails in one step, with no gap between looking and making.
    // If the name is taken, what stands there must pass isPrivateFolder.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || isPrivateFolder(folder))
        return folder;
    // Someone else's or a link: a fresh folder of our own instead (mkdtemp makes it 0700).
    QTemporaryDir fresh(QDir(QDir::tempPath()).filePath(name + QStringLiteral("-XXXXXX")));
    // Otherwise the folder would be deleted when `fresh` goes out of scope, just as its path is
    // returned.
    fresh.setAutoRemove(false);
    return fresh.isValid() ? fresh.path() : QString();
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(u'\0'));
}

QString withoutHiddenControls(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    // Goes by UTF-16 unit; halves of a surrogate pair are in neither group, so characters beyond
    // the basic plane stay intact. Tabs and line breaks are control characters and go.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool bidi = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069);
        if (!bidi && c.category() != QChar::Other_Control)
            kept.append(c);
    }
    return kept;
}

QString plainFileNameFrom(const QString& name)
{
    // Must come first: a hidden mark before a dot would stop the leading-dot loop below. U+200E
    // followed by ".x" becomes ".x" here and "_x" there.
    QString plain = withoutHiddenControls(name);
    for (QChar& c : plain)
        if (c == u'/' || c == u'\\' || c == QChar(u'\0'))
            c = u'_';
    // Only the leading run changes: "..a.b" becomes "__a.b".
    for (QChar& c : plain) {
        if (c != u'.')
            break;
        c = u'_';
    }
    return plain;
}

bool revealInFileManager(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                                           QStringLiteral("org.freedesktop.FileManager1"),
                                                           QStringLiteral("ShowItems"));
        // ShowItems takes URIs rather than plain paths, followed by a startup id.
        call << QStringList { QUrl::fromLocalFile(info.absoluteFilePath()).toString() } << QString();
        // Bounded: a desktop without a file manager on the bus must not hold the menu up.
        if (bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // Opens the parent folder, never the file itself: for /d/a.txt that is /d.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

} // namespace qxfile
