#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QMenu;
class QWidget;
class QXDocument;
class QXSuperMenu;

// The document's Plug-ins menu and its runs: rows for the maker's products, the
// recent plug-ins inline, and "Other" with "Open Plugin..." and every other known
// plug-in. A chosen row leaves a tool for the hand mode first (document action 4),
// renders the image, runs the plug-in in the helper process and adds the result as
// a new image layer above the active one, as one undo step. Main thread only.
class QXPluginsMenu {
public:
    static inline const QString PluginsTitle = QStringLiteral("Plugins");
    static inline const QString OpenPluginTitle = QStringLiteral("Open Plugin...");
    static inline const QString OtherTitle = QStringLiteral("Other");
    static inline const QString AddingLayerTitle = QStringLiteral("Adding New Image Layer...");
    static inline const QString NewImageLayerFormat = QStringLiteral("New Image Layer: %@");
    static inline const QString LayerSuffix = QStringLiteral(" layer");
    static inline const QString CannotOpenFormat = QStringLiteral("The file \"%@\" could not be opened.");
    static inline const QString CannotOpenInfo
        = QStringLiteral("It may be damaged or use a file format that program doesn\u2019t recognize.");
    static inline const QString MissingProductFormat
        = QStringLiteral("It doesn't look like you have %@, so you can't use it as the plug-in.");
    static inline const QString DiscoverFormat = QStringLiteral("Discover %@");
    static inline const QString ConfirmTitle = QStringLiteral("Run this plug-in?");
    static inline const QString ConfirmFormat = QStringLiteral(
        "\"%1\" runs code from\n%2\nRun it only if you trust where it came from.");
    static inline const QString RunButtonTitle = QStringLiteral("Run");
    // Plug-ins the user agreed to run: path → identity of the file agreed to.
    static inline const QString ConfirmedPluginsKey = QStringLiteral("QXConfirmedPluginsInfoKey");
    static constexpr qint64 SeparatorTag = 50;

    // Makes document action 4 run the chosen row and the styled menu available to the
    // commands (pluginsMenuWithType: 1).
    static void registerWithDocument();

    static QList<qint64> pluginMenuTags();
    // Type 0: fills `menu` (emptied first) with the rows for `document`.
    static void fillMenu(QMenu* menu, const std::shared_ptr<QXDocument>& document);
    // Type 1: the styled menu with its title row.
    static std::shared_ptr<QXSuperMenu> superMenu(const std::shared_ptr<QXDocument>& document);
    // Rows are off while loading, onboarding or merging an HDR.
    static bool isEnabledInMode(quint64 mode);

    // A row was chosen: `index` is the position among the recent (1310) or other (1311) plug-ins.
    static void launchPlugin(const std::shared_ptr<QXDocument>& document, qint64 tag, qint64 index);
    // Document action 4.
    static void launchPluginForMenuItem(QXDocument& document, qint64 tag);
    static void launchPluginWithPath(
        QXDocument& document, const std::optional<QString>& path, const std::optional<QString>& layerName);
    static void launchPluginAtPath(
        QXDocument& document, const QString& path, const QImage& image, const QString& newLayerName);
    // The plug-in's result file becomes a new image layer above the active one, as one undo
    // step; a file that cannot be loaded leaves no step and shows an alert. The file is deleted
    // either way, and the progress overlay the run showed is ended.
    static void addResultLayer(QXDocument& document, const QString& resultPath, const QString& newLayerName);

    // The given name without any "...", else the bundle's name, and " layer".
    static QString layerNameForPlugin(const QString& path, const std::optional<QString>& name);
    // True when the user agreed to run the plug-in's library as it is now: asked before the
    // first run and again whenever the file changed since.
    static bool confirmPluginAtPath(const QString& path, QWidget* window);
    // Tests answer the questions themselves (nullptr: the dialogs again).
    static void setConfirmationHandler(std::function<bool(const QString& path)> handler);
    static void setOpenPanelHandler(std::function<std::optional<QString>(QWidget* window)> handler);
};
