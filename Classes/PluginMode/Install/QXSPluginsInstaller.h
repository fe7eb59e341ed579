#pragma once

#include "Platform/QXError.h"

#include <QString>

#include <array>
#include <functional>

// Puts the small programs through which hosts hand images to the editor into each host's
// plug-ins folder. Hosts do not exist on this desktop, so each host's folder is a setting
// (empty: the host is not there, and its plug-in counts as not installed): the host filter
// plug-in bundle for the Photoshop hosts, the launcher for Lightroom; Aperture has none.
// A plug-in is installed when the folder holds a copy equal, file by file, to what this
// build ships; an install builds the copy beside the target and renames it into place, so a
// failed one leaves the old copy whole. Main thread, except the work of the Async calls.
class QXSPluginsInstaller {
public:
    enum Host { Photoshop = 0, Lightroom = 1, Aperture = 2, Elements = 3 };
    static constexpr std::array<Host, 4> kHosts = { Photoshop, Lightroom, Aperture, Elements };

    static inline const QString PhotoshopFolderKey = QStringLiteral("QXPhotoshopPluginsFolder");
    static inline const QString LightroomFolderKey = QStringLiteral("QXLightroomPluginsFolder");
    static inline const QString ApertureFolderKey = QStringLiteral("QXAperturePluginsFolder");
    static inline const QString ElementsFolderKey = QStringLiteral("QXElementsPluginsFolder");
    // What is installed; by default beside the executable (HostPlugins/ next to bin/, the launcher in bin/).
    static inline const QString FilterPluginSourceKey = QStringLiteral("QXHostFilterPluginPath");
    static inline const QString LauncherSourceKey = QStringLiteral("QXLauncherPath");
    static inline const QString FilterPluginName = QStringLiteral("Zevrane2018Plugin.plugin");
    static inline const QString LauncherName = QStringLiteral("Zevrane2018Bridge");
    static inline const QString ErrorDomain = QStringLiteral("QXSPluginsInstallerErrorDomain");

    QXSPluginsInstaller(QString applicationName, QString pluginAppName, QString applicationUUID);

    const QString& applicationName() const { return m_applicationName; }
    const QString& pluginAppName() const { return m_pluginAppName; }
    const QString& applicationUUID() const { return m_applicationUUID; }

    static QString hostName(Host host);
    // The host's plug-ins folder (the setting), or empty.
    static QString targetFolder(Host host);
    // What this build installs into the host; empty when it has nothing for it.
    static QString sourcePath(Host host);

    // The last known status of each host (as the newest look at its folder found it).
    bool isPhotoshopPluginInstalled() const { return m_installed[Photoshop]; }
    bool isLightroomPluginInstalled() const { return m_installed[Lightroom]; }
    bool isAperturePluginInstalled() const { return m_installed[Aperture]; }
    bool isElementsPluginInstalled() const { return m_installed[Elements]; }
    bool isInstalled(Host host) const { return m_installed[host]; }

    // Where one host's plug-in comes from and goes to, read from the settings (main thread).
    struct Location {
        QString source;
        QString folder;
        QString hostName;
    };
    static Location locationOf(Host host);
    // Looks at the folder now (any thread): the copy there equals the source.
    static bool copyMatchesSource(const Location& location);
    // A copy is there but differs from what this build ships.
    static bool needsUpdate(const Location& location);
    // Copies the source into the host's folder; false with the reason when it cannot.
    static bool install(const Location& location, QXError* error = nullptr);

    // Updates every copy that is there but outdated, off the main thread; `done` on the main thread.
    void checkAndUpdatePluginsAsync(std::function<void()> done = {});
    // Looks at one host off the main thread; the status and `done` on the main thread.
    void validateInstallStatusAsync(Host host, std::function<void(bool installed)> done);
    void validatePhotoshopInstallStatusAsync(std::function<void(bool)> done) { validateInstallStatusAsync(Photoshop, std::move(done)); }
    void validateLightroomInstallStatusAsync(std::function<void(bool)> done) { validateInstallStatusAsync(Lightroom, std::move(done)); }
    void validateApertureInstallStatusAsync(std::function<void(bool)> done) { validateInstallStatusAsync(Aperture, std::move(done)); }
    void validateElementsInstallStatusAsync(std::function<void(bool)> done) { validateInstallStatusAsync(Elements, std::move(done)); }
    // Installs one host now (main thread) and records its status.
    bool installNow(Host host, QXError* error = nullptr);

private:
    // Every look at a folder is numbered as it begins (any thread); the newest look's status is kept.
    static quint64 nextLook();
    void record(Host host, quint64 look, bool installed);

    QString m_applicationName;
    QString m_pluginAppName;
    QString m_applicationUUID;
    std::array<bool, 4> m_installed = { false, false, false, false };
    std::array<quint64, 4> m_recordedLooks = { 0, 0, 0, 0 };
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
