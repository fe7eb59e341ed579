/*
 * Hands an image to a separate application and waits for the edited result. The image goes into an
 * exchange folder as a TIFF with a byte copy beside it, the application is started on the TIFF,
 * and a nested event loop runs until that process ends. Equal bytes in the two files then mean no
 * change; otherwise the TIFF is decoded into a new image. The launch, the end of the process and
 * the wait are tied together by the loop pointer and the process identifier kept on the
 * controller.
 */
#include "HostPlugins/Zevrane2018Plugin/QXFilterController_C9F8514DB9C8409392C436AC14EF023A.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUUID.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/io/TiffCodec.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorSpace>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <span>

#ifndef ZEVRANE_INSTALL_PREFIX
#define ZEVRANE_INSTALL_PREFIX "/usr/local"
#endif

using Controller = QXFilterController_C9F8514DB9C8409392C436AC14EF023A;
using PM = QXSPluginModeManager;

namespace {

// The status window: only the end of the launched process closes it.
class StatusWindow : public QDialog {
public:
    using QDialog::QDialog;
    // Escape ends up in reject, so the empty body keeps the window open during the wait.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// A host may run with a core application object alone, and creating a widget then would abort the
// process.
bool hasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The flag tells an empty file from one that cannot be opened, since both give empty bytes.
QByteArray readAll(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

void removeLogged(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        QXLOG(QStringLiteral("![defaultFileManager removeItemAtPath:%1 error:%2]").arg(path, QStringLiteral("remove failed")));
}

QString hostProcessName()
{
    // The plug-in runs inside the host's process, so this link leads to the host's executable:
    // /opt/app/bin/host gives "host".
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return executable.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(executable).fileName();
}

} // namespace

std::unique_ptr<Controller> Controller::controller()
{
    auto made = std::unique_ptr<Controller>(new Controller());
    made->windowDidLoad();
    return made;
}

Controller::QXFilterController_C9F8514DB9C8409392C436AC14EF023A() = default;

Controller::~QXFilterController_C9F8514DB9C8409392C436AC14EF023A()
{
    // The window is created without a parent, so nothing else deletes it; the label, bar and
    // layout go with it.
    delete m_window;
}

void Controller::windowDidLoad()
{
    if (!hasWidgets())
        return; // a host without a window system: the wait has no window
    m_window = new StatusWindow();
    m_window->setWindowTitle(appName());
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setObjectName(QStringLiteral("QXFilterController"));
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    m_infoField = new QLabel(m_window);
    m_infoField->setProperty("tag", 1);
    m_infoField->setMinimumWidth(320);
    layout->addWidget(m_infoField);
    // The application works for as long as the user likes: a busy bar, no percentage.
    auto* busy = new QProgressBar(m_window);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(busy);
}

// The match is case-sensitive, and a name without that word, an empty one included, gets the
// second owner argument.
QString Controller::pluginOwnerArgForProcessName(const QString& processName)
{
    return processName.contains(QStringLiteral("Elements")) ? PM::ElementsOwnerArgument : PM::PhotoshopOwnerArgument;
}

QString Controller::pluginOwnerArg() const
{
    return pluginOwnerArgForProcessName(hostProcessName());
}

QStringList Controller::launchArguments(const QString& imagePath, const QString& presetPath,
    const std::optional<QString>& originalImageName, bool shouldDisplayDialog, const QString& ownerArgument)
{
    // The image path comes first and the plug-in mode argument last. The original name is passed
    // whenever the optional holds a value, even an empty string; the automatic argument appears
    // when no dialog is wanted.
    QStringList arguments {imagePath, PM::PresetPathArgument, presetPath};
    if (originalImageName)
        arguments << PM::OriginalImageNameArgument << *originalImageName;
    if (!shouldDisplayDialog)
        arguments << PM::ProcessAutomaticallyArgument;
    arguments << ownerArgument << PM::PluginModeArgument;
    return arguments;
}

QString Controller::exchangeFolder()
{
    return qxfile::privateFolder(ExchangeFolderName);
}

// Makes up a new name without creating the preset file. The result is empty when there is no
// folder or no identifier, so callers must check it.
QString Controller::GetTempPresetPath()
{
    const QString folder = exchangeFolder();
    const QString uuid = qxNewUUIDString();
    if (folder.isEmpty() || uuid.isEmpty())
        return {};
    return QDir(folder).filePath(uuid + QStringLiteral(".qtp"));
}

QString Controller::applicationPath()
{
    // A path from the environment replaces the installed one completely: if it fails the checks
    // below, the result is empty and the installed path is not tried.
    QString path = qEnvironmentVariable(ApplicationEnvironmentKey);
    if (path.isEmpty())
        path = QDir(QStringLiteral(ZEVRANE_INSTALL_PREFIX)).filePath(QStringLiteral("bin/") + ApplicationFileName);
    const QFileInfo executable(path);
    if (!executable.isFile() || !executable.isExecutable())
        return {};
    // Our own program says so in the identity file shipped beside it.
    bool ok = false;
    // The identity file is looked for in the executable's own folder, and its text must equal the
    // bundle identifier once surrounding white space is trimmed.
    const QByteArray identity = readAll(executable.dir().filePath(IdentityFileName), &ok);
    if (!ok || QString::fromUtf8(identity).trimmed() != BundleIdentifier) {
        QXLOG(QStringLiteral("%1 is not %2").arg(path, appName()));
        return {};
    }
    return executable.absoluteFilePath();
}

QString Controller::newExchangePath(const QString& suffix) const
{
    const QString folder = exchangeFolder();
    if (folder.isEmpty())
        return {};
    // Built from the controller's address and the processor time used so far. Two calls in the
    // same clock tick give the same name, so the caller's two files also differ in their suffix. A
    // name already taken makes the open below fail, and the result is an empty path.
    const QString name = QString::asprintf("QuorBeckPlugin-%p-%li", static_cast<const void*>(this), long(clock()));
    const QString path = QDir(folder).filePath(name + suffix);
    // Claimed exclusively, so no earlier file or link is ever written through.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        QXLOG(QStringLiteral("Cannot create %1").arg(path));
        return {};
    }
    ::close(fd);
    // An empty file now exists under this name, and the caller has to remove it.
    return path;
}

bool Controller::saveImage(const QImage& image, const QString& path, const QVariantMap& properties)
{
    QXError error;
    if (!QXImageDestination::writeToFile(image, path, QXImageDestination::TypeTIFF, properties, {}, &error)) {
        QXLOG(QStringLiteral("!writeToFile(%1): %2").arg(path, error.localizedDescription()));
        return false;
    }
    return true;
}

void Controller::exiv2ExifData(Exiv2::ExifData& exifData, const QStringList& eraseKeys)
{
    for (const QString& key : eraseKeys) {
        const auto found = exifData.findKey(Exiv2::ExifKey(key.toStdString()));
        // Erasing the end iterator is not allowed, so a key that is absent is passed over.
        if (found != exifData.end())
            exifData.erase(found);
    }
}

bool Controller::addExifFromData(const QByteArray& exifData, const QString& path)
{
    // Exiv2 reports failures by throwing. They stop here as a logged false, and the caller carries
    // on with the exchange either way.
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get())
            return false;
        image->readMetadata();
        // The block may carry the "Exif\0\0" marker of a JPEG segment before its TIFF header.
        QByteArray block = exifData;
        if (block.startsWith(QByteArray("Exif\0\0", 6)))
            block.remove(0, 6);
        Exiv2::ExifData decoded;
        const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(
            decoded, reinterpret_cast<const Exiv2::byte*>(block.constData()), uint32_t(block.size()));
        if (order == Exiv2::invalidByteOrder || decoded.empty()) {
            QXLOG(QStringLiteral("The host's EXIF block cannot be read; the image goes without it"));
            return false;
        }
        // Done on the decoded block before it is attached, so the host's thumbnail and the entries
        // named below do not reach the TIFF.
        Exiv2::ExifThumb(decoded).erase();
        exiv2ExifData(decoded,
            {QStringLiteral("Exif.Image.Orientation"), QStringLiteral("Exif.Image.0x0118"),
                QStringLiteral("Exif.Image.0x0119")});
        image->setExifData(decoded);
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        QXLOG(QStringLiteral("EXIF merge into %1 failed: %2").arg(path, QString::fromLocal8Bit(e.what())));
        return false;
    }
}

// Decodes to floating point values and packs them into an 8 or 16 bit image without transparency.
// A null image means that decoding, conversion or allocation failed.
QImage Controller::readReturnedImage(const QByteArray& bytes)
{
    ravx::DecodedImage decoded
        = ravx::decodeTiff(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), {});
    if (decoded.isEmpty())
        return {};
    // Stays unset after the sRGB conversion, and for a missing or unusable profile; the image then
    // leaves here without a colour space.
    QColorSpace space;
    if (decoded.inWorkingSpace) {
        // The reader took a plain 8-bit file into working values: back to the file's own.
        if (!ravx::convertToColorProfile(decoded.pixels, ravx::ColorProfileSRGB))
            return {};
    } else if (!decoded.iccProfile.empty()) {
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(decoded.iccProfile.data()), qsizetype(decoded.iccProfile.size())));
        if (!space.isValid())
            QXLOG(QStringLiteral("The returned image's profile is not usable; taken as the device's RGB"));
    }
    const int w = decoded.pixels.width(), h = decoded.pixels.height();
    // Anything deeper than 8 bits per sample is returned as 16 bits.
    const bool sixteen = decoded.bitsPerSample > 8;
    QImage image(w, h, sixteen ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const float* values = decoded.pixels.floats();
    for (int y = 0; y < h; ++y) {
        // Rows are packed, three values to a pixel. Widening y first keeps the product out of int
        // range, which a very large image would exceed.
        const float* row = values + size_t(y) * w * 3;
        if (sixteen) {
            auto* line = reinterpret_cast<uint16_t*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Full scale is 65535, so 0.5 becomes 32768. This format has four channels to a
                // pixel, hence the step of four and the filled last one.
                for (int k = 0; k < 3; ++k)
                    line[x * 4 + k] = uint16_t(std::lround(std::clamp(row[x * 3 + k], 0.0f, 1.0f) * 65535.0f));
                line[x * 4 + 3] = 65535;
            }
        } else {
            // Fetched for each row because QImage pads lines to four bytes: five pixels take 15
            // bytes but the next line starts at 16.
            uchar* line = image.scanLine(y);
            // The clamp comes before the cast: without it 1.2 would become 306 and wrap to 50 in a
            // byte.
            for (int x = 0; x < w * 3; ++x)
                line[x] = uchar(std::lround(std::clamp(row[x], 0.0f, 1.0f) * 255.0f));
        }
    }
    image.setColorSpace(space);
    return image;
}

void Controller::applicationDidTerminate(qint64 processId)
{
    // Zero stands for a process whose identifier was not stored yet. The comparison keeps the end
    // of some other process from ending the current wait.
    if (processId == 0 || processId != m_processID)
        return;
    endWait();
}

void Controller::endWait()
{
    // Null outside a wait, so a late or second call does nothing.
    if (m_loop)
        m_loop->quit();
}

void Controller::launch(const QStringList& arguments, const QString& program)
{
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, this, [this, process] {
        // Taken from the property because processId() returns 0 once the process has ended.
        applicationDidTerminate(process->property("pid").toLongLong());
    });
    QObject::connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Other errors do not end the wait here; a crash also raises finished, which does.
        if (error == QProcess::FailedToStart) {
            QXLOG(QStringLiteral("Cannot start %1").arg(process->program()));
            endWait();
        }
    });
    process->start();
    if (!process->waitForStarted()) {
        endWait();
        return;
    }
    m_processID = process->processId();
    // A finished signal that came before this line read an unset property as 0 and was ignored;
    // the check below catches that case.
    process->setProperty("pid", m_processID);
    // It may have ended already, before its identifier was kept: the wait ends now.
    if (process->state() == QProcess::NotRunning || process->waitForFinished(0))
        endWait();
}

QImage Controller::newFilteredImageFromImage(const QImage& image, const QVariantMap& imageProperties,
    const QString& presetPath, bool shouldDisplayDialog, const std::optional<QString>& originalImageName,
    const QByteArray& exifData, Outcome* outcome)
{
    Outcome ignored;
    Outcome& result = outcome ? *outcome : ignored;
    // Set first, so each early return below reports that the application was not run.
    result = Outcome::NotRun;
    const QString imagePath = newExchangePath(QStringLiteral(".tiff"));
    const QString originalPath = newExchangePath(QStringLiteral("-original.tiff"));
    // An empty path means that its file could not be created, so there is nothing to remove for
    // it.
    const auto removeBoth = [&] {
        if (!originalPath.isEmpty())
            removeLogged(originalPath);
        if (!imagePath.isEmpty())
            removeLogged(imagePath);
    };
    if (imagePath.isEmpty() || originalPath.isEmpty() || !saveImage(image, imagePath, imageProperties)) {
        removeBoth();
        return {};
    }
    // Merged before the copy is made, so both files start out byte for byte equal. A merge after
    // the copy would make an untouched image look changed.
    if (!exifData.isEmpty())
        addExifFromData(exifData, imagePath);
    QFile::remove(originalPath); // the claimed name: the copy goes in its place
    if (!QFile::copy(imagePath, originalPath)) {
        QXLOG(QStringLiteral("![defaultFileManager copyItemAtPath:%1 toPath:%2 error:&%3]")
                  .arg(imagePath, originalPath, QStringLiteral("copy failed")));
        removeBoth();
        return {};
    }

    const QString program = applicationPath();
    if (program.isEmpty()) {
        const QString text = NotFoundText.arg(appName());
        QXLOG(text);
        if (hasWidgets()) {
            QMessageBox alert(QMessageBox::Warning, NotFoundTitle, NotFoundTitle, QMessageBox::Ok);
            alert.setInformativeText(text);
            alert.exec();
        }
        removeBoth();
        return {};
    }

    QEventLoop loop;
    m_loop = &loop;
    const QStringList arguments = launchArguments(
        imagePath, presetPath, originalImageName, shouldDisplayDialog, pluginOwnerArg());
    // The launch has to happen inside the running loop. A process that fails at once calls quit,
    // and a quit sent before exec() has no effect, so the wait would not end.
    QTimer::singleShot(LaunchDelayMs, this, [this, arguments, program] { launch(arguments, program); });
    if (m_window) {
        m_infoField->setText(shouldDisplayDialog ? StartedText : StartedAutomaticText);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    loop.exec();
    // The loop is a local object; clearing the pointer keeps a later endWait from reaching it
    // after this call.
    m_loop = nullptr;
    if (m_window)
        m_window->hide();

    bool readChanged = false, readOriginal = false;
    const QByteArray changed = readAll(imagePath, &readChanged);
    const QByteArray original = readAll(originalPath, &readOriginal);
    QImage filtered;
    // The comparison is of whole files, so a save that altered metadata alone still counts as
    // changed. If either file is gone or unreadable, the outcome is the same as for no edit.
    if (!readChanged || !readOriginal || changed == original) {
        result = Outcome::NoChange;
    } else {
        filtered = readReturnedImage(changed);
        result = filtered.isNull() ? Outcome::Unreadable : Outcome::Filtered;
        if (filtered.isNull())
            QXLOG(QStringLiteral("The image %1 returned cannot be read").arg(appName()));
    }
    // Both files have been read into memory by now, so nothing depends on them any more.
    removeBoth();
    return filtered;
}

QImage CreateFilteredImage(const QImage& image, const QVariantMap& imageProperties, const QString& presetPath,
    bool shouldDisplayDialog, const std::optional<QString>& originalImageName, const QByteArray& exifData,
    Controller::Outcome* outcome)
{
    // The temporary controller lives to the end of this statement, which spans the whole wait, and
    // then takes its window and process object with it.
    return Controller::controller()->newFilteredImageFromImage(
        image, imageProperties, presetPath, shouldDisplayDialog, originalImageName, exifData, outcome);
}
