/*
 * Tests packing a document folder into a zip in place and unpacking archives with limits. Archives
 * are written entry by entry with minizip, so names, modes and sizes can be ones a normal tool
 * would refuse. The common rule is all or nothing: when a step fails, the destination, the folder
 * around it and the source must look as they did before. Many tests therefore list the surrounding
 * folder, hidden files included, to catch staging or backup leftovers. Moves can be made to fail
 * through a hook to reach the paths that restore files.
 */
#include <gtest/gtest.h>

#include "QXCore/Helpers/QXZipArchive.h"
#include "QXCore/Helpers/QXZipArchiveHelper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <minizip/zip.h>

#include <sys/stat.h>

namespace {

// One archive entry. The mode is a full Unix mode with its file type bits, so an entry can also be
// a link or carry set-id bits.
struct Entry {
    QByteArray name;
    QByteArray data;
    unsigned mode = S_IFREG | 0644;
};

// Writes an archive entry by entry, so tests can make archives no honest tool would.
void writeZip(const QString& path, const std::vector<Entry>& entries)
{
    // Creates the archive anew and replaces a file of the same name, which the loops that reuse
    // one path depend on.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zip);
    for (const Entry& e : entries) {
        zip_fileinfo zi {};
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes: a regular file
        // with 0644 is 0x81A4 and is stored as 0x81A40000.
        zi.external_fa = uLong(e.mode) << 16;
        // The 3 in the high byte of the version field marks the entry as made on Unix, which tells
        // a reader that the upper attribute bits are a mode. The negative window size means raw
        // deflate data, as zip requires.
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, e.name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                          nullptr, 0, (3 << 8) | 20, 0, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory; without it the file cannot be read as an archive.
    zipClose(zip, nullptr);
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing with expected content also proves
    // that it exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Relative paths of all files at any depth. Hidden files count, so leftovers show up, while empty
// folders do not. Sorting is needed because the iterator promises no order.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST(QXZipArchiveHelper, PackageZipsInPlaceAndUnzipsToItsContents)
{
    QTemporaryDir tmp;
    const QString package = tmp.path() + "/Photo.zvrn";
    writeFile(package + "/Contents/Info.plist", "<plist/>");
    writeFile(package + "/Contents/History/resources/mask.bin", QByteArray(10000, 'm'));
    // One file gets the owner's execute bit, so the modes after unzipping can be told apart: 0700
    // for this one and 0600 for the mask.
    QFile::setPermissions(package + "/Contents/Info.plist", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(QXZipArchiveHelper::zipDocumentAtURL(package));
    EXPECT_TRUE(QFileInfo(package).isFile());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList { "Photo.zvrn" }) << "no temporary leftovers beside the package";

    const auto folder = QXZipArchiveHelper::unzipDocumentAtURL(package);
    ASSERT_TRUE(folder);
    EXPECT_EQ(filesBelow(*folder), (QStringList { "Contents/History/resources/mask.bin", "Contents/Info.plist" }));
    EXPECT_EQ(readFile(*folder + "/Contents/History/resources/mask.bin"), QByteArray(10000, 'm'));
    // Private while it is there: the folder and every folder in it 0700, files 0600 (0700 when
    // stored executable), whatever modes the zip holds.
    const auto mode = [](const QString& path) {
        // Uses lstat so that a link would be judged itself and not its target. The mask keeps the
        // set-id and sticky bits, and -1 on failure equals no mode.
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(*folder), 0700);
    EXPECT_EQ(mode(*folder + "/Contents"), 0700);
    EXPECT_EQ(mode(*folder + "/Contents/History/resources"), 0700);
    EXPECT_EQ(mode(*folder + "/Contents/History/resources/mask.bin"), 0600);
    EXPECT_EQ(mode(*folder + "/Contents/Info.plist"), 0700);
    // The unzipped folder is left to the caller, so the test deletes it.
    QDir(*folder).removeRecursively();
}

// Unzipping merges into an existing folder: only names found in the archive are replaced.
TEST(QXZipArchiveHelper, UnzipReplacesFilesOfTheSameNameAndKeepsOthers)
{
    QTemporaryDir tmp;
    const QString zip = tmp.path() + "/pack.zip";
    writeZip(zip, { { "Presets/a.zvp", "new" } });
    const QString dest = tmp.path() + "/dest";
    writeFile(dest + "/Presets/a.zvp", "old");
    writeFile(dest + "/Presets/b.zvp", "other");
    ASSERT_TRUE(QXZipArchiveHelper::unzipFileAtPath(zip, dest));
    EXPECT_EQ(readFile(dest + "/Presets/a.zvp"), "new");
    EXPECT_EQ(readFile(dest + "/Presets/b.zvp"), "other");
}

TEST(QXZipArchiveHelper, HostileArchivesAreRefusedAndWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    // In the first case a harmless entry comes before the bad one and must not be left behind, so
    // refusal covers the whole archive and not just one entry.
    const std::vector<Case> cases = {
        { "parent escape", { { "good.txt", "x" }, { "../escaped.txt", "x" } } },
        { "nested escape", { { "a/../../escaped.txt", "x" } } },
        { "absolute name", { { "/tmp/zevrane-absolute.txt", "x" } } },
        { "backslash name", { { "..\\escaped.txt", "x" } } },
        { "link entry", { { "link", "/etc/passwd", S_IFLNK | 0777 } } },
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        const QString zip = tmp.path() + "/hostile.zip";
        writeZip(zip, c.entries);
        // The destination lies one level down so that an escape stays observable. From box/dest
        // the name a/../../escaped.txt leads to box/escaped.txt, which is inside the listed
        // folder.
        const QString dest = tmp.path() + "/box/dest";
        QDir().mkpath(dest);
        QXError error;
        EXPECT_FALSE(QXZipArchive::extract(zip, dest, &error)) << c.what;
        EXPECT_EQ(error.code(), QXZipArchive::UnsafeEntry) << c.what;
        EXPECT_TRUE(filesBelow(tmp.path() + "/box").isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(tmp.path() + "/box/escaped.txt")) << c.what;
        EXPECT_EQ(QDir(tmp.path() + "/box").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList { "dest" }) << c.what << ": no staging folder left behind";
    }
    // The absolute name points outside the temporary folder, so it needs a check of its own.
    EXPECT_FALSE(QFile::exists("/tmp/zevrane-absolute.txt"));
}

TEST(QXZipArchiveHelper, ZipBombStopsAtTheLimitAndLeavesDestinationUntouched)
{
    QTemporaryDir tmp;
    const QString zip = tmp.path() + "/bomb.zip";
    // Four MiB of zeros shrink to less than 64 KiB, so the size of the archive gives no hint. The
    // limit of 1 MiB has to be applied to the unpacked bytes.
    writeZip(zip, { { "zeros.bin", QByteArray(4 << 20, '\0') } });
    EXPECT_LT(QFileInfo(zip).size(), 64 * 1024);
    const QString dest = tmp.path() + "/dest";
    QDir().mkpath(dest);
    QXZipArchive::Limits limits = QXZipArchive::kDefaultLimits;
    limits.maxTotalBytes = 1 << 20;
    QXError error;
    EXPECT_FALSE(QXZipArchive::extract(zip, dest, &error, limits));
    EXPECT_EQ(error.code(), QXZipArchive::TooLarge);
    EXPECT_TRUE(filesBelow(dest).isEmpty());

    // Back to the default byte limit with three entries of one byte, so only the entry count of
    // two can be exceeded.
    limits = QXZipArchive::kDefaultLimits;
    limits.maxEntries = 2;
    writeZip(tmp.path() + "/many.zip", { { "1", "a" }, { "2", "b" }, { "3", "c" } });
    EXPECT_FALSE(QXZipArchive::extract(tmp.path() + "/many.zip", dest, &error, limits));
    EXPECT_EQ(error.code(), QXZipArchive::TooLarge);
}

// Plain unzipping keeps the ordinary permission bits, here 0755, and drops only the set-id bits.
// Unzipping a document narrows the modes further.
TEST(QXZipArchiveHelper, SetIdEntryLosesItsSetIdBits)
{
    QTemporaryDir tmp;
    const QString zip = tmp.path() + "/setid.zip";
    writeZip(zip, { { "tool", "#!/bin/sh\n", S_IFREG | S_ISUID | S_ISGID | 0755 } });
    const QString dest = tmp.path() + "/dest";
    ASSERT_TRUE(QXZipArchiveHelper::unzipFileAtPath(zip, dest));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dest + "/tool").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// Covers a file that is no archive, an archive that does not exist, and a plain file given where a
// package folder is needed.
TEST(QXZipArchiveHelper, BadInputsAnswerNoAndChangeNothing)
{
    QTemporaryDir tmp;
    writeFile(tmp.path() + "/not-a-zip.zvrn", "plain text, not an archive");
    EXPECT_FALSE(QXZipArchiveHelper::unzipDocumentAtURL(tmp.path() + "/not-a-zip.zvrn"));
    EXPECT_FALSE(QXZipArchiveHelper::unzipFileAtPath(tmp.path() + "/missing.zip", tmp.path() + "/d"));
    EXPECT_FALSE(QXZipArchiveHelper::zipDocumentAtURL(tmp.path() + "/not-a-zip.zvrn"));
    EXPECT_EQ(readFile(tmp.path() + "/not-a-zip.zvrn"), "plain text, not an archive");
}

namespace {

// Breaks the signature of the `index`th central directory header (0 = the first).
void corruptCentralHeader(const QString& path, int index)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    qsizetype at = -1;
    // Each search starts one byte after the last hit, and the first at 0 because of the initial
    // -1. Index 1 therefore ends at the second header.
    for (int i = 0; i <= index; ++i)
        at = bytes.indexOf(QByteArray("PK\x01\x02", 4), at + 1);
    ASSERT_GE(at, 0);
    // Overwrites one byte in place, so the length and all offsets stay valid and only this header
    // is damaged.
    bytes[at + 2] = 'X';
    f.seek(0);
    f.write(bytes);
}

// Lists the parent of the given path, so the path itself is among the names.
QStringList entriesBeside(const QString& folder)
{
    return QDir(QFileInfo(folder).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Makes moves fail when `fails` says so, for as long as it lives.
struct FailingMoves {
    explicit FailingMoves(std::function<bool(const QString&, const QString&)> fails)
    {
        // The hook is static and applies to every extraction while it is set. A refused move
        // returns false without touching the disk; the others are real renames.
        QXZipArchive::setMoveHookForTesting([fails](const QString& from, const QString& to) {
            return !fails(from, to) && QDir().rename(from, to);
        });
    }
    // Removing the hook in the destructor also covers a test that leaves early on a failed
    // assertion.
    ~FailingMoves() { QXZipArchive::setMoveHookForTesting(nullptr); }
};

} // namespace

TEST(QXZipArchiveHelper, DamagedArchiveFailsWholeAndNamesItself)
{
    QTemporaryDir tmp;
    const QString damaged = tmp.path() + "/damaged.zip";
    writeZip(damaged, { { "a.txt", "first" }, { "b.txt", "second" }, { "c.txt", "third" } });
    // The middle one of three headers is broken, so the first entry is still readable, yet nothing
    // of it may be kept.
    corruptCentralHeader(damaged, 1);
    const QString truncated = tmp.path() + "/truncated.zip";
    writeZip(truncated, { { "a.txt", QByteArray(5000, 'a') }, { "b.txt", QByteArray(5000, 'b') } });
    // The closing record of a zip without a comment takes 22 bytes, so cutting 30 removes it
    // entirely along with the end of what precedes it.
    QFile::resize(truncated, QFileInfo(truncated).size() - 30);

    for (const QString& zip : { damaged, truncated }) {
        const QString dest = tmp.path() + "/dest";
        QDir().mkpath(dest);
        QXError error;
        EXPECT_FALSE(QXZipArchive::extract(zip, dest, &error)) << zip.toStdString();
        EXPECT_TRUE(error.localizedDescription().contains(zip)) << error.localizedDescription().toStdString();
        EXPECT_TRUE(filesBelow(dest).isEmpty()) << zip.toStdString();
        EXPECT_FALSE(QXZipArchiveHelper::unzipDocumentAtURL(zip)) << zip.toStdString();
        // Neither pack nor new exists beforehand, so a failure has to leave both levels uncreated.
        EXPECT_FALSE(QXZipArchiveHelper::unzipFileAtPath(zip, tmp.path() + "/pack/new")) << zip.toStdString();
        EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/pack")) << "no empty folder is left behind";
    }
}

TEST(QXZipArchiveHelper, FailedMoveIntoPlaceRestoresWhatWasThere)
{
    QTemporaryDir tmp;
    const QString zip = tmp.path() + "/pack.zip";
    writeZip(zip, { { "a.txt", "new a" }, { "sub/b.txt", "new b" }, { "sub/c.txt", "new c" }, { "d.txt", "new d" } });
    const QString dest = tmp.path() + "/dest";
    writeFile(dest + "/a.txt", "old a");
    writeFile(dest + "/sub/b.txt", "old b");
    writeFile(dest + "/keep.txt", "kept");
    {
        // The first file goes in, the second cannot.
        FailingMoves moves([](const QString& from, const QString&) { return from.endsWith("sub/b.txt") && from.contains(".unzip."); });
        // The hook refuses sub/b.txt only when it comes from the staging folder. Moving the old
        // file back from its backup is still allowed, otherwise the restore could not work.
        QXError error;
        EXPECT_FALSE(QXZipArchive::extract(zip, dest, &error));
        EXPECT_EQ(error.code(), QXZipArchive::CannotWrite);
    }
    // The new a.txt had already gone in and must be swapped back, while c.txt and d.txt must not
    // appear at all.
    EXPECT_EQ(filesBelow(dest), (QStringList { "a.txt", "keep.txt", "sub/b.txt" }));
    EXPECT_EQ(readFile(dest + "/a.txt"), "old a");
    EXPECT_EQ(readFile(dest + "/sub/b.txt"), "old b");
    EXPECT_EQ(entriesBeside(dest), (QStringList { "dest", "pack.zip" })) << "no staging or backup left";

    // The same archive succeeds once moves work again, so the failed attempt left nothing in the
    // way.
    ASSERT_TRUE(QXZipArchive::extract(zip, dest));
    EXPECT_EQ(readFile(dest + "/sub/b.txt"), "new b");
    EXPECT_EQ(readFile(dest + "/keep.txt"), "kept");
    EXPECT_EQ(entriesBeside(dest), (QStringList { "dest", "pack.zip" }));
}

TEST(QXZipArchiveHelper, PackageStaysWholeWhenTheZipCannotTakeItsPlace)
{
    QTemporaryDir tmp;
    const QString package = tmp.path() + "/Photo.zvrn";
    writeFile(package + "/Contents/Info.plist", "<plist/>");
    {
        // The package moves aside; the zip cannot move in.
        FailingMoves moves([](const QString& from, const QString&) { return from.endsWith(".zip"); });
        // Only moves of a file ending in .zip are refused, so the package can still be moved back
        // to its place.
        EXPECT_FALSE(QXZipArchiveHelper::zipDocumentAtURL(package));
    }
    EXPECT_TRUE(QFileInfo(package).isDir());
    EXPECT_EQ(readFile(package + "/Contents/Info.plist"), "<plist/>");
    EXPECT_EQ(entriesBeside(package), QStringList { "Photo.zvrn" });
}

TEST(QXZipArchiveHelper, ExpansionIsCappedByRatioAndKind)
{
    QTemporaryDir tmp;
    QByteArray noise(6 << 20, Qt::Uninitialized);
    // A fixed seed gives the same bytes in every run. Unsigned arithmetic wraps, and the top eight
    // bits of each step become a byte that deflate can hardly shrink.
    quint32 seed = 1;
    for (char& c : noise)
        c = char((seed = seed * 1664525u + 1013904223u) >> 24);
    QXZipArchive::Limits tiny = QXZipArchive::kPresetLimits;
    // Four times 6 MiB of noise is 24 MiB and passes this cap of 16 MiB. As noise does not
    // compress, the refusal must come from the total and not from the ratio.
    tiny.maxTotalBytes = 16 << 20;
    struct Case {
        const char* what;
        QByteArray data;
        QXZipArchive::Limits limits;
        bool accepted;
    };
    // Three MiB of one letter shrink about as strongly as the zeros but are accepted, so a high
    // ratio alone does not refuse an entry; 64 MiB of zeros go too far.
    const std::vector<Case> cases = {
        { "incompressible texture", noise, QXZipArchive::kProjectLimits, true },
        { "small plain text", QByteArray(3 << 20, 'x'), QXZipArchive::kProjectLimits, true },
        { "zeros far past any real file", QByteArray(64 << 20, '\0'), QXZipArchive::kProjectLimits, false },
        { "bigger than a preset", noise + noise + noise + noise, tiny, false },
    };
    for (const Case& c : cases) {
        const QString zip = tmp.path() + "/case.zip";
        writeZip(zip, { { "entry.bin", c.data } });
        const QString dest = tmp.path() + "/dest";
        QXError error;
        EXPECT_EQ(QXZipArchiveHelper::unzipFileAtPath(zip, dest, c.limits), c.accepted) << c.what;
        // The destination does not exist before the call, so a refusal must not create it.
        EXPECT_EQ(QFileInfo::exists(dest), c.accepted) << c.what;
        if (!c.accepted) {
            // The helper only answers yes or no, so the archive is extracted again directly to
            // read the error code.
            EXPECT_FALSE(QXZipArchive::extract(zip, tmp.path(), &error, c.limits)) << c.what;
            EXPECT_EQ(error.code(), QXZipArchive::TooLarge) << c.what;
        }
        // Clears the result of an accepted case, since the next case expects the destination to be
        // absent.
        QDir(dest).removeRecursively();
    }
}
