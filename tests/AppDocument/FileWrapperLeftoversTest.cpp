/*
 * Checks what happens to the hidden files that killed saves left beside a project. The leftovers
 * are made by hand: folders with the names a save uses, and lock files that name either an ended
 * process or this one. One test runs the cleaning through an ordinary writeToPath(), the other
 * calls cleanUpAfterKilledWrites() directly and reads its count. The content of Info.plist tells
 * which version of a project survived.
 */
#include "Classes/Document/Base/QXFileWrapper.h"
#include "Platform/QXUUID.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

std::shared_ptr<QXFileWrapper> package(const QByteArray& info)
{
    auto root = QXFileWrapper::directory();
    auto contents = QXFileWrapper::directory();
    contents->addFileWrapper(QStringLiteral("Info.plist"), QXFileWrapper::regularFile(info));
    root->addFileWrapper(QStringLiteral("Contents"), contents);
    return root;
}

QByteArray infoOf(const QString& path)
{
    QFile file(path + QStringLiteral("/Contents/Info.plist"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A lock file as a write killed with its process leaves it: it names a process that is gone.
void writeLockOfAGoneProcess(const QString& lockPath)
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted(5000));
    // Read while the process object still has it, since QProcess reports 0 after the process has
    // finished.
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(5000));
    QTemporaryDir scratch;
    // Qt writes the lock file itself so that its format and host details are real; then only the
    // first line, the process ID, is replaced by that of the ended process.
    QLockFile own(scratch.filePath(QStringLiteral("own.lock")));
    ASSERT_TRUE(own.tryLock(0));
    QFile written(scratch.filePath(QStringLiteral("own.lock")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = written.readAll().split('\n');
    lines[0] = QByteArray::number(pid);
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(lines.join('\n'));
}

} // namespace

// What a save killed half-way leaves beside a project goes at the next save of that project;
// a save still running, other documents' leftovers and names of another pattern stay.
TEST(QXFileWrapperLeftovers, TheNextSaveRemovesOnlyTheDocumentsDeadLeftovers)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("trip.zvrn"));
    ASSERT_TRUE(package("first")->writeToPath(project));
    const auto hidden = [&](const QString& name) { return dir.filePath(name); };
    const QString killed = hidden(QStringLiteral(".trip.zvrn.%1.saving").arg(qxNewUUIDString()));
    const QString killedWithLock = hidden(QStringLiteral(".trip.zvrn.%1.saving").arg(qxNewUUIDString()));
    const QString running = hidden(QStringLiteral(".trip.zvrn.%1.saving").arg(qxNewUUIDString()));
    const QString loneLock = hidden(QStringLiteral(".trip.zvrn.%1.saving.lock").arg(qxNewUUIDString()));
    // Each name misses the pattern in one way: another document, no unique part, no leading dot,
    // an extra ending, and a project name that merely begins the same.
    const QStringList others { hidden(QStringLiteral(".other.zvrn.%1.saving").arg(qxNewUUIDString())),
        hidden(QStringLiteral(".trip.zvrn.saving")), hidden(QStringLiteral("trip.zvrn.%1.saving").arg(qxNewUUIDString())),
        hidden(QStringLiteral(".trip.zvrn.%1.saving.keep").arg(qxNewUUIDString())),
        hidden(QStringLiteral(".trip.zvrnx.%1.saving").arg(qxNewUUIDString())) };
    for (const QString& folder : QStringList { killed, killedWithLock, running } + others)
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Contents")));
    writeLockOfAGoneProcess(killedWithLock + QStringLiteral(".lock"));
    writeLockOfAGoneProcess(loneLock);
    QLockFile owner(running + QStringLiteral(".lock"));
    // A stale time of 0 means that age never makes the lock stale; `owner` holds it to the end of
    // the test, as a running save would.
    owner.setStaleLockTime(0);
    ASSERT_TRUE(owner.tryLock(0));

    ASSERT_TRUE(package("second")->writeToPath(project));
    EXPECT_EQ(infoOf(project), "second");
    for (const QString& gone : { killed, killedWithLock, killedWithLock + QStringLiteral(".lock"), loneLock })
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    EXPECT_TRUE(QFileInfo(running).isDir()) << "a running save keeps its folder";
    for (const QString& kept : others)
        EXPECT_TRUE(QFileInfo(kept).isDir()) << kept.toStdString();
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // One project, the running save's folder and its lock, and the five others make 1 + 2 + 5 = 8;
    // anything more would be a leftover of the second save itself.
    EXPECT_EQ(entries.size(), 1 + 2 + others.size()) << entries.join(u' ').toStdString();
}

// Killed between moving the old project aside and the new one in: the old one comes back.
TEST(QXFileWrapperLeftovers, AProjectMovedAsideComesBackWhenItsPlaceIsEmpty)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("trip.zvrn"));
    const QString aside = dir.filePath(QStringLiteral(".trip.zvrn.%1.old").arg(qxNewUUIDString()));
    ASSERT_TRUE(package("kept")->writeToPath(aside));
    // The count of 1 here is the item put back; in the second call below it is the item removed.
    EXPECT_EQ(QXFileWrapper::cleanUpAfterKilledWrites(project), 1);
    EXPECT_EQ(infoOf(project), "kept");
    EXPECT_FALSE(QFileInfo::exists(aside));

    // With the project in place, an item moved aside is the old one of a finished write.
    ASSERT_TRUE(package("older")->writeToPath(aside));
    EXPECT_EQ(QXFileWrapper::cleanUpAfterKilledWrites(project), 1);
    EXPECT_EQ(infoOf(project), "kept");
    EXPECT_FALSE(QFileInfo::exists(aside));
}
