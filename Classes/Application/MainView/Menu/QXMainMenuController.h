#pragma once

#include <QKeySequence>
#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class QXAppStateService;
class QXColorSelectionMenu;
class QXIPLayer;
class QXMainModelProtocol;
class QXRavxProcessor;
class QXSuperMenu;

// The application's menus, one set per process shown in every document
// window's menu bar. Command items carry a UI id ("QXUI…") and go through the
// document's rules, validator and reaction like keys and buttons; every other
// item is validated by fixed rules of the mode and run by an action of its
// own. Nothing is kept of a document: every validation and action reaches the
// front window's document through the application delegate. Before a menu
// opens its dynamic parts are rebuilt; before a shortcut runs every item is
// validated again. Main thread only.
class QXMainMenuController : public QObject {
public:
    // Menus by tag (the tag of the menu bar's item whose submenu it is).
    enum MenuTag : qint64 {
        kApplicationMenu = 100,
        kFileMenu = 200,
        kEditMenu = 300,
        kLayersMenu = 400,
        kImageMenu = 500,
        kToolsMenu = 600,
        kMaskMenu = 700,
        kViewMenu = 800,
        kFiltersMenu = 900,
        kHelpMenu = 1200,
        kPluginsMenu = 1300,
    };
    enum ItemTag : qint64 {
        kFileSamplesItem = 201610261822,
        kHDRBracketsItem = 465,
        kActiveLayerItem = 470,
        kActiveLayerRasterizeItem = 4709,
        kActiveLayerBlendItem = 162,
        kActiveLayerMaskItem = 700,
        kMaskKeptItemsAbove = 709,
        kBackgroundItem = 805,
        kBackgroundSeparator = 806,
        kBackgroundAnchor = 807,
        kHistogramToggle = 810,
        kLayersToggle = 811,
        kSideToolbarToggle = 812,
        kPresetsToggle = 813,
        kAllToolbarsToggle = 814,
        kFiltersPluginItemA = 910,
        kFiltersPluginItemB = 920,
        kToolsCropItem = 607,
        kHelpFirstItem = 1200,
        kHelpLastItem = 1207,
    };
    static constexpr qint64 kQXUIIdBatch = 114;
    static constexpr qint64 kQXUIIdSingleViewMode = 129;
    static constexpr qint64 kQXUIIdAllFiltersReset = 144;
    static constexpr qint64 kQXUIIdChangeModeReaction = 195;
    static constexpr quint64 kCommandModifierMask = 0x100000;

    static inline const QString kQXOpenCustomPresetPackPanelRecentDirectoryURLKey
        = QStringLiteral("QXOpenCustomPresetPackPanelRecentDirectoryURLKey");
    static inline const QString kUserGuideKey = QStringLiteral("QXMainMenuUserGuide");
    static inline const QString kVideoTutorialsKey = QStringLiteral("QXMainMenuVideoTutorials");
    static inline const QString kBlogKey = QStringLiteral("QXMainMenuBlog");
    // Settings: the two fixed pages of the maker's site.
    static inline const QString kHelpLaunchScreenKey = QStringLiteral("QXMainMenuHelpLaunchScreen");
    static inline const QString kVantrelHdrKey = QStringLiteral("QXMainMenuVantrelHdr");
    static inline const char* const kActionProperty = "qxAction";
    static inline const char* const kIdentifierProperty = "qxIdentifier";

    // The process's menus, made on first use (after the application object).
    static QXMainMenuController& shared();
    ~QXMainMenuController() override;

    // Gives `window` a menu bar with the shared menus (once per window).
    void attachToWindow(QWidget* window);
    // The menu bar the shared menus belong to (never shown itself).
    QMenuBar* mainMenu() const { return m_mainMenu; }
    QMenu* menuWithTag(qint64 tag) const;
    // The first item with `action` in `menu` (any menu when null), or null.
    QAction* itemWithAction(const QString& action, QMenu* menu = nullptr) const;
    QAction* itemWithIdentifier(const QString& identifier) const;

    std::shared_ptr<QXMainModelProtocol> mainModel() const;
    static qint64 optionSegmentModeForToolSubmenuItemTag(qint64 tag) { return tag - 600; }

    // What the platform does around a menu: prepare it before it opens, validate an item.
    void menuNeedsUpdate(QMenu* menu);
    bool validateMenuItem(QAction* item);
    // Every menu prepared and validated (before a shortcut can run).
    void validateAllMenus();
    // Runs the item as the user choosing it: validated first, nothing when disabled.
    void perform(QAction* item);

    // The lens-correction items, kept while out of the Filters menu.
    QAction* lensDistortionItem() const { return m_lensDistortionItem; }
    QAction* chromaticAberrationItem() const { return m_chromaticAberrationItem; }
    QAction* defringeItem() const { return m_defringeItem; }

    void configureFileMenuForPluginMode();
    void configurePluginsMenuAvailability();
    static void removeMenuItemForPSPluginMode(QAction* item, QMenu* menu);

private:
    QXMainMenuController();
    void buildMenus();
    QMenu* addMenu(qint64 tag, const QString& title);
    QAction* addItem(QMenu* menu, const QString& title, const QString& action, qint64 tag = 0,
        const QKeySequence& shortcut = {});
    QAction* addCommandItem(QMenu* menu, const QString& title, const QString& identifier, const QKeySequence& shortcut = {});
    void registerActions();

    // ---- validation
    bool handlingUI(QAction* item);
    void validateStateForMenuItem(QAction* item, qint64 mark);
    bool validateCompareMenuItem(QAction* item);
    bool validModeForFiltersMenu() const;
    bool validModeForViewMenu() const;
    bool isRestricted() const;
    quint64 currentMode() const;
    std::shared_ptr<QXAppStateService> appState() const;
    std::shared_ptr<QXRavxProcessor> processor() const;
    std::shared_ptr<QXIPLayer> activeLayer() const;

    // ---- menu preparation
    void prepareToolsMenu(QMenu* menu);
    void prepareViewMenu(QMenu* menu);
    void addBackgroundSubMenuIfNeeded(QMenu* menu);
    void prepareMaskMenu(QMenu* menu);
    void prepareLayersMenu(QMenu* menu);
    void prepareFiltersMenu(QMenu* menu);
    void preparePluginsMenu(QMenu* menu);
    void fillFromSuperMenu(QMenu* menu, const std::shared_ptr<QXSuperMenu>& source);

    // ---- actions
    // True when the key command took it.
    bool handlingMenuItem(QAction* item);
    void addCustomPresetAction();
    void openExternalLink(const QString& key);

    QPointer<QMenuBar> m_mainMenu;
    QList<QPointer<QMenuBar>> m_windowBars;
    std::map<QString, std::function<void(QAction*)>> m_actions;
    QPointer<QAction> m_lensDistortionItem;
    QPointer<QAction> m_chromaticAberrationItem;
    QPointer<QAction> m_defringeItem;
    // The super menus whose rows the Mask and Plug-ins menus show, kept while shown.
    std::shared_ptr<QXSuperMenu> m_maskSource;
    std::shared_ptr<QXSuperMenu> m_layerSource;
    std::shared_ptr<QXSuperMenu> m_pluginsSource;
    // The canvas's colour menu whose rows the Background submenu shows.
    QPointer<QXColorSelectionMenu> m_backgroundColors;
    quint64 m_shortcutMonitor = 0;
};
