#pragma once

#include <QString>
#include <QStringList>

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

    // The whole run; returns the exit status.
    static int main(int argc, char** argv);
};
