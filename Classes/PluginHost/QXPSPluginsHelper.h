#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the Plug-ins menu knows about plug-ins: the maker's product rows and
// where their host plug-ins are, the filter plug-ins found in the configured
// folders, and the recent and user-opened lists kept in the user defaults.
// Main thread only.
class QXPSPluginsHelper {
public:
    static inline const QString PluginPathKey = QStringLiteral("QXPSPluginsHelperPluginPathKey");
    static inline const QString PluginNameKey = QStringLiteral("QXPSPluginsHelperPluginNameKey");
    static inline const QString RecentPluginsInfoKey = QStringLiteral("QXRecentPluginsInfoKey");
    static inline const QString OtherPluginsInfoKey = QStringLiteral("QXOtherPluginsInfoKey");
    // The folders scanned for filter plug-ins (a list of paths; empty by default).
    static inline const QString PluginsFoldersKey = QStringLiteral("QXPSPluginsFolders");
    static inline const QString PluginExtension = QStringLiteral("plugin");
    // Inside the container: one folder per product, each with a "Plug-Ins" folder.
    static inline const QString HostPluginsFolderName = QStringLiteral("Plug-Ins");
    static inline const QString ZevraneBundleId = QStringLiteral("com.quorbeck.zevrane2018");
    static constexpr int MaxRecentPlugins = 4;

    enum MenuItemTag : quint64 {
        FirstProductTag = 1301,
        LastProductTag = 1308,
        OpenPluginTag = 1309,
        RecentPluginsTag = 1310,
        OtherPluginsTag = 1311,
    };

    // Product rows.
    static std::optional<QString> appNameForUIWhenMenuItem(quint64 tag);
    static QString newTextureLayerNameForMenuItem(quint64 tag);
    static std::optional<QStringList> bundleIdsForMenuItem(quint64 tag);
    static bool canRunAppForMenuItem(quint64 tag);
    static std::optional<QString> bundleIdForPluginName(const QString& folderName);
    static bool canRunAppForPluginName(const QString& folderName);
    static std::optional<QString> pluginPathForMenuItem(quint64 tag);
    // The product's web page (the service framework's external properties under the row's link key).
    static std::optional<QString> webLinkForMenuItem(quint64 tag);
    static bool isQXPlugin(const QString& fileName);
    // An application "is installed" when its executable is in <prefix>/bin;
    // the prefix is the one this program runs from unless set.
    static void setInstallPrefix(const QString& prefix);
    static QString installPrefix();

    // Plug-in lists.
    static QVariantList recentPluginsInfo();
    static QVariantList otherPluginsInfo();
    static std::optional<QVariantMap> saveToRecentPluginAtPath(const QString& path);
    static void saveToRecentPluginInfo(const QVariantMap& info);
    static std::optional<QVariantMap> saveToOtherPluginAtPath(const QString& path);
    static std::optional<QVariantMap> removeFromRecentPluginAtPath(const QString& path);
    static void addToRecentPluginInfo(const std::optional<QVariantMap>& info);
    static void addToOtherPluginInfo(const QVariantMap& info);
    static std::optional<QVariantMap> pluginInfoAtPath(const QString& path);
    static bool isFilterPlugin(const QString& fileName);
    static QVariantList photoshopPluginsPaths();
    static void searchForPSPluginsAtPath(const QString& folder, QVariantList& result);
    static bool pluginPaths(const QVariantList& infos, const QString& fileName);
    // Running: the plug-in filters the TIFF at imagePath, which the result
    // replaces (atomically); false leaves the file as it was.
    static bool launchPlugin(const QString& pluginPath, const QString& imagePath,
        const std::optional<QString>& originalName, const QByteArray& exifData);
    static void removeTempPluginImgAtPath(const QString& path);
    // The TIFF's pixels as an 8-bit image; null when it cannot be read.
    static QImage readTiff(const QString& path);

    // Forgets the lists loaded by this process (the next use reads them again).
    static void resetLists();
};
