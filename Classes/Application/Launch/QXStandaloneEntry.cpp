/*
 * Runs the program from main to the event loop. Resource and container paths are set first, since
 * later steps depend on them; then the arguments choose between a windowless export of the presets
 * information, which returns an exit code, and the normal start. The normal start brings up the
 * engine, the application object and the document controller in that order. Paths are worked out
 * from the executable itself because much of this happens before an application object exists.
 */
#include "Classes/Application/Launch/QXStandaloneEntry.h"

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/Launch/QXQuitSignals.h"
#include "Classes/Application/QXAppShellRegistration.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/QXRavxService.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

QString QXStandaloneEntry::containerIdentifier(const QString& servicePrefix, const QString& bundleIdentifier)
{
    QString identifier = QStringLiteral("%1.%2").arg(servicePrefix, bundleIdentifier);
    // Removes every occurrence of the suffix, so a bundle identifier with it and one without it
    // end in the same container: prefix "P" with "a.b" plus the suffix gives "P.a.b".
    identifier.remove(kPhotoExtensionSuffix);
    return identifier;
}

QString QXStandaloneEntry::applicationContainerIdentifier()
{
    const QString bundleIdentifier
        = QXPresetConstants::applicationInfoDictionary().value(kBundleIdentifierKey).toString();
    return containerIdentifier(QXServiceUtils::containerIdentifier(), bundleIdentifier);
}

int QXStandaloneEntry::exportPresets(const QString& path)
{
    // A path that does not exist yet passes both tests below, so a new file can be created. The
    // return value is the process exit code: 1 for a refusal or a failed write, 0 otherwise.
    const QFileInfo target(path);
    // The path comes from the command line: a link could lead the write anywhere, and
    // the launcher always names a plain file.
    if (target.isSymLink() || target.isDir()) {
        std::fprintf(stderr, "Zevrane2018: refusing to write the presets information to %s: not a plain file\n",
            qPrintable(path));
        return 1;
    }
    QXError error;
    if (!QXPresetService::storePresetsInfoToPath(path, &error)) {
        std::fprintf(stderr, "Zevrane2018: the presets information could not be written to %s: %s\n",
            qPrintable(path), qPrintable(error.localizedDescription()));
        return 1;
    }
    return 0;
}

namespace {

// The folder of the running executable, known before any application object exists.
QString executableFolder()
{
    // On Linux this is a link to the running binary; resolving it gives the real folder even when
    // the program was started through a symbolic link or from another directory.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.canonicalFilePath()).absolutePath();
}

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

QString QXStandaloneEntry::engineResourcePath()
{
    return QDir(executableFolder()).filePath(kEngineResourcesFolderName);
}

void QXStandaloneEntry::configureProcess()
{
    // Resources beside the executable, unless the environment names others.
    if (qEnvironmentVariableIsEmpty(QXBundle::ResourcesEnvironmentVariable))
        QXBundle::appBundle().setResourcePath(QDir(executableFolder()).filePath(QXBundle::ResourcesFolderName));
    // Has to come after the resource path is set, if the identifier's info dictionary is to be
    // looked up among the right resources.
    qxfile::configureWithContainerIdentifier(applicationContainerIdentifier());
}

void QXStandaloneEntry::startEngine()
{
    QXRavxService::ravxInitWithResourcePath(engineResourcePath());
    QXAppShellRegistration::registerApplicationServices();
}

std::unique_ptr<QXZevDocumentController> QXStandaloneEntry::launch(const QStringList& imagePaths)
{
    // The controller exists before the paths are opened, and both launch steps run ahead of any
    // document. Ownership passes to the caller, and destroying the controller ends its delayed
    // work.
    auto controller = std::make_unique<QXZevDocumentController>();
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    controller->openLaunchDocuments(imagePaths);
    return controller;
}

int QXStandaloneEntry::main(int argc, char** argv)
{
    configureProcess();

    // Parsed from a copy of argv before any application object is made, because the result decides
    // which kind is needed and Qt's constructor removes the options it recognises from argv.
    const QXSPluginModeManager launchArguments(argumentsOf(argc, argv));
    if (!launchArguments.exportPresetsPath().isEmpty()) {
        // Headless: an application object for names and paths, but no engine, window or event loop.
        QCoreApplication application(argc, argv);
        return exportPresets(launchArguments.exportPresetsPath());
    }

    // A quit request during the start-up takes the quit road once the application can.
    QXQuitSignals::catchEarly();
    startEngine();
    QApplication application(argc, argv);
    // Kept in a local for the whole event loop. Being declared after the application object, it is
    // destroyed before it, while Qt is still usable.
    const auto controller = launch(launchArguments.imagePaths());
    return application.exec();
}
