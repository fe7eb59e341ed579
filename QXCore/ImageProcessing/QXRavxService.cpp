/*
 * Gathers the folders, profile paths and product code the engine starts with, maps tint values,
 * and writes a compressed copy of a texture beside it. Start-up goes through the context builder,
 * which creates a folder on disk, so asking for the context alone has that effect too. A folder
 * that cannot be made is only logged, while a failed texture step ends the conversion without a
 * name.
 */
#include "QXCore/ImageProcessing/QXRavxService.h"

#include "Frameworks/QXServices/QXAssistant.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXUUID.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "ravx/color/TemperatureTintPicker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The generic location carries no organisation or application name, so the caller appends its own
// folders.
static QString applicationSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

ravx::ApplicationContext QXRavxService::applicationContextForName(const QString& applicationName)
{
    // The longer name is tested first because it contains the shorter one: "Zevrane2018" would
    // otherwise stop at the "Zevrane" test. The match is case-sensitive, and an unknown name gets
    // the 2018 code.
    if (applicationName.contains(QStringLiteral("Zevrane2018")))
        return ravx::ApplicationContextZevrane2018;
    if (applicationName.contains(QStringLiteral("Zevrane")))
        return ravx::ApplicationContextZevrane;
    return ravx::ApplicationContextZevrane2018;
}

ravx::SRavxContext QXRavxService::contextWithResourcePath(const std::optional<QString>& resourcePath)
{
    const QString support = applicationSupportDirectory();
    const QString relative = QStringLiteral("%1/%2/%3").arg(kSupportFolderName, QXAssistant::qxAppContainerFolderName(),
                                                            kLogsFolderName);
    QXError error;
    const QString logs = qxfile::findOrCreateDirectory(support + QLatin1Char('/') + relative, &error);
    if (logs.isEmpty())
        QXLOG(QStringLiteral("cannot create the engine's folder %1: %2").arg(relative, error.localizedDescription()));
    // Drops the last part of the text, the Logs folder, so the context has a support folder even
    // when creating the directory failed.
    const QString supportFolder = QFileInfo(support + QLatin1Char('/') + relative).path();
    const QString resources = resourcePath ? *resourcePath : QXBundle::appBundle().resourcePath();

    ravx::SRavxContext context;
    context.supportFolder = supportFolder.toStdString();
    context.resourcesFolder = resources.toStdString();
    // The constants begin with their own slash, so nothing is put between the parts. The user's
    // profiles hang off the shared data folder, not off supportFolder.
    context.cameraProfilesPaths.camerasProfilesList = (resources + kCamerasProfilesListName).toStdString();
    context.cameraProfilesPaths.userProfilesFolder = (support + kUserCameraProfilesFolder).toStdString();
    context.cameraProfilesPaths.bundledProfilesFolder = (resources + kBundledCameraProfilesFolder).toStdString();
    context.applicationContext = applicationContextForName(QXServiceUtils::applicationName());
    return context;
}

void QXRavxService::ravxInitWithResourcePath(const std::optional<QString>& resourcePath)
{
    ravx::ravxInit(contextWithResourcePath(resourcePath));
}

float QXRavxService::percentsTint(float tint, bool forward) { return grfx_map_tint_percents(forward, tint); }

std::optional<QString> QXRavxService::compressRavximagedataAtPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QXLOG(QStringLiteral("cannot read the texture %1").arg(path));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const auto image = QXRavxHelper::ravxImagePtrFromRavximagedata(bytes);
    if (!image) {
        QXLOG(QStringLiteral("the texture %1 is damaged").arg(path));
        return std::nullopt;
    }
    const QByteArray compressed = QXRavxHelper::compressedImageDataForImage(image);
    if (compressed.isEmpty()) {
        QXLOG(QStringLiteral("cannot compress the texture %1").arg(path));
        return std::nullopt;
    }
    // A new UUID keeps the result from replacing an existing file, and the source stays in place.
    // The caller gets the bare name and must join it to the folder of the path.
    const QString name = qxNewUUIDString() + QLatin1Char('.') + kCompressedImageDataExtension;
    const QString target = QFileInfo(path).absolutePath() + QLatin1Char('/') + name;
    QXError error;
    if (!qxfile::atomicWrite(target, compressed, &error)) {
        QXLOG(QStringLiteral("cannot write %1: %2").arg(target, error.localizedDescription()));
        return std::nullopt;
    }
    return name;
}
