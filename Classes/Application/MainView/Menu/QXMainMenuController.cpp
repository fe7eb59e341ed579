/*
 * Builds one shared application menu bar and runs its items by name. An item carries an action
 * string as a property; a click or shortcut reaches perform(), which validates the item again and
 * looks the string up in the m_actions table that registerActions() fills. Handlers look up the
 * front document, its state or its layer at the moment of the click, so one set of items serves
 * whichever window is in front. The constructor registers handlers, builds the menus and then
 * trims them for plug-in mode. Document windows get bars of their own that show the same menus, so
 * a change to an item appears in those bars too.
 */
#include "Classes/Application/MainView/Menu/QXMainMenuController.h"

#include "Classes/Application/MainView/Main/QXTouchBarControllerProtocol.h"
#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Debug/QXZevDebugWindowController.h"
#include "Classes/Export/QXZevShareModel.h"
#include "Classes/HDR/Road/QXHDRMergeDocument.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/PluginMode/Install/QXZevranePluginsInstallWindow.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXApplicationDelegateProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Keys/QXUnicodeService.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXEventMonitor.h"
#include "Classes/Application/MainView/Menu/QXLensLayerRef.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

namespace {

// The English title is itself the look-up key, so rewording a title in buildMenus() also changes
// the key that the translations must contain.
QString localized(const char* text)
{
    return QXSLocalization::localizedStringForKey(QString::fromUtf8(text));
}

// Adds the Control modifier, which Qt maps to Command on macOS. For example, command(Qt::Key_S,
// Qt::ShiftModifier) gives Ctrl+Shift+S.
QKeySequence command(int key, Qt::KeyboardModifiers more = {})
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, Qt::Key(key)));
}

} // namespace

// The first call constructs a QMenuBar and takes the application object as parent, so it must come
// after the QApplication has been created.
QXMainMenuController& QXMainMenuController::shared()
{
    // Lives as long as the menu bars, that is the process.
    static QXMainMenuController* controller = new QXMainMenuController;
    return *controller;
}

QXMainMenuController::QXMainMenuController()
    : QObject(QCoreApplication::instance())
{
    // The bar has no parent widget, so the destructor has to delete it. The menus are its children
    // and go with it.
    m_mainMenu = new QMenuBar;
    registerActions();
    buildMenus();
    QXZevShareModel::setApplicationMainMenu(m_mainMenu);
    // This runs after buildMenus() and after the share model has received the bar, because it
    // strips the File menu of whatever it holds at that point, apart from one save item.
    if (QXSPluginModeManager::sharedManager().isPluginMode())
        configureFileMenuForPluginMode();
    configurePluginsMenuAvailability();
    // A shortcut runs its item at once: validate everything first, as opening the menu would.
    m_shortcutMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::ShortcutOverride },
        [this](QObject*, QEvent* event) {
            // Qt sends ShortcutOverride before it matches a shortcut, and a disabled action does
            // not fire, so the enabled states have to be fresh by now. Plain keys and Shift alone
            // skip this pass, which spares it during typing; items on bare keys such as J or F are
            // still checked in perform().
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                validateAllMenus();
            return false;
        });
}

QXMainMenuController::~QXMainMenuController()
{
    // The monitor's callback captures this controller, so it must be unregistered before the
    // object goes, or the next key press would call into freed memory.
    if (m_shortcutMonitor)
        QXEventMonitor::shared().removeMonitor(m_shortcutMonitor);
    delete m_mainMenu.data();
}

// ---- menus and items

QMenu* QXMainMenuController::addMenu(qint64 tag, const QString& title)
{
    auto* menu = new QMenu(title, m_mainMenu);
    // The tag sits on the menu's own action, the entry shown in the bar, because that is where
    // menuWithTag() looks for it.
    qxmenu::setTag(menu->menuAction(), tag);
    m_mainMenu->addMenu(menu);
    // menuNeedsUpdate() goes first since it may change the items, and the list is read only
    // afterwards, so new items are validated as well. The hook covers this menu's direct items;
    // submenus attached with setMenu() do not pass through addMenu() and do not get it.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menuNeedsUpdate(menu);
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateMenuItem(item));
    });
    return menu;
}

// The action string must match a key in registerActions() exactly, trailing colon included. An
// item whose string has no handler can be clicked but does nothing.
QAction* QXMainMenuController::addItem(QMenu* menu, const QString& title, const QString& action, qint64 tag,
    const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(qxmenu::itemText(title));
    item->setProperty(kActionProperty, action);
    qxmenu::setTag(item, tag);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    // A click and a shortcut both raise triggered, so both go through the validation in perform().
    connect(item, &QAction::triggered, this, [this, item] { perform(item); });
    return item;
}

// Command items all share the action "onAction:" and differ only in the identifier, which that
// handler reads back. Find one with itemWithIdentifier(), since itemWithAction("onAction:") stops
// at the first of them.
QAction* QXMainMenuController::addCommandItem(QMenu* menu, const QString& title, const QString& identifier,
    const QKeySequence& shortcut)
{
    QAction* item = addItem(menu, title, QStringLiteral("onAction:"), 0, shortcut);
    item->setProperty(kIdentifierProperty, identifier);
    return item;
}

QMenu* QXMainMenuController::menuWithTag(qint64 tag) const
{
    if (!m_mainMenu)
        return nullptr;
    // Only entries still in the bar are found. Once configurePluginsMenuAvailability() has taken
    // the Plug-ins menu out, its tag gives null here, so callers must check the result.
    for (QAction* entry : m_mainMenu->actions())
        if (qxmenu::tag(entry) == tag)
            return entry->menu();
    return nullptr;
}

// Searches the given menu, or the bar's menus in order when none is given, one level deep without
// entering submenus. The first match wins: "currentLayer:" is set on two items, and the search
// returns HDR Brackets because it was added before Current Layer.
QAction* QXMainMenuController::itemWithAction(const QString& action, QMenu* menu) const
{
    QList<QMenu*> menus;
    if (menu)
        menus << menu;
    else if (m_mainMenu)
        for (QAction* entry : m_mainMenu->actions())
            if (entry->menu())
                menus << entry->menu();
    for (QMenu* each : menus)
        for (QAction* item : each->actions())
            if (item->property(kActionProperty).toString() == action)
                return item;
    return nullptr;
}

// Pass a non-empty identifier. Items without the property read as an empty string, so an empty
// argument would match the first ordinary item instead of giving null.
QAction* QXMainMenuController::itemWithIdentifier(const QString& identifier) const
{
    if (!m_mainMenu)
        return nullptr;
    for (QAction* entry : m_mainMenu->actions())
        if (entry->menu())
            for (QAction* item : entry->menu()->actions())
                if (item->property(kIdentifierProperty).toString() == identifier)
                    return item;
    return nullptr;
}

// The order of the calls is the order on screen. Titles are translated, so other code must find
// menus and items by tag, action string or identifier, never by text.
void QXMainMenuController::buildMenus()
{
    QMenu* application = addMenu(kApplicationMenu, QXServiceUtils::applicationName());
    addItem(application, localized("About Zevrane 2018"), QStringLiteral("onAbout:"));
    // A host's round trip installs nothing.
    if (!QXSPluginModeManager::sharedManager().isPluginMode())
        addItem(application, localized("Install Plug-ins..."), QStringLiteral("installPlugins:"));
    application->addSeparator();
    addItem(application, localized("Quit"), QStringLiteral("terminate:"), 0, command(Qt::Key_Q));

    QMenu* file = addMenu(kFileMenu, localized("File"));
    addCommandItem(file, localized("Open..."), QStringLiteral("QXUIIdOpenDocument"), command(Qt::Key_O));
    addItem(file, localized("Batch Processing..."), QStringLiteral("batchProcessingAction:"), 0, command(Qt::Key_B));
    addItem(file, localized("Merge to HDR..."), QStringLiteral("mergeToHDR:"));
    addItem(file, localized("Open Sample Images"), QStringLiteral("openSampleImages:"), kFileSamplesItem);
    addItem(file, localized("Add Preset Pack..."), QStringLiteral("addCustomPresetAction:"));
    file->addSeparator();
    addItem(file, localized("Close"), QStringLiteral("performClose:"), 0, command(Qt::Key_W));
    addItem(file, localized("Save"), QStringLiteral("saveDocument:"), 0, command(Qt::Key_S));
    addItem(file, localized("Save As..."), QStringLiteral("saveDocumentAs:"), 0, command(Qt::Key_S, Qt::ShiftModifier));
    // Ctrl+E is the erase tool's key.
    addCommandItem(file, localized("Export Image..."), QStringLiteral("QXUIIdExportToImage"), command(Qt::Key_E, Qt::ShiftModifier));
    // The export area puts Export and Share two and three below this anchor.
    QAction* anchor = file->addSeparator();
    qxmenu::setTag(anchor, QXZevShareModel::kAnchorTag);

    QMenu* edit = addMenu(kEditMenu, localized("Edit"));
    addCommandItem(edit, localized("Undo"), QStringLiteral("QXUIIdUndo"), command(Qt::Key_Z));
    addCommandItem(edit, localized("Redo"), QStringLiteral("QXUIIdRedo"), command(Qt::Key_Z, Qt::ShiftModifier));

    QMenu* image = addMenu(kImageMenu, localized("Image"));
    addItem(image, localized("Rotate Left"), QStringLiteral("onRotateLeft:"), 0, command(Qt::Key_BracketLeft));
    addItem(image, localized("Rotate Right"), QStringLiteral("onRotateRight:"), 0, command(Qt::Key_BracketRight));
    addItem(image, localized("Flip Horizontal"), QStringLiteral("flipHorizontalItemClick:"));
    addItem(image, localized("Flip Vertical"), QStringLiteral("flipVerticalItemClick:"));

    QMenu* layers = addMenu(kLayersMenu, localized("Layers"));
    addItem(layers, localized("New Adjustment Layer"), QStringLiteral("addAdjustmentLayerAction:"));
    addCommandItem(layers, localized("New Original Image Layer"), QStringLiteral("QXUIIdAddOriginalImageLayer"));
    addItem(layers, localized("New Custom Texture Layer..."), QStringLiteral("addCustomTextureAction:"));
    layers->addSeparator();
    addCommandItem(layers, localized("Create Stamped Layer"), QStringLiteral("QXUIIdLayersCreateStampedLayer"));
    addCommandItem(layers, localized("Merge Visible Layers"), QStringLiteral("QXUIIdLayersMergeVisible"));
    addCommandItem(layers, localized("Merge All Layers"), QStringLiteral("QXUIIdLayersMergeAll"));
    layers->addSeparator();
    // The two items share an action string for which registerActions() adds no handler, so they
    // just open their submenus, and the tag tells them apart. setMenu() does not take ownership;
    // the submenus are freed through their parent, the Layers menu.
    addItem(layers, localized("HDR Brackets"), QStringLiteral("currentLayer:"), kHDRBracketsItem)->setMenu(new QMenu(layers));
    addItem(layers, localized("Current Layer"), QStringLiteral("currentLayer:"), kActiveLayerItem)->setMenu(new QMenu(layers));

    QMenu* tools = addMenu(kToolsMenu, localized("Tools"));
    // The rows are in menu order, not mode order. The tag is 600 plus the mode, so Crop gets 607
    // and Radial Mask 610, and the "onToolSubmenuItemClick:" handler turns the tag back into a
    // mode.
    const struct {
        const char* title;
        qint64 mode;
    } toolItems[] = { { "Hand", 2 }, { "Crop", 7 }, { "Brush Mask", 1 }, { "Gradient Mask", 9 }, { "Radial Mask", 10 },
        { "Clone & Stamp", 3 }, { "Erase", 5 }, { "Denoise", 6 }, { "Free Transform", 4 } };
    for (const auto& entry : toolItems)
        addItem(tools, localized(entry.title), QStringLiteral("onToolSubmenuItemClick:"), 600 + entry.mode)->setCheckable(true);

    QMenu* mask = addMenu(kMaskMenu, localized("Mask"));
    Q_UNUSED(mask);

    QMenu* view = addMenu(kViewMenu, localized("View"));
    addCommandItem(view, localized("Zoom In"), QStringLiteral("QXUIIdZoomIn"), command(Qt::Key_Plus));
    addCommandItem(view, localized("Zoom Out"), QStringLiteral("QXUIIdZoomOut"), command(Qt::Key_Minus));
    addCommandItem(view, localized("Actual Size"), QStringLiteral("QXUIIdZoomOriginalSize"), command(Qt::Key_1));
    addCommandItem(view, localized("Fit to Screen"), QStringLiteral("QXUIIdZoomFit"), command(Qt::Key_0));
    view->addSeparator();
    // The shortcuts of Compare, Show Clipping and Full Screen Preview are more than accelerators:
    // their handler sends the shortcut's key to the document's key service. A changed key changes
    // what the menu click does, and an item with no shortcut does nothing.
    addItem(view, localized("Compare"), QStringLiteral("onCompare:"), 0, QKeySequence(Qt::Key_Semicolon))->setCheckable(true);
    addItem(view, localized("Show Clipping"), QStringLiteral("onShowHideClipping:"), 0, QKeySequence(Qt::Key_J))->setCheckable(true);
    addItem(view, localized("Full Screen Preview"), QStringLiteral("onFullScreenPreview:"), 0, QKeySequence(Qt::Key_F));
    QAction* backgroundAnchor = view->addSeparator();
    qxmenu::setTag(backgroundAnchor, kBackgroundAnchor);
    addItem(view, localized("Show Histogram"), QStringLiteral("onShowOrHideHisto:"), kHistogramToggle);
    addItem(view, localized("Show Layers"), QStringLiteral("onShowOrHideLayers:"), kLayersToggle);
    addItem(view, localized("Show Side Toolbar"), QStringLiteral("showOrHideLeftToolbar:"), kSideToolbarToggle);
    addItem(view, localized("Show Presets"), QStringLiteral("showOrHidePresets:"), kPresetsToggle);
    addItem(view, localized("Show All Toolbars"), QStringLiteral("showOrHideAllToolbars:"), kAllToolbarsToggle);
    addItem(view, localized("Show Image Info"), QStringLiteral("showAdditionalImageInfo:"));
    addItem(view, localized("Show Touch Bar Strip"), QStringLiteral("toggleTouchBarStrip:"))->setCheckable(true);
    view->addSeparator();
    addItem(view, localized("Debug Window"), QStringLiteral("onShowDebugWindow:"));

    QMenu* filters = addMenu(kFiltersMenu, localized("Filters"));
    addItem(filters, localized("Add Filters..."), QStringLiteral("showEffectsPopover:"));
    addItem(filters, localized("Rasterize Layer"), QStringLiteral("rasterizeLayer:"));
    addItem(filters, localized("Reset All Filters"), QStringLiteral("resetFilters:"));
    addItem(filters, localized("Delete All Filters"), QStringLiteral("deleteAllFilters:"));
    addItem(filters, localized("Create Preset..."), QStringLiteral("createNewPreset:"));
    filters->addSeparator();
    m_lensDistortionItem = addItem(filters, localized("Fix Lens Distortion"), QStringLiteral("onFixLensDistortion:"));
    m_chromaticAberrationItem
        = addItem(filters, localized("Remove Chromatic Aberration"), QStringLiteral("onRemoveChromaticAberration:"));
    m_defringeItem = addItem(filters, localized("Defringe"), QStringLiteral("onDefringe:"));
    for (QAction* item : { m_lensDistortionItem.data(), m_chromaticAberrationItem.data(), m_defringeItem.data() }) {
        item->setCheckable(true);
        // Held here while out of the menu.
        item->setParent(this);
    }

    QMenu* plugins = addMenu(kPluginsMenu, localized("Plug-ins"));
    Q_UNUSED(plugins);

    QMenu* help = addMenu(kHelpMenu, localized("Help"));
    addItem(help, localized("User Guide"), QStringLiteral("onUserGuide:"));
    addItem(help, localized("Video Tutorials"), QStringLiteral("onVideoTutorials:"));
    addItem(help, localized("Blog"), QStringLiteral("onQuorbeckBlog:"));
    help->addSeparator();
    // The tags link these rows to the map in "maMenuItemPressed:". A new row needs an entry there
    // too, or its click opens nothing.
    const struct {
        const char* title;
        qint64 tag;
    } accountItems[] = { { "Log In", 1201 }, { "Quick Access", 1203 }, { "My Software", 1204 },
        { "Photo Contest", 1205 }, { "Exclusive Videos", 1206 }, { "Contact", 1207 } };
    for (const auto& entry : accountItems)
        addItem(help, localized(entry.title), QStringLiteral("maMenuItemPressed:"), entry.tag);
}

void QXMainMenuController::attachToWindow(QWidget* window)
{
    // A window that already has a menu bar as a direct child is left alone, so attaching twice
    // adds nothing. A window without a layout is skipped because the bar is placed through the
    // layout.
    if (!window || !window->layout() || window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* bar = new QMenuBar(window);
    // The new bar borrows the main bar's entries instead of copying the menus, so titles, check
    // marks and enabled states are common to all attached windows. Only entries present now are
    // taken over; a menu removed earlier stays out.
    for (QAction* entry : m_mainMenu->actions())
        bar->addAction(entry);
    window->layout()->setMenuBar(bar);
    // Remembered so that a menu withdrawn later can also be taken out of windows that are already
    // open. A bar goes with its window, which is why readers of this list check each entry for
    // null.
    m_windowBars << bar;
}

void QXMainMenuController::configurePluginsMenuAvailability()
{
    // Works in one direction: it removes the menu when it is unavailable but never puts it back. A
    // repeated call finds no menu under the tag and returns.
    if (KRCommon::pluginsMenuAvailable())
        return;
    QMenu* plugins = menuWithTag(kPluginsMenu);
    if (!plugins)
        return;
    m_mainMenu->removeAction(plugins->menuAction());
    for (const auto& bar : m_windowBars)
        if (bar)
            bar->removeAction(plugins->menuAction());
}

void QXMainMenuController::configureFileMenuForPluginMode()
{
    QMenu* file = menuWithTag(kFileMenu);
    if (!file)
        return;
    // Both items are looked up before the loop, because the search covers only what is still in
    // the menu.
    QAction* save = itemWithAction(QStringLiteral("saveDocumentAs:"), file);
    QAction* close = itemWithAction(QStringLiteral("performClose:"), file);
    // actions() returns a list by value, so removing items while walking it is sound. Close is
    // removed with the others and appended below, which leaves Save followed by Close.
    for (QAction* item : file->actions())
        if (item != save)
            file->removeAction(item);
    if (save) {
        // Only the title and key change: the item still runs "saveDocumentAs:". The ordinary Save
        // item has left the menu by now, so the two do not compete for Ctrl+S.
        save->setText(localized("Save"));
        save->setShortcut(command(Qt::Key_S));
    }
    if (close)
        file->addAction(close);
}

void QXMainMenuController::removeMenuItemForPSPluginMode(QAction* item, QMenu* menu)
{
    // The item goes only in plug-in mode and only for owner values 1 and 3; otherwise the menu
    // stays as it is. removeAction() takes the item out without deleting it.
    const auto& arguments = QXSPluginModeManager::sharedManager();
    if (item && menu && arguments.isPluginMode() && (arguments.pluginOwner() == 1 || arguments.pluginOwner() == 3))
        menu->removeAction(item);
}

std::shared_ptr<QXMainModelProtocol> QXMainMenuController::mainModel() const
{
    // Asked afresh on each call and not cached, since the front document changes. The result is
    // null without an application delegate, so callers check it.
    auto* application = QXApplicationDelegateProtocol::shared();
    return application ? application->frontMainModel() : nullptr;
}

// ---- actions

void QXMainMenuController::perform(QAction* item)
{
    // The enabled state shown in the menu may be out of date, so the rules are checked once more
    // right before the handler runs. An action string missing from the table is ignored.
    if (!item || !validateMenuItem(item))
        return;
    const auto found = m_actions.find(item->property(kActionProperty).toString());
    if (found != m_actions.end() && found->second)
        found->second(item);
}

// Replays the item's shortcut as if it had been typed in the document, so the menu and the
// keyboard share one implementation. Returns false when the item has no shortcut or no document is
// in front, and otherwise what the key service answers.
bool QXMainMenuController::handlingMenuItem(QAction* item)
{
    const QKeySequence shortcut = item->shortcut();
    const auto model = mainModel();
    if (shortcut.isEmpty() || !model)
        return false;
    // Only the first chord counts; the check above guarantees there is one. For Rotate Left that
    // is the left bracket with the Control modifier.
    const QKeyCombination key = shortcut[0];
    return QXKeyEventService::executeWithMainModel(
        model, QXUnicodeService::unicodeValuesForKey(key.key(), key.keyboardModifiers()));
}

void QXMainMenuController::openExternalLink(const QString& key)
{
    // A key absent from the properties reads as an empty string, and then nothing is opened.
    const QString link = QXServiceUtils::externalProperties().value(key).toString();
    if (!link.isEmpty())
        KRCommon::openLink(link);
}

void QXMainMenuController::addCustomPresetAction()
{
    // The panel starts in the folder last used for packs; the general open folder stays as it was.
    auto& defaults = QXUserDefaults::standard();
    QString folder = defaults.stringForKey(kQXOpenCustomPresetPackPanelRecentDirectoryURLKey);
    const auto model = mainModel();
    QFileDialog panel(model ? model->mainViewController() : nullptr, localized("Add Preset Pack"), folder,
        QStringLiteral("*.%1").arg(QXPresetConstants::presetPackFileExtension()));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty())
        QXPresetService::processPresetPackWithURL(panel.selectedFiles().first());
    // Stored after a cancelled panel as well, so the next one starts wherever the user last
    // browsed, not just where a pack was picked.
    defaults.setValue(kQXOpenCustomPresetPackPanelRecentDirectoryURLKey, panel.directory().absolutePath());
}

// Fills the table that perform() reads. The three wrappers below fetch their target when the item
// is triggered, not when it is registered, and quietly do nothing if there is none, so their
// handlers can rely on a valid reference or layer.
void QXMainMenuController::registerActions()
{
    const auto withModel = [this](std::function<void(QXMainModelProtocol&)> run) {
        return [this, run](QAction*) {
            // The local shared pointer keeps the model alive until the handler returns, which
            // matters for "performClose:", where the handler closes the document's own window.
            if (const auto model = mainModel())
                run(*model);
        };
    };
    const auto withState = [this](std::function<void(QXAppStateService&)> run) {
        return [this, run](QAction*) {
            if (const auto state = appState())
                run(*state);
        };
    };
    const auto withLayer = [this](std::function<void(const std::shared_ptr<QXIPLayer>&)> run) {
        return [this, run](QAction*) {
            if (const auto layer = activeLayer())
                run(layer);
        };
    };
    auto& a = m_actions;
    // Offers the identifier to three receivers in a fixed order: the document's reaction, its
    // layer menu controller, then the application. The first taker ends the chain. With no
    // document there is no reaction to ask, which is how Open still reaches the application.
    a["onAction:"] = [this](QAction* item) {
        const QString identifier = item->property(kIdentifierProperty).toString();
        const auto model = mainModel();
        const auto reaction = model ? model->reaction() : nullptr;
        if (reaction && reaction->reactionIdentifier(identifier))
            return;
        // The merges belong to the document's layer menus.
        if (QXLayerMenuController* layers = QXLayerMenuController::layerMenuControllerForDocument(model)) {
            if (identifier == QLatin1String("QXUIIdLayersMergeVisible"))
                return layers->menuItemMergeVisibleLayersPressed();
            if (identifier == QLatin1String("QXUIIdLayersMergeAll"))
                return layers->menuItemMergeAllLayersPressed();
            if (identifier == QLatin1String("QXUIIdLayersCreateStampedLayer"))
                return layers->menuItemMergeToStampedLayerPressed();
        }
        // A mark no handler takes is the application's own command.
        auto* application = QXApplicationDelegateProtocol::shared();
        if (!application)
            return;
        if (identifier == QLatin1String("QXUIIdOpenDocument"))
            application->openDocument();
        else if (identifier == QLatin1String("QXUIIdBatch"))
            application->showBatchProcessing();
    };
    a["installPlugins:"] = [this](QAction*) {
        const auto model = mainModel();
        const auto state = model ? model->appState() : nullptr;
        auto* installWindow = new QXZevranePluginsInstallWindow;
        // The window has no owner, so this attribute is what frees it when it closes.
        installWindow->setAttribute(Qt::WA_DeleteOnClose);
        installWindow->startForWindow(state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr, {});
    };
    a["onAbout:"] = [](QAction*) {
        if (auto* application = QXApplicationDelegateProtocol::shared()) {
            QWidget* window = QApplication::activeWindow();
            // The About window is tied to the active window only if that is a document window; for
            // any other window it gets null.
            application->showAbout(application->isDocumentWindow(window) ? window : nullptr);
        }
    };
    a["terminate:"] = [](QAction*) {
        if (auto* application = QXApplicationDelegateProtocol::shared())
            application->quit();
    };
    // Two or more exposures, checked as one bracket, then the merge sheet in a window of its own.
    a["mergeToHDR:"] = [](QAction*) { QXHDRMergeDocument::runMergeToHDR(QApplication::activeWindow()); };
    a["openSampleImages:"] = [](QAction*) { };
    a["addAdjustmentLayerAction:"] = [this](QAction*) {
        if (QXLayerMenuController* layers = QXLayerMenuController::layerMenuControllerForDocument(mainModel()))
            layers->addAdjustmentLayerAction();
    };
    a["addCustomTextureAction:"] = [this](QAction*) {
        if (QXLayerMenuController* layers = QXLayerMenuController::layerMenuControllerForDocument(mainModel()))
            layers->addCustomTextureAction();
    };
    a["addCustomPresetAction:"] = [this](QAction*) { addCustomPresetAction(); };
    a["performClose:"] = withModel([](QXMainModelProtocol& model) {
        // close() sends the window a close event, as its title bar button does, so the window can
        // still refuse to close.
        if (QWidget* view = model.mainViewController())
            view->window()->close();
    });
    a["saveDocument:"] = withModel([](QXMainModelProtocol& model) { model.saveDocument(); });
    a["saveDocumentAs:"] = withModel([](QXMainModelProtocol& model) { model.saveDocumentAs(); });
    // handlingMenuItem() also answers false when no document is in front, so the batch window
    // opens in that case too.
    a["batchProcessingAction:"] = [this](QAction* item) {
        // The batch key has no handler in a document: the application opens the batch window.
        if (!handlingMenuItem(item))
            if (auto* application = QXApplicationDelegateProtocol::shared())
                application->showBatchProcessing();
    };
    // These items have no code of their own and depend on the shortcut given in buildMenus(). The
    // result is ignored, so nothing happens without a document.
    for (const char* keyPath : { "onRotateLeft:", "onRotateRight:", "onShowHideClipping:",
             "onCompare:", "onFullScreenPreview:" })
        a[keyPath] = [this](QAction* item) { handlingMenuItem(item); };
    a["flipHorizontalItemClick:"] = [this](QAction*) {
        if (const auto images = processor())
            images->rotateFlip(2);
    };
    a["flipVerticalItemClick:"] = [this](QAction*) {
        if (const auto images = processor())
            images->rotateFlip(3);
    };
    a["onFixLensDistortion:"] = withLayer([](const std::shared_ptr<QXIPLayer>& layer) {
        // The state is read from the layer at each click and its opposite written back, so the
        // item's check mark is not what decides. The two handlers below work the same way.
        KRCommon::setFixLensDistortionEnabled(!KRCommon::fixLensDistortionEnabledForLayer(QXLensLayerRef { layer }), QXLensLayerRef { layer });
    });
    a["onRemoveChromaticAberration:"] = withLayer([](const std::shared_ptr<QXIPLayer>& layer) {
        KRCommon::setRemoveChromaticAberrationEnabled(!KRCommon::removeChromaticAberrationEnabledForLayer(QXLensLayerRef { layer }), QXLensLayerRef { layer });
    });
    a["onDefringe:"] = withLayer([](const std::shared_ptr<QXIPLayer>& layer) {
        KRCommon::setDefringeEnabled(!KRCommon::defringeEnabledForLayer(QXLensLayerRef { layer }), QXLensLayerRef { layer });
    });
    a["showEffectsPopover:"] = withState([](QXAppStateService& state) { state.setFilterCatalogVisible(true); });
    a["rasterizeLayer:"] = withModel([this](QXMainModelProtocol& model) { model.rasterizeLayer(activeLayer()); });
    a["resetFilters:"] = withModel([this](QXMainModelProtocol& model) {
        // The mark has no handler of its own: the dispatcher consumes it only when the mode's
        // rules refuse it, and then nothing is reset.
        if (const auto reaction = model.reaction(); reaction && reaction->reactionMark(kQXUIIdAllFiltersReset))
            return;
        if (const auto layer = activeLayer())
            layer->resetAdjustmentLayers();
        // Reported after the reset, even if there was no active layer to reset. A reset refused
        // above returns early and reports nothing.
        fireEvent(QXEditImageScreenAction::filterResetAll());
    });
    // Clears the filters by loading an empty workspace into the layer. Unlike "resetFilters:", it
    // does not ask the reaction first and fires no event.
    a["deleteAllFilters:"] = withLayer(
        [](const std::shared_ptr<QXIPLayer>& layer) { layer->setWorkspace(QXWorkspaceService::loadEmptyWorkspace()); });
    a["onToolSubmenuItemClick:"] = [this](QAction* item) {
        const auto state = appState();
        // Has to undo the sum made in buildMenus(), where Crop's mode 7 became tag 607. Choosing
        // the tool already in force starts no transit.
        const qint64 mode = optionSegmentModeForToolSubmenuItemTag(qxmenu::tag(item));
        if (state && quint64(mode) != state->currentMode())
            state->transitStartWithRelease(quint64(mode));
    };
    a["showAdditionalImageInfo:"] = withState(
        [](QXAppStateService& state) { state.setImageInfoAvailable(!state.isImageInfoAvailable(), true); });
    a["onShowOrHideHisto:"] = withState([](QXAppStateService& state) { state.setHistogramVisible(!state.histogramVisible()); });
    a["onShowOrHideLayers:"] = withState([](QXAppStateService& state) { state.setLayersVisible(!state.layersVisible()); });
    a["showOrHideLeftToolbar:"] = withState(
        [](QXAppStateService& state) { state.setAdjustersVisible(!state.isAdjustersVisible(), true); });
    a["showOrHidePresets:"] = withState(
        [](QXAppStateService& state) { state.setPresetsVisible(!state.isPresetsVisible(), true); });
    a["showOrHideAllToolbars:"] = withState([](QXAppStateService& state) {
        // Worked out before either setter runs, because they change what it reads. It is true only
        // when both panels are hidden: with presets showing and adjusters hidden, the first click
        // hides both and the next shows both.
        const bool show = !state.isAdjustersVisible() && !state.isPresetsVisible();
        state.setAdjustersVisible(show, true);
        state.setPresetsVisible(show, true);
    });
    a["toggleTouchBarStrip:"] = [](QAction*) {
        auto& defaults = QXUserDefaults::standard();
        const bool shown = !defaults.boolForKey(QXTouchBarControllerProtocol::kQXTouchBarStripVisibleKey);
        // Saved before the notification goes out, so an observer that reads the setting finds the
        // new value, the same one that "status" carries.
        defaults.setValue(QXTouchBarControllerProtocol::kQXTouchBarStripVisibleKey, shown);
        QXNotificationCenter::defaultCenter().post(
            QXTouchBarControllerProtocol::kQXTouchBarStripVisibilityDidChangeNotification, nullptr, { { "status", shown } });
    };
    a["onUserGuide:"] = [this](QAction*) { openExternalLink(kUserGuideKey); };
    a["onVideoTutorials:"] = [this](QAction*) { openExternalLink(kVideoTutorialsKey); };
    a["onQuorbeckBlog:"] = [this](QAction*) { openExternalLink(kBlogKey); };
    a["onHelpLaunchScreen:"] = [this](QAction*) { openExternalLink(kHelpLaunchScreenKey); };
    a["onVantrelHdr2017:"] = [this](QAction*) { openExternalLink(kVantrelHdrKey); };
    a["maMenuItemPressed:"] = [this](QAction* item) {
        static const std::map<qint64, QString> keys { { 1201, QStringLiteral("QXMainMenuLogIn") },
            { 1203, QStringLiteral("QXMainMenuQuickAccess") }, { 1204, QStringLiteral("QXMainMenuMySoftware") },
            { 1205, QStringLiteral("QXMainMenuPhotoContest") }, { 1206, QStringLiteral("QXMainMenuExclusiveVideos") },
            { 1207, QStringLiteral("QXMainMenuContact") } };
        // The tags are those given to the account items in buildMenus(). There is no entry for
        // 1202, and a tag not in the map opens nothing.
        const auto found = keys.find(qxmenu::tag(item));
        if (found != keys.end())
            openExternalLink(found->second);
    };
    a["onShowDebugWindow:"] = withModel([](QXMainModelProtocol& model) {
        QXZevDebugWindowController::showDebugWindowWithMainModel(&model);
    });
}
