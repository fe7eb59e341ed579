#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QXZevDocumentController;

// The process entry of the standalone application: names the app-group
// container first, answers the headless preset export, starts the engine and
// runs the application.
class QXStandaloneEntry {
public:
    static inline const QString kPhotoExtensionSuffix = QStringLiteral(".photoextension");
    static inline const QString kBundleIdentifierKey = QStringLiteral("CFBundleIdentifier");
    static inline const QString kEngineResourcesFolderName = QStringLiteral("RAVXResources");

    // "<prefix>.<bundle identifier>" with every ".photoextension" taken out, so the
    // application and its extension arrive at one container.
    static QString containerIdentifier(const QString& servicePrefix, const QString& bundleIdentifier);
    // The identifier from the service prefix and the application's own bundle identifier.
    static QString applicationContainerIdentifier();

    // Writes the preset-groups information to `path`. Refuses a folder or a link (the path
    // comes from the command line) and writes through a temporary file. 0 when written.
    static int exportPresets(const QString& path);

    // The engine's resource folder: RAVXResources beside the executable.
    static QString engineResourcePath();

    // The process's first steps: the resources beside the executable and the container.
    static void configureProcess();
    // The image engine and the application's services, once the process is configured.
    static void startEngine();
    // What the run does once the application object exists and before its event loop: the
    // document controller's launch steps and the documents the program was started with (the
    // start screen when none). The controller lives as long as the run.
    static std::unique_ptr<QXZevDocumentController> launch(const QStringList& imagePaths);

    // The whole run; returns the exit status.
    static int main(int argc, char** argv);
};
