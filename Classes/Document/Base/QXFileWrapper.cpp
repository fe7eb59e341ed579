/*
 * Reads a folder or file from disk into a tree of wrappers and writes such a tree back. Files read
 * from disk keep only their path, so their bytes are copied when the tree is written and the
 * source must still be there then. A write builds the result under a hidden name beside the
 * target, moves the old item aside, renames the new one in and removes the old. A lock file marks
 * the hidden items as in use, which lets a later clean-up tell a running write from a killed one.
 */
#include "QXFileWrapper.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXUUID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace {

const QString kStagingSuffix = QStringLiteral("saving");
const QString kAsideSuffix = QStringLiteral("old");
const QString kLockSuffix = QStringLiteral(".lock");

// Stays in the target's own folder, so that the later renames need not cross file systems: /a/Demo
// with UUID U and "saving" gives /a/.Demo.U.saving.
QString hiddenSibling(const QString& path, const QString& uuid, const QString& suffix)
{
    const QFileInfo target(path);
    return QDir(target.absolutePath()).filePath(QStringLiteral(".%1.%2.%3").arg(target.fileName(), uuid, suffix));
}

void removeItem(const QString& item)
{
    const QFileInfo info(item);
    // isDir() follows links, so without the second test a link to a folder would have that
    // folder's contents deleted.
    if (info.isDir() && !info.isSymLink())
        QDir(item).removeRecursively();
    else
        QFile::remove(item);
}

QXError wrapperError(qint64 code, const QString& text)
{
    return QXError(QXFileWrapper::ErrorDomain, code, text);
}

// Copies a file in blocks, so a large cached original never sits in memory whole.
bool copyFileContents(const QString& from, const QString& to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 kBlock = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray block = source.read(kBlock);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            return false;
        if (target.write(block) != block.size())
            return false;
    }
    // Buffered bytes may fail to reach the file only now, for instance when the disk is full.
    return target.flush();
}

} // namespace

std::shared_ptr<QXFileWrapper> QXFileWrapper::directory()
{
    auto wrapper = std::make_shared<QXFileWrapper>();
    wrapper->m_isDirectory = true;
    return wrapper;
}

std::shared_ptr<QXFileWrapper> QXFileWrapper::regularFile(QByteArray contents)
{
    auto wrapper = std::make_shared<QXFileWrapper>();
    wrapper->m_contents = std::move(contents);
    return wrapper;
}

std::shared_ptr<QXFileWrapper> QXFileWrapper::fileAtPath(const QString& path)
{
    auto wrapper = std::make_shared<QXFileWrapper>();
    wrapper->m_sourcePath = path;
    return wrapper;
}

std::shared_ptr<QXFileWrapper> QXFileWrapper::readFromPath(const QString& path, QXError* error)
{
    // The path asked for may be a link (a project opened through one): what it names is read.
    // Links inside a folder are never followed.
    const QFileInfo asked(path);
    // A link that leads nowhere has an empty canonical path, which the next test catches.
    const QFileInfo info(asked.isSymLink() ? asked.canonicalFilePath() : path);
    if (info.filePath().isEmpty() || info.isSymLink() || !info.exists()) {
        QXError::assign(error, wrapperError(ReadFailed, QStringLiteral("No file or folder at %1").arg(path)));
        return nullptr;
    }
    if (info.isFile())
        return fileAtPath(info.absoluteFilePath());
    if (!info.isDir()) {
        QXError::assign(error, wrapperError(UnsafeEntry, QStringLiteral("Not a file or folder: %1").arg(path)));
        return nullptr;
    }
    auto folder = directory();
    const QDir dir(info.absoluteFilePath());
    // Hidden entries are listed too; otherwise dot files would be lost when the tree is saved
    // again.
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Links and special files stay out: a tree read from outside never points elsewhere.
        if (entry.isSymLink() || (!entry.isFile() && !entry.isDir()))
            continue;
        if (auto child = readFromPath(entry.absoluteFilePath(), nullptr))
            folder->addFileWrapper(entry.fileName(), std::move(child));
    }
    return folder;
}

std::optional<QByteArray> QXFileWrapper::regularFileContents() const
{
    // No value means that no bytes could be had; an empty file answers an empty array instead.
    if (m_isDirectory)
        return std::nullopt;
    if (m_sourcePath.isEmpty())
        return m_contents;
    QFile file(m_sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

qint64 QXFileWrapper::fileSize() const
{
    if (m_isDirectory)
        return 0;
    return m_sourcePath.isEmpty() ? m_contents.size() : QFileInfo(m_sourcePath).size();
}

std::shared_ptr<QXFileWrapper> QXFileWrapper::child(const QString& name) const
{
    const auto found = m_children.find(name);
    return found == m_children.end() ? nullptr : found->second;
}

bool QXFileWrapper::addFileWrapper(const QString& name, std::shared_ptr<QXFileWrapper> wrapper)
{
    // writeContents joins the name to a path, so a name such as ../x must not get in.
    if (!m_isDirectory || !wrapper || !qxfile::isPlainFileName(name))
        return false;
    m_children[name] = std::move(wrapper);
    return true;
}

void QXFileWrapper::removeFileWrapper(const QString& name)
{
    m_children.erase(name);
}

// Recurses through the tree and stops at the first failure, leaving what was written so far;
// writeToPath then removes it.
bool QXFileWrapper::writeContents(const QString& path, QXError* error) const
{
    if (m_isDirectory) {
        if (!QDir().mkpath(path)) {
            QXError::assign(error, wrapperError(WriteFailed, QStringLiteral("Could not create %1").arg(path)));
            return false;
        }
        for (const auto& [name, child] : m_children) {
            if (!child->writeContents(QDir(path).filePath(name), error))
                return false;
        }
        return true;
    }
    if (!m_sourcePath.isEmpty()) {
        if (!copyFileContents(m_sourcePath, path)) {
            QXError::assign(error, wrapperError(WriteFailed, QStringLiteral("Could not copy %1").arg(m_sourcePath)));
            return false;
        }
        return true;
    }
    return qxfile::atomicWrite(path, m_contents, error);
}

bool QXFileWrapper::writeToPath(const QString& path, QXError* error) const
{
    // Comes before the target is looked at, since it may put an earlier item back at `path`.
    cleanUpAfterKilledWrites(path);
    const QFileInfo target(path);
    const QString uuid = qxNewUUIDString();
    const QString staging = hiddenSibling(path, uuid, kStagingSuffix);
    // Tells a later clean-up (of this or another process) that the hidden folder is in use.
    QLockFile owner(staging + kLockSuffix);
    // Zero turns off expiry by age, so a long write keeps its lock; a lock whose process is gone
    // still counts as stale.
    owner.setStaleLockTime(0);
    owner.tryLock(0);
    // Everything is copied before the old item moves, because files of this tree may have their
    // source inside `path` itself, as when a package is saved over the one it was read from.
    if (!writeContents(staging, error)) {
        removeItem(staging);
        return false;
    }
    QString aside;
    // exists() is false for a link that leads nowhere, yet such a link still occupies the name.
    if (target.exists() || target.isSymLink()) {
        aside = hiddenSibling(path, uuid, kAsideSuffix);
        if (!QDir().rename(path, aside)) {
            removeItem(staging);
            QXError::assign(error, wrapperError(WriteFailed, QStringLiteral("Could not replace %1").arg(path)));
            return false;
        }
    }
    if (!QDir().rename(staging, path)) {
        if (!aside.isEmpty())
            QDir().rename(aside, path);
        removeItem(staging);
        QXError::assign(error, wrapperError(WriteFailed, QStringLiteral("Could not move the new file to %1").arg(path)));
        return false;
    }
    // Removed only now that the new item is in place; until then it is the copy to go back to.
    if (!aside.isEmpty())
        removeItem(aside);
    return true;
}

int QXFileWrapper::cleanUpAfterKilledWrites(const QString& path)
{
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        return 0;
    // Group 1 is the UUID, group 2 the ending. The name is escaped so that the dot in Demo.x
    // matches only a dot.
    const QRegularExpression leftover(QStringLiteral("^\\.%1\\.([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\\.(%2|%3|%2\\.lock)$")
                                          .arg(QRegularExpression::escape(target.fileName()), kStagingSuffix, kAsideSuffix),
        QRegularExpression::CaseInsensitiveOption);
    const QDir folder(target.absolutePath());
    int cleaned = 0;
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = leftover.match(name);
        if (!match.hasMatch())
            continue;
        const QString item = folder.filePath(name);
        // A write that still runs holds its lock; a killed one left a stale lock or none.
        QLockFile owner(hiddenSibling(path, match.captured(1), kStagingSuffix) + kLockSuffix);
        // All three kinds of leftover are judged by the lock of the write with their UUID;
        // tryLock(0) does not wait for a running one.
        owner.setStaleLockTime(0);
        if (!owner.tryLock(0))
            continue;
        // With `path` missing, the first old item found is put back; a second one then finds
        // `path` taken and is removed.
        if (match.captured(2) == kAsideSuffix && !QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            QDir().rename(item, path); // killed between moving the old item aside and the new one in
        else if (match.captured(2) != kStagingSuffix + kLockSuffix)
            removeItem(item); // a lock alone goes when `owner` lets it go
        // Counts entries, not writes: a killed write that left a folder and its lock adds 2.
        ++cleaned;
    }
    return cleaned;
}
