/*
 * Checks the file helpers against real files in temporary folders that vanish with each test:
 * choosing the container, creating folders, replacing files whole, and deciding whether a path or
 * a name stays within its folder. Failures are expected to show in the return value, with the
 * reason in the QXError passed along. The tests also look at what a failed or finished write
 * leaves behind, both in the old content and in stray files.
 */
#include "Platform/QXFileManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Gives an empty result for an unreadable file as well as for an empty one, so it is compared only
// with text that is not empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(QXFileManager, ContainerComesFromTheEnvironmentOrTheOverride)
{
    const QString fromEnvironment = qEnvironmentVariable("ZEVRANE_CONTAINER");
    ASSERT_FALSE(fromEnvironment.isEmpty()); // the test main points it at a temporary folder
    EXPECT_EQ(qxfile::containerDirectory(), QDir::cleanPath(fromEnvironment));

    QTemporaryDir dir;
    // None of the three levels exists yet, so the override has to create them all.
    const QString other = dir.filePath(QStringLiteral("made/on/demand"));
    qxfile::setContainerDirectory(other);
    EXPECT_EQ(qxfile::containerDirectory(), other);
    EXPECT_TRUE(QFileInfo(other).isDir());
    // Takes the override back. It is shared by the whole process, and the folder it names is
    // deleted when this test ends.
    qxfile::setContainerDirectory(QString());
    EXPECT_EQ(qxfile::containerDirectory(), QDir::cleanPath(fromEnvironment));
}

TEST(QXFileManager, FindOrCreateDirectory)
{
    QTemporaryDir dir;
    QXError error;
    const QString nested = dir.filePath(QStringLiteral("History/ABC/resources"));
    EXPECT_EQ(qxfile::findOrCreateDirectory(nested, &error), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    // The trailing slash is dropped from the result, so both spellings give the same path.
    EXPECT_EQ(qxfile::findOrCreateDirectory(nested + QStringLiteral("/"), &error), nested); // found again

    const QString file = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(qxfile::atomicWrite(file, "x"));
    // An ordinary file already holds the name. The call returns an empty path and must not remove
    // the file to make room.
    EXPECT_TRUE(qxfile::findOrCreateDirectory(file, &error).isEmpty());
    EXPECT_EQ(error.code(), qxfile::CannotCreateDirectory);
    EXPECT_TRUE(qxfile::findOrCreateDirectory(file + QStringLiteral("/below"), &error).isEmpty());
    EXPECT_EQ(contents(file), "x");
}

TEST(QXFileManager, AtomicWriteReplacesWholeOrLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets.plist"));
    ASSERT_TRUE(qxfile::atomicWrite(path, "first"));
    ASSERT_TRUE(qxfile::atomicWrite(path, "second, longer"));
    EXPECT_EQ(contents(path), "second, longer");

    // The target is a folder: the write fails and nothing is lost.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Gives the folder content, so a write that replaced the folder would be noticed.
    ASSERT_TRUE(qxfile::atomicWrite(folder + QStringLiteral("/keep"), "kept"));
    QXError error;
    EXPECT_FALSE(qxfile::atomicWrite(folder, "boom", &error));
    EXPECT_EQ(error.code(), qxfile::CannotWrite);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(contents(folder + QStringLiteral("/keep")), "kept");
    // Counts files only: presets.plist is the one, and the folder is left out.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

// A save never writes through a link standing at its path (a planted link would carry it
// anywhere): the link is replaced by the file and what it named keeps its bytes. A file replaced
// keeps its permissions.
TEST(QXFileManager, AtomicWriteReplacesALinkAtThePathAndKeepsAFilesMode)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString other = dir.filePath(QStringLiteral("other.jpg"));
    ASSERT_TRUE(qxfile::atomicWrite(other, "other"));
    // Nothing exists at this path, and it must stay so: a write that followed the link would
    // create the file in the other temporary folder.
    const QString away = outside.filePath(QStringLiteral("away.jpg"));
    const struct {
        const char* name;
        QString target;
    } links[] = { { "to a file beside", other }, { "to nothing outside", away } };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        // On the second round the path holds the file saved in the first, and QFile::link does not
        // replace an existing file. On the first round there is nothing to remove.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(link.target, path));
        ASSERT_TRUE(qxfile::atomicWrite(path, "saved"));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(contents(path), "saved");
        EXPECT_EQ(contents(other), "other");
        EXPECT_FALSE(QFileInfo::exists(away));
    }

    const QString privateFile = dir.filePath(QStringLiteral("private.plist"));
    ASSERT_TRUE(qxfile::atomicWrite(privateFile, "first"));
    ASSERT_TRUE(QFile::setPermissions(privateFile, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(qxfile::atomicWrite(privateFile, "second"));
    // Qt reports the user flags beside the owner flags when the current user owns the file, so two
    // flags set come back as four.
    EXPECT_EQ(QFile::permissions(privateFile), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The three are other.jpg, photo.jpg and private.plist. Hidden files are included, so a
    // leftover with a leading dot would be counted as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file left behind";
}

// The question is where a path really leads, not how it is spelled: links and ".." are resolved
// first, and the path need not exist.
TEST(QXFileManager, InsideFolderSeesThroughDotDotAndLinks)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString folder = root + QStringLiteral("/res");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/outside")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/res2")));
    // Lies inside by its name but leads out, so neither the link nor a path through it may pass.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside"), folder + QStringLiteral("/escape")));
    // Its target does not exist, so a check that resolves only existing files would miss that it
    // points outside.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside/none"), folder + QStringLiteral("/dangling")));
    // A link that stays within the folder, so links as such are not refused.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/sub"), folder + QStringLiteral("/inner")));
    // A second name for the folder itself, used below both in a path and as the folder argument.
    ASSERT_TRUE(QFile::link(folder, root + QStringLiteral("/alias")));

    // For "/res/escape/../outside/l.png", tidying the text first would give "/res/outside/l.png",
    // which looks inside. Following the link first gives "/outside/../outside/l.png", which is
    // "/outside/l.png" and so not inside. In the same way "/res/sub/../../h.png" ends up as
    // "/h.png" beside the folder.
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        { folder, true },
        { folder + QStringLiteral("/a.png"), true },
        { folder + QStringLiteral("/sub/../b.png"), true },
        { folder + QStringLiteral("/new/folder/c.png"), true },
        { folder + QStringLiteral("/inner/d.png"), true },
        { QStringLiteral("e.png"), true }, // a bare name is taken inside the folder
        { root + QStringLiteral("/alias/f.png"), true },
        { folder + QStringLiteral("/../outside/g.png"), false },
        { folder + QStringLiteral("/sub/../../h.png"), false },
        { QStringLiteral("../i.png"), false },
        { root + QStringLiteral("/res2/j.png"), false }, // shares the folder's name as a prefix
        { folder + QStringLiteral("/escape/k.png"), false },
        { folder + QStringLiteral("/escape"), false },
        { folder + QStringLiteral("/escape/../outside/l.png"), false }, // the link is followed before ".."
        { folder + QStringLiteral("/dangling"), false },
        { QStringLiteral("/etc/passwd"), false },
        { QString(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxfile::isInsideFolder(c.path, folder), c.inside) << c.path.toStdString();
    // The folder argument is resolved too; compared as text, these two paths share no folder.
    EXPECT_TRUE(qxfile::isInsideFolder(folder + QStringLiteral("/m"), root + QStringLiteral("/alias")));
}

// A plain name is a single path component. Leading dots, spaces and characters beyond ASCII are
// fine, but empty names, "." and "..", either kind of slash and a NUL are refused.
TEST(QXFileManager, PlainFileNames)
{
    for (const char* name : { "a.png", "Layer 1.state", ".hidden", "…unicode…" })
        EXPECT_TRUE(qxfile::isPlainFileName(QString::fromUtf8(name))) << name;
    // The explicit length of 4 keeps the NUL as the last character; without it the string would
    // end after "nul".
    for (const QString& name : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
             QStringLiteral("/abs"), QStringLiteral("..\\up"), QString::fromLatin1("nul\0", 4) })
        EXPECT_FALSE(qxfile::isPlainFileName(name)) << name.toStdString();
}
