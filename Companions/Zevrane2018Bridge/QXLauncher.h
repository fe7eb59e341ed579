#pragma once

#include <QString>
#include <QStringList>

// Starts the editor: through the desktop as a new process of its own (the host waits on
// it when asked), or on the silent road as a child that shares the launcher's streams.
// Every launch starts a new editor process; there is no hand-off to a running one.
class QXLauncher {
public:
    static inline const QString ApplicationName = QStringLiteral("Zevrane 2018");
    static inline const QString ExecutableName = QStringLiteral("Zevrane2018");
    // Beside the editor's executable: one line holding the bundle identifier.
    static inline const QString IdentityFileName = QStringLiteral("Zevrane2018.identity");
    // A configured editor executable, in place of the one beside the launcher.
    static inline const char* ApplicationEnvironmentKey = "ZEVRANE2018_APPLICATION";
    static inline const QString LaunchErrorFormat = QStringLiteral("Error: Could not launch application: %1");

    static QString targetedAppId() { return QStringLiteral("com.quorbeck.zevrane2018"); }
    // Where the editor is installed: the configured executable, else the one beside the
    // launcher (both are installed in one folder); empty when neither is there.
    static QString targetedAppURL();
    // The editor's executable of an installation (its folder or the executable itself);
    // empty unless it is an executable file.
    static QString executableAtURL(const QString& url);
    // The identity an installation states; empty when it states none.
    static QString bundleIdentifierAtURL(const QString& url);
    // An installation whose identity is ours, letter case aside.
    static bool isTargetedApplication(const QString& url);

    // Starts one editor. Waits for it to end when asked; false when it could not start.
    bool launchApplicationAtURL(const QString& url, const QStringList& arguments, bool waitUntilFinish, bool silent);
};
