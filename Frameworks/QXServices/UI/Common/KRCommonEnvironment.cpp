/*
 * Supplies the default answers about document types, plug-in mode and image checks, and holds the
 * one environment that current() returns. An application replaces it through install(); callers
 * reach it through current() each time.
 */
#include "Frameworks/QXServices/UI/Common/KRCommonEnvironment.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/UI/QXAlert.h"

#include <QFileInfo>
#include <QImageReader>

bool KRCommonEnvironment::isPluginRunning() const
{
    return QXSPluginModeManager::sharedManager().isPluginMode();
}

QStringList KRCommonEnvironment::allowedExtensionsForDocumentType(const QString& typeName) const
{
    // The default ignores the type and lists the formats Qt can read for any name.
    Q_UNUSED(typeName);
    QStringList extensions;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        extensions << QString::fromLatin1(format);
    return extensions;
}

bool KRCommonEnvironment::validateURLs(const QList<QUrl>& urls, QWidget* window)
{
    // Every file must open as an image, and all must agree in format and pixel size.
    QByteArray firstFormat;
    QSize firstSize;
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        QImageReader reader(path);
        // Formats that cannot report a size without decoding give an invalid one and count as
        // unreadable below.
        const QSize size = reader.size();
        if (path.isEmpty() || !QFileInfo(path).isReadable() || !reader.canRead() || !size.isValid()) {
            const QString name = QFileInfo(path.isEmpty() ? url.toString() : path).fileName();
            QXAlert::beginSheetModalForWindow(window,
                QXSLocalization::localizedStringForKey(kCouldNotOpenFormat).arg(name),
                QXSLocalization::localizedStringForKey(kMayBeDamagedFormat).arg(KRCommon::applicationName()),
                {});
            return false;
        }
        // The first file sets the reference for the rest: a 200x100 PNG after a 100x100 PNG fails
        // on size.
        if (firstFormat.isEmpty()) {
            firstFormat = reader.format();
            firstSize = size;
        } else if (reader.format() != firstFormat || size != firstSize) {
            QXAlert::beginSheetModalForWindow(
                window, QXSLocalization::localizedStringForKey(kImagesDifferText), QString(), {});
            return false;
        }
    }
    // An empty list is refused without an alert.
    return !urls.isEmpty();
}

namespace {
std::shared_ptr<KRCommonEnvironment>& installed()
{
    static std::shared_ptr<KRCommonEnvironment> environment = std::make_shared<KRCommonEnvironment>();
    return environment;
}
} // namespace

KRCommonEnvironment& KRCommonEnvironment::current()
{
    return *installed();
}

void KRCommonEnvironment::install(std::shared_ptr<KRCommonEnvironment> environment)
{
    // Null brings the defaults back, so current() always has an object to dereference. The
    // previous environment may be destroyed here, so do not keep a reference from current() across
    // this call.
    installed() = environment ? std::move(environment) : std::make_shared<KRCommonEnvironment>();
}
