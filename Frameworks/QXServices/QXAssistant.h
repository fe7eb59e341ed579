#pragma once

#include <QString>

// Where the application keeps its own files.
//
// The application container holds the undo histories ("History") and
// "settings.json". It is the app-group container unless configured otherwise,
// so histories live beside the other stored files and tests that point
// ZEVRANE_CONTAINER at a temporary folder cover both.
class QXAssistant {
public:
    // The folder name under which the application's support files are kept.
    static inline const QString DefaultContainerFolderName = QStringLiteral("Zevrane2018");

    // The configured folder, else the app-group container; created when missing.
    static QString qxAppContainerPath();
    // Empty goes back to the app-group container.
    static void setQxAppContainerPath(const QString& path);

    static QString qxAppContainerFolderName();
    // Empty goes back to the default name.
    static void setQxAppContainerFolderName(const QString& name);
};
