/*
 * Runs a filter plug-in in a separate helper process and brings its image back. filterImage checks
 * the bundle, puts the image and the optional name and EXIF data into a temporary folder, starts
 * the helper with that folder and waits in a local event loop until it ends or the time is up.
 * Images cross in a small raw format that readImageFile and writeImageFile share. A failed step is
 * logged and gives no image, so the caller's own image stays untouched.
 */
#include "QXPSFilterLauncher.h"

#include "QXBigEndianReader.h"
#include "QXPSRSRCParser.h"
#include "QXPluginTrust.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An image file is this mark, width and height as four big-endian bytes each, then four bytes per
// pixel: 2 x 1 pixels take 8 + 8 + 8 = 24 bytes.
const QByteArray ImageMagic = QByteArrayLiteral("QXRGBX01");

QByteArray bigEndian(uint32_t v)
{
    QByteArray out(4, 0);
    // The highest byte goes first: 300 becomes 00 00 01 2C, which QXBigEndianReader turns back
    // into 300.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

QXPSFilterLauncher::RawImage rawImageOf(const QImage& image)
{
    const QImage rgbx = image.convertToFormat(QImage::Format_RGBX8888);
    QXPSFilterLauncher::RawImage raw {rgbx.width(), rgbx.height(), {}};
    const qsizetype row = qsizetype(rgbx.width()) * 4;
    raw.pixels.reserve(row * rgbx.height());
    // Copied row by row because the raw format has no padding between rows.
    for (int y = 0; y < rgbx.height(); ++y)
        raw.pixels.append(reinterpret_cast<const char*>(rgbx.constScanLine(y)), row);
    return raw;
}

// Relies on pixels holding exactly width * height * 4 bytes, which readImageFile has checked; a
// shorter array would be read past its end.
QImage imageOf(const QXPSFilterLauncher::RawImage& raw)
{
    QImage image(raw.width, raw.height, QImage::Format_RGBX8888);
    const qsizetype row = qsizetype(raw.width) * 4;
    for (int y = 0; y < raw.height; ++y) {
        uchar* line = image.scanLine(y);
        std::memcpy(line, raw.pixels.constData() + row * y, static_cast<size_t>(row));
        for (int x = 0; x < raw.width; ++x)
            line[4 * x + 3] = 0xFF; // the fourth byte is ignored: no alpha comes back
    }
    return image;
}

} // namespace

std::optional<QXPSFilterLauncher::RawImage> QXPSFilterLauncher::readImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QXBigEndianReader reader(bytes);
    const auto magic = reader.readBytes(ImageMagic.size());
    const auto width = reader.readUInt32();
    const auto height = reader.readUInt32();
    // Limiting each side to 1000000 keeps the byte count at 4 * 10^12 or less, which fits qint64,
    // and makes the casts to int32_t exact.
    if (!magic || *magic != ImageMagic || !width || !height || *width == 0 || *height == 0 || *width > 1000000
        || *height > 1000000)
        return std::nullopt;
    // The length comes from the file's header, and readBytes refuses more than is left before it
    // copies, so a false size costs no large allocation.
    const auto pixels = reader.readBytes(qint64(*width) * *height * 4);
    // Bytes left over mean that size and content disagree, so the file is refused as well.
    if (!pixels || reader.remaining() != 0)
        return std::nullopt;
    return RawImage {static_cast<int32_t>(*width), static_cast<int32_t>(*height), *pixels};
}

bool QXPSFilterLauncher::writeImageFile(const QString& path, const RawImage& image)
{
    // The same size rule as in reading, so no file is written that readImageFile would reject for
    // its length.
    if (image.width <= 0 || image.height <= 0 || qint64(image.width) * image.height * 4 != image.pixels.size())
        return false;
    return qxfile::atomicWrite(path, ImageMagic + bigEndian(image.width) + bigEndian(image.height) + image.pixels);
}

// Device, inode, size and modification time in nanoseconds: 5 s and 20 ns gives 5000000020.
// Replacing or rewriting the file normally changes at least one part. Confirmations are stored in
// this form, so changing it makes the user be asked again.
static QString identityOf(const struct stat& st)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

QString QXPSFilterLauncher::fileIdentity(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? identityOf(st) : QString();
}

// stat follows links, so the identity is that of the file a link leads to. Folders and missing
// files give an empty string.
QString QXPSFilterLauncher::fileIdentity(const QString& path)
{
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) ? identityOf(st) : QString();
}

QXPSFilterLauncher& QXPSFilterLauncher::sharedLauncher()
{
    static QXPSFilterLauncher launcher;
    return launcher;
}

QString QXPSFilterLauncher::runnerPath() const
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(RunnerName);
}

// Returns an empty string when the property list is unreadable, the name is missing or unusable,
// or no file stands at the resulting path.
QString QXPSFilterLauncher::executablePathForPluginPath(const QString& pluginPath)
{
    const auto info = QXPropertyList::readFile(QDir(pluginPath).filePath(QXPSRSRCParser::InfoPlistPath));
    const QString name = info ? info->toMap().value(ExecutableKey).toString() : QString();
    // A name from the bundle never leaves the bundle's executable folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
        return {};
    const QString path = QDir(pluginPath).filePath(ExecutableFolder + QLatin1Char('/') + name);
    return QFileInfo(path).isFile() ? path : QString();
}

// Blocks its caller until the helper is done, while the local event loop still handles timers and
// repainting.
std::optional<QImage> QXPSFilterLauncher::filterImage(const QImage& image, const QString& pluginPath,
    const std::optional<QString>& originalName, const QByteArray& exifData)
{
    if (image.isNull())
        return std::nullopt;
    QXPSRSRCParser parser;
    if (!parser.parsePluginAtPath(pluginPath) || !parser.isFilter() || !parser.entryPointMacIntel64()) {
        QXLOG(QStringLiteral("Error: unsupported package type."));
        return std::nullopt;
    }
    // The plug-in interface has one entry; any other exported name would run arbitrary code.
    if (*parser.entryPointMacIntel64() != qxplugintrust::kEntryPointName) {
        QXLOG(QStringLiteral("The plug-in at %1 names the entry point \"%2\", not \"%3\"")
                  .arg(pluginPath, *parser.entryPointMacIntel64(), qxplugintrust::kEntryPointName));
        return std::nullopt;
    }
    const QString found = executablePathForPluginPath(pluginPath);
    if (found.isEmpty()) {
        QXLOG(QStringLiteral("The plug-in at %1 has no usable executable").arg(pluginPath));
        return std::nullopt;
    }
    QString why;
    if (!qxplugintrust::isTrustedPath(found, true, &why)) {
        QXLOG(QStringLiteral("The plug-in at %1 is not run: %2").arg(pluginPath, why));
        return std::nullopt;
    }
    // The library checked, with every link resolved, is the one handed to the runner.
    const QString library = QFileInfo(found).canonicalFilePath();
    // Private (0700, made exclusively) and removed with everything in it on every road.
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("zevrane-plugin-XXXXXX")));
    // The image is needed, but name and EXIF data get a file only when there is something to pass.
    // The first failed write ends the chain.
    if (!work.isValid() || !writeImageFile(work.filePath(ImageFileName), rawImageOf(image))
        || (originalName && !qxfile::atomicWrite(work.filePath(NameFileName), originalName->toUtf8()))
        || (!exifData.isEmpty() && !qxfile::atomicWrite(work.filePath(ExifFileName), exifData))) {
        QXLOG(QStringLiteral("Cannot prepare the plug-in run's files"));
        return std::nullopt;
    }

    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool timedOut = false;
    // Connected before the start, so that neither an early end nor a failed start goes unnoticed.
    QObject::connect(&runner, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&runner, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        // A process that never started sends no finished signal, so the loop has to be ended here.
        // After a crash finished still comes.
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    // The timeout only kills the process; the finished signal that follows ends the loop.
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        runner.kill();
    });
    runner.start(runnerPath(), {library, qxplugintrust::kEntryPointName, work.path(), fileIdentity(library)});
    timeout.start(m_timeoutMs);
    // A start that fails at once sends its quit before the loop runs, where it has no effect.
    // Entering the loop then would wait for a signal that has already passed.
    if (runner.state() != QProcess::NotRunning || runner.error() != QProcess::FailedToStart)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timeout.stop();
    // If the loop ended early, the process gets up to five seconds to finish before its exit state
    // is read.
    if (runner.state() != QProcess::NotRunning)
        runner.waitForFinished(5000);

    if (timedOut || runner.exitStatus() != QProcess::NormalExit || runner.exitCode() != 0) {
        // The timeout is tested first because a killed helper also reports a crash exit.
        QXLOG(QStringLiteral("Can't filter image with plugin at path = %1 (%2)")
                  .arg(pluginPath,
                      timedOut ? QStringLiteral("no answer within %1 ms").arg(m_timeoutMs)
                      : runner.error() == QProcess::FailedToStart ? QStringLiteral("the helper did not start")
                      : runner.exitStatus() == QProcess::CrashExit ? QStringLiteral("the plug-in crashed")
                                                                   : QStringLiteral("exit code %1").arg(runner.exitCode())));
        return std::nullopt;
    }
    const auto result = readImageFile(work.filePath(ResultFileName));
    // The result must have the input's size, as the caller puts it back over the same picture.
    if (!result || result->width != image.width() || result->height != image.height()) {
        QXLOG(QStringLiteral("Can't filter image with plugin at path = %1 (unreadable result)").arg(pluginPath));
        return std::nullopt;
    }
    // The pixels are in memory by now, so the result outlives the folder, which is removed on
    // return.
    return imageOf(*result);
}
