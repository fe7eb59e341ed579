/*
 * Packs a folder tree into a zip archive and unpacks one into an existing folder. Unpacking first
 * writes the entries into a hidden staging folder beside the destination, checking names, sizes
 * and checksums on the way. Only when the whole archive has been read are the results moved into
 * place, each move noted in a journal so that a failure can be rolled back. Moves and the
 * free-space query go through process-wide hooks that tests can replace.
 */
#include "Platform/QXUUID.h"
#include "QXZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kBufferSize = 256 * 1024;

QXError zipError(QXZipArchive::ErrorCode code, const QString& text)
{
    return QXError(QString::fromLatin1(QXZipArchive::kErrorDomain), code, text);
}

// For /a/doc and the tag "unzip" this gives /a/.doc.unzip. plus a UUID. Sharing the destination's
// parent normally keeps later moves within one file system.
QString freshSiblingName(const QString& path, const QString& tag)
{
    const QFileInfo info(path);
    return info.absolutePath() + "/." + info.fileName() + "." + tag + "."
        + qxNewUUIDString();
}

// One step of moving the unpacked tree into place, kept so a later failure can undo it.
struct MoveStep {
    QString placed;  // what now stands at the destination and came from the archive
    QString aside;   // what stood there before, moved into the backup folder; empty when nothing did
};

// Moves `from` onto `to`, merging folders so files beside the archive's survive, as an unzip
// over them would. What stood in the way goes into `backup`, never removed, so `undoMoves`
// can put everything back.
bool moveMerging(const QString& from, const QString& to, const QString& backup, std::vector<MoveStep>& journal)
{
    const QFileInfo target(to), source(from);
    // exists() follows links, so a dangling link needs the second test to be noticed.
    const bool exists = target.exists() || target.isSymLink();
    // Only two real folders are merged. A link to a folder at the destination is moved aside like
    // a file, so nothing is written through it.
    if (exists && target.isDir() && !target.isSymLink() && source.isDir()) {
        const QDir dir(from);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!moveMerging(from + "/" + name, to + "/" + name, backup, journal))
                return false;
        }
        return true;
    }
    MoveStep step;
    if (exists) {
        // The journal grows with each finished step and a failure ends the run, so its size is a
        // name not yet used in the backup: after two steps the next item goes to "2".
        step.aside = backup + "/" + QString::number(journal.size());
        if (!QXZipArchive::movePath(to, step.aside))
            return false;
    }
    // This step is not in the journal yet, so undoMoves would not know of it; what was moved aside
    // has to be put back here.
    if (!QXZipArchive::movePath(from, to)) {
        if (!step.aside.isEmpty())
            QXZipArchive::movePath(step.aside, to);
        return false;
    }
    step.placed = to;
    journal.push_back(step);
    return true;
}

void undoMoves(std::vector<MoveStep>& journal)
{
    // Steps are undone last first. The unpacked item is deleted, not returned to staging, which
    // frees its path for the item that stood there before.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        const QFileInfo placed(it->placed);
        if (placed.isDir() && !placed.isSymLink())
            QDir(it->placed).removeRecursively();
        else
            QFile::remove(it->placed);
        if (!it->aside.isEmpty())
            QXZipArchive::movePath(it->aside, it->placed);
    }
    journal.clear();
}

// Holds the replacement used by movePath; while it is empty, the real rename runs. The static
// inside the function gives the setter and movePath the same object.
std::function<bool(const QString&, const QString&)>& moveHook()
{
    static std::function<bool(const QString&, const QString&)> hook;
    return hook;
}

std::function<quint64(const QString&)>& freeBytesHook()
{
    static std::function<quint64(const QString&)> hook;
    return hook;
}

} // namespace

quint64 QXZipArchive::freeBytesAt(const QString& folder)
{
    if (freeBytesHook())
        return freeBytesHook()(folder);
    struct statvfs st {};
    // A failed query reports 0 bytes, which leaves extract a budget of 0, so it refuses an archive
    // as soon as any data comes out.
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return 0;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return quint64(st.f_bavail) * quint64(st.f_frsize);
}

void QXZipArchive::setFreeBytesHookForTesting(std::function<quint64(const QString&)> hook)
{
    freeBytesHook() = std::move(hook);
}

bool QXZipArchive::movePath(const QString& from, const QString& to)
{
    if (moveHook())
        return moveHook()(from, to);
    // The rename fails when something already exists at `to`, which is why moveMerging clears the
    // spot first.
    return QDir().rename(from, to);
}

void QXZipArchive::setMoveHookForTesting(std::function<bool(const QString&, const QString&)> hook)
{
    moveHook() = std::move(hook);
}

bool QXZipArchive::isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    // The second test catches drive prefixes such as "C:", and with them any name whose second
    // character is a colon.
    if (name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name[1] == QLatin1Char(':')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool QXZipArchive::createFromFolder(const QString& folder, const QString& zipPath, QXError* error)
{
    const QDir root(folder);
    if (!root.exists()) {
        QXError::assign(error, zipError(CannotOpen, QStringLiteral("No folder at %1").arg(folder)));
        return false;
    }
    // An existing file at zipPath is overwritten, and any failure from here on ends with it
    // removed.
    zipFile zip = zipOpen64(QFile::encodeName(zipPath).constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        QXError::assign(error, zipError(CannotWrite, QStringLiteral("Cannot create %1").arg(zipPath)));
        return false;
    }
    bool ok = true;
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    // Only regular files become entries: links are skipped and empty folders leave no trace in the
    // archive.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        const QByteArray name = root.relativeFilePath(path).toUtf8();
        zip_fileinfo zi {};
        const QDateTime modified = info.lastModified();
        zi.tmz_date.tm_sec = uInt(modified.time().second());
        zi.tmz_date.tm_min = uInt(modified.time().minute());
        zi.tmz_date.tm_hour = uInt(modified.time().hour());
        zi.tmz_date.tm_mday = uInt(modified.date().day());
        // The zip structure counts months from 0, so March is stored as 2.
        zi.tmz_date.tm_mon = uInt(modified.date().month() - 1);
        zi.tmz_date.tm_year = uInt(modified.date().year());
        struct stat st {};
        const mode_t mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : (S_IFREG | 0644);
        // The Unix mode belongs in the upper 16 bits: a regular file with 0755 is 0x81ED and is
        // stored as 0x81ED0000. The mask drops the setuid, setgid and sticky bits.
        zi.external_fa = uLong(mode & (S_IFMT | 0777)) << 16;
        QFile in(path);
        // Version made by "Unix" (3) so readers honour the mode bits in the external attributes.
        if (!in.open(QIODevice::ReadOnly)
            || zipOpenNewFileInZip4_64(zip, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, (3 << 8) | 20, 0, 1)
                != ZIP_OK) {
            ok = false;
            break;
        }
        while (ok) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            ok = zipWriteInFileInZip(zip, buffer.constData(), unsigned(n)) == ZIP_OK;
        }
        // The close call stands left of && so that it runs even after a failed write; the same
        // holds for zipClose below, which also releases the handle.
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) {
        QFile::remove(zipPath);
        QXError::assign(error, zipError(CannotWrite, QStringLiteral("Cannot write %1").arg(zipPath)));
    }
    return ok;
}

bool QXZipArchive::extract(const QString& zipPath, const QString& destination, QXError* error, const Limits& limits)
{
    if (!QFileInfo(destination).isDir()) {
        QXError::assign(error, zipError(CannotWrite, QStringLiteral("No folder at %1").arg(destination)));
        return false;
    }
    unzFile unz = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!unz) {
        QXError::assign(error, zipError(CannotOpen, QStringLiteral("%1 is not a readable zip archive").arg(zipPath)));
        return false;
    }
    // The staging folder is ours alone while the archive's entries are checked and written.
    const QString staging = freshSiblingName(destination, QStringLiteral("unzip"));
    // mkdir fails if the name already exists and sets owner-only access from the start, neither of
    // which mkpath would ensure.
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0) {
        unzClose(unz);
        QXError::assign(error, zipError(CannotWrite, QStringLiteral("Cannot write beside %1").arg(destination)));
        return false;
    }

    QXError failure;
    quint64 entries = 0, total = 0;
    const quint64 free = freeBytesAt(destination);
    // The comparison keeps the unsigned subtraction from wrapping when little is free. Were the
    // reserve 100 MB, 300 MB free would leave 200 MB, capped by maxTotalBytes. Free space is read
    // once, before staging takes any of it, because total counts what is written.
    const quint64 budget = std::min(limits.maxTotalBytes, free > kKeepFreeBytes ? free - kKeepFreeBytes : 0);
    // The ratio is held against the archive's real size too: an entry header may claim any
    // packed size it likes.
    const quint64 archiveBytes = quint64(std::max<qint64>(QFileInfo(zipPath).size(), 1));
    // Output up to ratioFreeBytes is exempt. Beyond that the division is whole-number: with a
    // limit of 100 and 10 packed bytes, 999 bytes give 99 and pass, while 1000 are refused.
    const auto beyondRatio = [&](quint64 unpacked, quint64 packed) {
        return unpacked > limits.ratioFreeBytes && unpacked / std::max<quint64>(packed, 1) >= limits.maxExpansionRatio;
    };
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    int rc = unzGoToFirstFile(unz);
    for (; rc == UNZ_OK && !failure; rc = unzGoToNextFile(unz)) {
        if (++entries > limits.maxEntries) {
            failure = zipError(TooLarge, QStringLiteral("%1 holds too many entries").arg(zipPath));
            break;
        }
        unz_file_info64 fi {};
        char rawName[4096];
        if (unzGetCurrentFileInfo64(unz, &fi, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK) {
            failure = zipError(Corrupt, QStringLiteral("%1 is damaged").arg(zipPath));
            break;
        }
        // Passing the length keeps a NUL inside the name visible to isSafeEntryName, and the cap
        // keeps the read within rawName.
        const QString name = QString::fromUtf8(rawName, int(qMin<uLong>(fi.size_filename, sizeof rawName - 1)));
        if (!isSafeEntryName(name)) {
            failure = zipError(UnsafeEntry, QStringLiteral("%1 holds an unsafe entry name: %2").arg(zipPath, name));
            break;
        }
        // The high byte of the version names the system that made the entry; 3 is Unix, as
        // createFromFolder writes it. For other makers the upper attribute bits are not taken as a
        // mode.
        const bool unixMade = (fi.version >> 8) == 3;
        const mode_t mode = unixMade ? mode_t(fi.external_fa >> 16) : 0;
        // A link in staging could lead a later entry's path out of the folder, so links are
        // refused altogether.
        if (unixMade && S_ISLNK(mode)) {
            failure = zipError(UnsafeEntry, QStringLiteral("%1 holds a link: %2").arg(zipPath, name));
            break;
        }
        const QString target = staging + "/" + name;
        // A trailing slash marks a folder. If creating it fails, `continue` still leads to the
        // loop condition, which stops on the failure.
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(target))
                failure = zipError(CannotWrite, QStringLiteral("Cannot create %1").arg(target));
            continue;
        }
        // Parent folders are made here because an archive need not list them; createFromFolder
        // writes entries for files only.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || unzOpenCurrentFile(unz) != UNZ_OK) {
            failure = zipError(Corrupt, QStringLiteral("Cannot unpack %1 from %2").arg(name, zipPath));
            break;
        }
        // Truncating means that of two file entries with the same name the later one wins. A
        // failed open does not break out, so the entry opened above is still closed below.
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failure = zipError(CannotWrite, QStringLiteral("Cannot create %1").arg(target));
        }
        quint64 entryBytes = 0;
        while (!failure) {
            const int n = unzReadCurrentFile(unz, buffer.data(), buffer.size());
            if (n < 0) {
                failure = zipError(Corrupt, QStringLiteral("%1 is damaged at %2").arg(zipPath, name));
                break;
            }
            if (n == 0)
                break;
            // Count what actually comes out, not what the header claims.
            total += quint64(n);
            entryBytes += quint64(n);
            // Both totals are checked before the write, so staging never receives more than the
            // budget. The fixed limit comes first, so the disk-space message appears only when
            // free space is the tighter bound.
            if (total > limits.maxTotalBytes) {
                failure = zipError(TooLarge, QStringLiteral("%1 unpacks to more than allowed").arg(zipPath));
                break;
            }
            if (total > budget) {
                failure = zipError(TooLarge, QStringLiteral("There is not enough free disk space to unpack %1: "
                                                             "it needs more than %2 MB")
                                                 .arg(zipPath)
                                                 .arg(budget >> 20));
                break;
            }
            if (beyondRatio(entryBytes, fi.compressed_size) || beyondRatio(total, archiveBytes)) {
                failure = zipError(TooLarge, QStringLiteral("%1 unpacks %2 to more than %3 times its size")
                                                 .arg(zipPath, name)
                                                 .arg(limits.maxExpansionRatio));
                break;
            }
            if (out.write(buffer.constData(), n) != n)
                failure = zipError(CannotWrite, QStringLiteral("Cannot write %1").arg(target));
        }
        // The checksum result comes with the close, once the entry has been read to its end. The
        // call runs after a failure too, and the first failure is the one kept.
        if (unzCloseCurrentFile(unz) == UNZ_CRCERROR && !failure)
            failure = zipError(Corrupt, QStringLiteral("%1 fails its checksum at %2").arg(zipPath, name));
        out.close();
        // With private modes only the owner's execute bit counts: 0755 becomes 0700 and 0644
        // becomes 0600. Otherwise the archive's bits are kept and the owner can always read and
        // write, so 0444 becomes 0644.
        if (!failure && limits.privateModes)
            ::chmod(QFile::encodeName(target).constData(), unixMade && (mode & S_IXUSR) ? 0700 : 0600);
        else if (!failure && unixMade && (mode & 0777))
            ::chmod(QFile::encodeName(target).constData(), (mode & 0777) | S_IRUSR | S_IWUSR);
    }
    // Only the end of the list ends a good archive: minizip stops early, with an error, on a
    // damaged central directory, and what was read so far must not pass for the whole.
    if (!failure && rc != UNZ_END_OF_LIST_OF_FILE)
        failure = zipError(Corrupt, QStringLiteral("%1 is damaged after entry %2").arg(zipPath).arg(entries));
    unzClose(unz);

    // mkpath created these folders with default permissions, so they are narrowed once all of them
    // exist.
    if (!failure && limits.privateModes) {
        QDirIterator folders(staging, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext())
            ::chmod(QFile::encodeName(folders.next()).constData(), 0700);
    }
    if (!failure) {
        const QString backup = freshSiblingName(destination, QStringLiteral("replaced"));
        std::vector<MoveStep> journal;
        // If the backup folder cannot be made, nothing is moved and the failure is reported below.
        bool moved = QDir().mkpath(backup);
        const QDir dir(staging);
        for (const QString& item : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!moved)
                break;
            moved = moveMerging(staging + "/" + item, destination + "/" + item, backup, journal);
        }
        if (!moved) {
            // The rollback takes the old items out of the backup, so it has to come before the
            // backup is deleted. After success that deletion discards for good what the archive
            // replaced.
            undoMoves(journal);
            failure = zipError(CannotWrite, QStringLiteral("Cannot move the contents of %1 into %2").arg(zipPath, destination));
        }
        QDir(backup).removeRecursively();
    }
    // This runs on both outcomes. Even after success staging may hold folders, because a merge
    // moves their contents and not the folders themselves.
    QDir(staging).removeRecursively();
    if (failure) {
        QXError::assign(error, failure);
        return false;
    }
    return true;
}
