/*
 * Decides which menu items are enabled, ticked and shown under which title, and rebuilds the
 * changing parts of the menus. validateAllMenus runs menuNeedsUpdate on each top-level menu, which
 * picks a prepare method by the menu's tag, and then passes the items that are left to
 * validateMenuItem. Items with a "QXUI" identifier go on to handlingUI and the document's
 * validator, while the others run through a chain of name tests whose order matters. Document
 * state is read afresh through mainModel(), and a missing model, processor or layer arrives as
 * null. Rows taken from super menus hold them weakly, so members keep the sources alive.
 */
#include "Classes/Application/MainView/Menu/QXMainMenuController.h"

#include "Classes/Application/MainView/Main/QXTouchBarControllerProtocol.h"
#include "Classes/Application/MainView/Menu/QXLensLayerRef.h"
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColorSelectionMenu.h"
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColors.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXApplicationDelegateProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXMainProtocol.h"
#include "Classes/Service/Services/QXPreviewProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Frameworks/QXServices/UI/Keys/QXLocalizedKeyEquivalent.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

// Rotating and flipping are enabled in these modes only. Mode 7 is also in kToolModes, so there an
// image can be rotated while the submenus of the Layers menu are disabled.
const QList<quint64> kRotateModes { 1, 2, 7 };
// Used as an exclusion: a submenu of the Layers menu is disabled while the mode is one of these.
const QList<quint64> kToolModes { 4, 3, 5, 6, 7 };
// In these modes isRestricted() holds whatever else is going on, and the View menu gets no
// Background submenu.
const QList<quint64> kRestrictingModes { 100, 99, 200 };

// An item without the property gives an empty string, which matches none of the name tests and is
// enabled by the last line of validateMenuItem unless an earlier rule stops it.
QString action(const QAction* item)
{
    return item->property(QXMainMenuController::kActionProperty).toString();
}

QString localized(const char* text)
{
    return QXSLocalization::localizedStringForKey(QString::fromUtf8(text));
}

} // namespace

std::shared_ptr<QXAppStateService> QXMainMenuController::appState() const
{
    const auto model = mainModel();
    return model ? model->appState() : nullptr;
}

std::shared_ptr<QXRavxProcessor> QXMainMenuController::processor() const
{
    const auto model = mainModel();
    return model ? model->imageProcessor() : nullptr;
}

// Null stands for no document, no processor, or an active layer that is not a QXIPLayer, so
// callers need a single test for the three cases.
std::shared_ptr<QXIPLayer> QXMainMenuController::activeLayer() const
{
    const auto images = processor();
    return images ? std::dynamic_pointer_cast<QXIPLayer>(images->activeLayer()) : nullptr;
}

quint64 QXMainMenuController::currentMode() const
{
    const auto state = appState();
    // With no document every mode test answers NO.
    return state ? state->currentMode() : quint64(-1);
}

// Accepts 1007 and 1008, which validModeForViewMenu refuses: in mode 1007 the effects popover can
// be enabled while the histogram and toolbar toggles are not.
bool QXMainMenuController::validModeForFiltersMenu() const
{
    return QList<quint64> { 2, 1, 9, 10, 1007, 1008 }.contains(currentMode());
}

bool QXMainMenuController::validModeForViewMenu() const
{
    return QList<quint64> { 2, 1, 9, 10 }.contains(currentMode());
}

// True while the document's window shows progress, in a restricting mode, or with no application
// delegate or no open document. validateMenuItem then uses a short list of permitted items instead
// of its normal rules, so a new item that must work with nothing open has to be added to that
// list.
bool QXMainMenuController::isRestricted() const
{
    const auto state = appState();
    auto* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    auto* application = QXApplicationDelegateProtocol::shared();
    return (window && QXProgress::isProgressActive(window)) || kRestrictingModes.contains(currentMode())
        || !application || application->openDocumentCount() == 0;
}

// The first matching test decides, so the order is part of the rules. Command items, quitting,
// saving and closing are settled before the restricted state is looked at; everything below that
// block can assume an open document count above zero and no progress in the document's window.
bool QXMainMenuController::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    if (item->property(kIdentifierProperty).toString().startsWith(QLatin1String("QXUI")))
        return handlingUI(item);
    const QString name = action(item);
    const qint64 tag = qxmenu::tag(item);
    const auto state = appState();
    // Items that go to the document or the application are theirs to validate.
    if (name == QLatin1String("terminate:"))
        return true;
    // Saving needs an original image path, closing does not, and both still need the document's
    // own consent. Standing above the restricted block, these items stay up to the document even
    // while progress runs.
    if (name == QLatin1String("saveDocument:") || name == QLatin1String("saveDocumentAs:")
        || name == QLatin1String("performClose:")) {
        const auto model = mainModel();
        const bool hasImage = model && !model->originalImagePath().isEmpty();
        return model && (hasImage || name == QLatin1String("performClose:")) && model->validateMenuItem(item);
    }
    // Validating this item has a side effect: the flag changes value on each pass, also when the
    // item ends up disabled. handlingUI does the same for the batch command.
    if (name == QLatin1String("addCustomPresetAction:") && state)
        state->fileMenuValidationFlag = !state->fileMenuValidationFlag;
    const quint64 mode = currentMode();
    // Returns for every item, so nothing below runs while restricted. In mode 100 without
    // progress, batch, custom preset, HDR merge, About and plug-in installation are enabled; in
    // mode 99 the first three are disabled. With progress in mode 100, batch and custom preset
    // stay enabled but the merge, About and installation do not.
    if (isRestricted()) {
        auto* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
        const bool progress = window && QXProgress::isProgressActive(window);
        const bool startOrMerge = mode == 100 || mode == 200;
        if (name == QLatin1String("batchProcessingAction:") || name == QLatin1String("addCustomPresetAction:"))
            return startOrMerge;
        // The merge opens its own panel: not while modal work runs.
        if (name == QLatin1String("mergeToHDR:"))
            return startOrMerge && !progress;
        if (name == QLatin1String("onAbout:") || name == QLatin1String("installPlugins:"))
            return !progress;
        // The help items work in every restricted state, even during progress. They are recognised
        // by name or by a tag from 1200 to 1207, both ends included.
        return name == QLatin1String("onUserGuide:") || name == QLatin1String("onVideoTutorials:")
            || name == QLatin1String("onQuorbeckBlog:") || (tag >= kHelpFirstItem && tag <= kHelpLastItem);
    }
    const auto images = processor();
    const auto layer = activeLayer();
    // The shortcut is set again on each validation, before the mode is tested, so a disabled item
    // also shows the current localized key.
    if (name == QLatin1String("onRotateLeft:") || name == QLatin1String("onRotateRight:")) {
        const bool left = name == QLatin1String("onRotateLeft:");
        qxview::updateKeyEquivalent(item, qxkeyequivalent::localizedKeyEquivalent(left ? QStringLiteral("[") : QStringLiteral("]"),
            left ? qxkeyequivalent::kOnRotateLeftAction : qxkeyequivalent::kOnRotateRightAction));
        return kRotateModes.contains(mode);
    }
    if (name == QLatin1String("flipHorizontalItemClick:") || name == QLatin1String("flipVerticalItemClick:"))
        return kRotateModes.contains(mode);
    // Both the mode, as judged by the layer menu controller, and the processor's room for another
    // layer must agree; a missing controller or processor disables the item.
    if (name == QLatin1String("addAdjustmentLayerAction:") || name == QLatin1String("addCustomTextureAction:")) {
        QXLayerMenuController* layers = QXLayerMenuController::layerMenuControllerForDocument(mainModel());
        return layers && layers->validModeForLayersMenuItem() && images && images->canAddNewLayers();
    }
    // Recognises a submenu by its QObject parent, not by a name or tag. A submenu of the Layers
    // menu must therefore be created with that menu as its parent, or it misses this rule and
    // falls through to the later ones.
    if (item->menu() && item->menu()->parent() == menuWithTag(kLayersMenu))
        return !kToolModes.contains(mode) && !item->menu()->isEmpty();
    if (name == QLatin1String("showEffectsPopover:"))
        return images && images->canAddNewFilters() && validModeForFiltersMenu();
    // Only a layer with sublayers can be rasterized, and never the initial layer. The comparison
    // is by address, so it asks whether the two are the same object, not whether their content is
    // equal.
    if (name == QLatin1String("rasterizeLayer:"))
        return validModeForFiltersMenu() && layer && !layer->subLayers().isEmpty() && images
            && static_cast<const void*>(images->initialLayer().get()) != static_cast<const void*>(layer.get());
    // The count comes from the document's processor wrapper, so with zero filters there is nothing
    // to reset or delete and both items are disabled.
    if (name == QLatin1String("resetFilters:") || name == QLatin1String("deleteAllFilters:")) {
        const auto model = mainModel();
        const auto wrapper = model ? model->imageProcessorWrapper() : nullptr;
        return validModeForFiltersMenu() && wrapper && wrapper->filtersCount() != 0;
    }
    // Without a document the item is hidden as well as disabled. Otherwise its title names what
    // choosing it will do, so it reads "Hide" while the info is available.
    if (name == QLatin1String("showAdditionalImageInfo:")) {
        item->setVisible(bool(state));
        item->setText(state && state->isImageInfoAvailable() ? localized("Hide Image Info") : localized("Show Image Info"));
        return bool(state);
    }
    if (name == QLatin1String("onCompare:"))
        return validateCompareMenuItem(item);
    // A modal widget other than the active window counts as a sheet and disables the preview, even
    // in modes 1 and 2.
    if (name == QLatin1String("onFullScreenPreview:")) {
        QWidget* window = QApplication::activeWindow();
        const bool sheet = window && QApplication::activeModalWidget() && QApplication::activeModalWidget() != window;
        return (mode == 1 || mode == 2) && !sheet;
    }
    // The tick and the enabled state are separate: clipping can be shown, and ticked, while the
    // mode for changing it is unavailable.
    if (name == QLatin1String("onShowHideClipping:")) {
        item->setChecked(state && state->isClippedPixelsShown());
        return state && state->isClippedPixelsModeAvailable();
    }
    if (name == QLatin1String("onShowOrHideHisto:") || name == QLatin1String("onShowOrHideLayers:")
        || name == QLatin1String("showOrHideLeftToolbar:") || name == QLatin1String("showOrHidePresets:")
        || name == QLatin1String("showOrHideAllToolbars:"))
        return validModeForViewMenu();
    // Sets only the tick and does not return; whether the item is enabled is decided by the
    // registration test on the last line.
    if (name == QLatin1String("toggleTouchBarStrip:"))
        item->setChecked(QXUserDefaults::standard().boolForKey(QXTouchBarControllerProtocol::kQXTouchBarStripVisibleKey));
    if (name == QLatin1String("onShowDebugWindow:"))
        return true;
    // Items with a command of their own; submenu carriers follow their submenu.
    if (name == QLatin1String("currentLayer:") || name == QLatin1String("maskMenuAction:"))
        return item->menu() && !item->menu()->isEmpty();
    // An item whose name has no entry in m_actions is disabled, since choosing it could run
    // nothing. Items without a name pass, which covers rows that carry their own triggered
    // connection.
    return m_actions.count(name) > 0 || name.isEmpty();
}

// Lets the document's validator decide on visibility, title, shortcut and enabled state by the
// mark that belongs to the identifier. Without a validator the item is disabled and its look is
// left as it was.
bool QXMainMenuController::handlingUI(QAction* item)
{
    const qint64 mark = QXUserInterfaceService::sharedInstance().markForIdentifier(item->property(kIdentifierProperty).toString());
    const auto model = mainModel();
    const auto validator = model ? model->validator() : nullptr;
    if (!validator)
        return false;
    item->setVisible(!validator->hiddenMark(mark));
    // Title and shortcut are optional answers: when the validator gives none, the item keeps the
    // one it has.
    if (const auto title = validator->titleMark(mark))
        qxview::updateTitle(item, *title);
    if (const auto key = validator->keyEquivalentMark(mark))
        qxview::updateKeyEquivalent(item, *key);
    validateStateForMenuItem(item, mark);
    return validator->enabledMark(mark);
}

void QXMainMenuController::validateStateForMenuItem(QAction* item, qint64 mark)
{
    const auto state = appState();
    if (!state)
        return;
    if (mark == kQXUIIdBatch)
        state->fileMenuValidationFlag = !state->fileMenuValidationFlag;
    else if (mark == kQXUIIdSingleViewMode) {
        // Must come before the tick is set, because a QAction shows a tick only while it is
        // checkable.
        item->setCheckable(true);
        item->setChecked(state->isSingleViewMode());
    }
}

// The tick follows whether comparing is on, independently of the mode, while the item itself is
// enabled in modes 2 and 6 only.
bool QXMainMenuController::validateCompareMenuItem(QAction* item)
{
    const auto state = appState();
    item->setChecked(state && state->compareEnabled());
    qxview::updateKeyEquivalent(item, qxkeyequivalent::localizedKeyEquivalent(QStringLiteral(";"), QString()));
    return state && (state->currentMode() == 2 || state->currentMode() == 6);
}

// Covers the items directly in each top-level menu; it does not go down into submenus, whose rows
// get their state when they are built.
void QXMainMenuController::validateAllMenus()
{
    if (!m_mainMenu)
        return;
    for (QAction* entry : m_mainMenu->actions()) {
        QMenu* menu = entry->menu();
        if (!menu)
            continue;
        // Has to run before the items are listed, because preparing can replace them: a list taken
        // earlier would hold actions already removed and due for deletion.
        menuNeedsUpdate(menu);
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateMenuItem(item));
    }
}

// ---- preparing a menu before it opens

void QXMainMenuController::menuNeedsUpdate(QMenu* menu)
{
    if (!menu)
        return;
    // The tag sits on the menu's own action, the entry in the menu bar, not on the QMenu. Menus
    // without a case here have no parts to rebuild.
    const qint64 tag = qxmenu::tag(menu->menuAction());
    switch (tag) {
    case kFileMenu:
        if (QAction* samples = qxmenu::itemWithTag(menu, kFileSamplesItem))
            samples->setEnabled(currentMode() != 99);
        break;
    case kToolsMenu: prepareToolsMenu(menu); break;
    case kViewMenu: prepareViewMenu(menu); break;
    case kMaskMenu: prepareMaskMenu(menu); break;
    case kLayersMenu: prepareLayersMenu(menu); break;
    case kFiltersMenu: prepareFiltersMenu(menu); break;
    case kPluginsMenu: preparePluginsMenu(menu); break;
    default: break;
    }
}

void QXMainMenuController::prepareToolsMenu(QMenu* menu)
{
    removeMenuItemForPSPluginMode(qxmenu::itemWithTag(menu, kToolsCropItem), menu);
    // The tag gives the mode: 604 - 600 = 4, so the item tagged 604 is ticked in mode 4 and the
    // others lose their tick. A tag below 600 becomes a huge number in the unsigned cast instead
    // of a small mode.
    for (QAction* item : menu->actions())
        if (item->isCheckable())
            item->setChecked(quint64(optionSegmentModeForToolSubmenuItemTag(qxmenu::tag(item))) == currentMode());
}

// The toggles are retitled rather than ticked. With only the presets visible, the side toolbar
// item reads "Show", the presets item "Hide" and the all-toolbars item "Hide", since one visible
// part is enough. Without a document all five read "Show".
void QXMainMenuController::prepareViewMenu(QMenu* menu)
{
    const auto state = appState();
    const bool adjusters = state && state->isAdjustersVisible();
    const bool presets = state && state->isPresetsVisible();
    const struct {
        qint64 tag;
        const char* hide;
        const char* show;
        bool shown;
    } toggles[] = {
        { kHistogramToggle, "Hide Histogram", "Show Histogram", state && state->histogramVisible() },
        { kLayersToggle, "Hide Layers", "Show Layers", state && state->layersVisible() },
        { kSideToolbarToggle, "Hide Side Toolbar", "Show Side Toolbar", adjusters },
        { kPresetsToggle, "Hide Presets", "Show Presets", presets },
        { kAllToolbarsToggle, "Hide All Toolbars", "Show All Toolbars", adjusters || presets },
    };
    for (const auto& toggle : toggles)
        if (QAction* item = qxmenu::itemWithTag(menu, toggle.tag))
            item->setText(localized(toggle.shown ? toggle.hide : toggle.show));
    addBackgroundSubMenuIfNeeded(menu);
}

void QXMainMenuController::addBackgroundSubMenuIfNeeded(QMenu* menu)
{
    // The item and separator of the previous pass go first, before the early returns, so that a
    // state without a Background submenu does not keep an old one, and before the anchor's index
    // is taken, so that it does not count them.
    for (qint64 tag : { qint64(kBackgroundItem), qint64(kBackgroundSeparator) })
        if (QAction* item = qxmenu::itemWithTag(menu, tag)) {
            menu->removeAction(item);
            item->deleteLater();
        }
    auto* application = QXApplicationDelegateProtocol::shared();
    if (kRestrictingModes.contains(currentMode()) || !application
        || !application->isDocumentWindow(QApplication::activeWindow()))
        return;
    const int anchor = qxmenu::indexOfItemWithTag(menu, kBackgroundAnchor);
    const auto model = mainModel();
    auto* content = model ? dynamic_cast<QXMainProtocol*>(model->mainViewController()) : nullptr;
    auto* canvas = content ? dynamic_cast<QXColorSelectionMenuDelegate*>(content->previewHandler()) : nullptr;
    // The new items go in at anchor - 1, so an anchor that is missing or is the first item leaves
    // no valid place for them.
    if (anchor < 1 || !canvas)
        return;
    // The canvas's own colour menu decides (tick, canvas, saved choice); its rows show here.
    if (m_backgroundColors)
        m_backgroundColors->deleteLater();
    m_backgroundColors = QXBackgroundColorSelectionMenu::menuWithType(0, canvas);
    if (!m_backgroundColors)
        return;
    // Never shown itself, so it does not delete itself: it goes with the next one or with us.
    m_backgroundColors->setParent(this);
    const auto state = appState();
    // Done before the rows are built, because their ticks are read from this menu. Without a
    // document state the saved choice is selected.
    m_backgroundColors->selectItemWithIndex(state ? state->selectedBackgroundColorIdx : QXColorSelectionMenu::kSavedIndex);
    auto* colours = new QMenu(menu);
    for (int position = 0; position < m_backgroundColors->rowCount(); ++position) {
        const auto colour = QXBackgroundColors::itemAtIndex(m_backgroundColors->colorIndexForPosition(position));
        // A skipped colour does not renumber the others. If position 1 has no colour, the second
        // visible row still stands for position 2 and passes 2 to selectBackground.
        if (!colour)
            continue;
        QAction* row = colours->addAction(qxmenu::itemText(QXSLocalization::localizedStringForKey(colour->name())));
        row->setCheckable(true);
        row->setChecked(m_backgroundColors->isRowChecked(position));
        // The row keeps a QPointer, not a plain pointer, because the next pass deletes this colour
        // menu and a row from the earlier pass may still exist then.
        QPointer<QXColorSelectionMenu> owner = m_backgroundColors;
        connect(row, &QAction::triggered, this,
            whileAlive(owner, [position](auto* owner) { owner->selectBackground(position); }));
    }
    QAction* background = new QAction(localized("Background"), menu);
    qxmenu::setTag(background, kBackgroundItem);
    background->setMenu(colours);
    QAction* separator = new QAction(menu);
    separator->setSeparator(true);
    qxmenu::setTag(separator, kBackgroundSeparator);
    // Both go in at the same index, so the one inserted last ends up on top. With the anchor at 5,
    // the separator lands at 4 and Background at 5, and the item that was at 4 moves to 6, just
    // above the anchor.
    qxmenu::insertItem(menu, background, anchor - 1);
    qxmenu::insertItem(menu, separator, anchor - 1);
}

// Appends a row for each visible item of the source and leaves what the menu already holds, so
// callers empty it first. A null source adds nothing.
void QXMainMenuController::fillFromSuperMenu(QMenu* menu, const std::shared_ptr<QXSuperMenu>& source)
{
    if (!source)
        return;
    for (const auto& row : source->items()) {
        if (!row || row->isHidden())
            continue;
        if (row->isSeparatorItem()) {
            menu->addSeparator();
            continue;
        }
        // Runs before the title, enabled state and tick are read, so that what it changes on the
        // row appears in the action made below.
        row->validateStateMenu();
        // The layer menus' standard form keeps its titles as keys and opens real submenus.
        const auto* layerRow = dynamic_cast<const QXLayerMenuItem*>(row.get());
        QAction* item = menu->addAction(
            qxmenu::itemText(layerRow ? QXSLocalization::localizedStringForKey(row->title()) : row->title()));
        item->setEnabled(row->isEnabled());
        // Submenus are filled by recursion. A row that opens one gets no tick and no triggered
        // connection, and it is disabled when its submenu ends up empty, even if the row itself is
        // enabled.
        if (layerRow && layerRow->submenu()) {
            auto* submenu = new QMenu(menu);
            fillFromSuperMenu(submenu, layerRow->submenu());
            item->setMenu(submenu);
            item->setEnabled(row->isEnabled() && !submenu->isEmpty());
            continue;
        }
        // State 0 gives a plain item and 1 a ticked one; any other value gives a checkable item
        // without a tick.
        if (row->state() != 0) {
            item->setCheckable(true);
            item->setChecked(row->state() == 1);
        }
        // The action does not keep its row alive. That is why the prepare methods store the source
        // in a member before calling this: a source held only by a local variable could be gone
        // before the user chooses a row.
        std::weak_ptr<QXSuperMenuItem> weakRow = row;
        connect(
            item, &QAction::triggered, this, whileAlive(weakRow, [](const auto& held) { held->perform(); }));
    }
}

void QXMainMenuController::prepareLayersMenu(QMenu* menu)
{
    QAction* current = qxmenu::itemWithTag(menu, kActiveLayerItem);
    QMenu* submenu = current ? current->menu() : nullptr;
    if (!submenu)
        return;
    // actions() returns a copy of the list, so removing while looping skips no item. Deletion is
    // deferred because an action may still be in use when its menu is rebuilt.
    for (QAction* item : submenu->actions()) {
        submenu->removeAction(item);
        item->deleteLater();
    }
    const auto layer = activeLayer();
    QXLayerMenuController* layers = QXLayerMenuController::layerMenuControllerForDocument(mainModel());
    // Without a layer or controller the source is null and the submenu stays empty, which makes
    // validateMenuItem disable the item that carries it.
    m_layerSource = layers && layer ? layers->menuForLayer(layer) : nullptr;
    fillFromSuperMenu(submenu, m_layerSource);
}

// Rebuilds the rows of the edited layer above the menu's fixed items. Fixed means a tag above 709:
// an item tagged 710 is set aside and put back at the end, while one tagged 709 or less, the
// previous separator included, is deleted.
void QXMainMenuController::prepareMaskMenu(QMenu* menu)
{
    QList<QAction*> kept;
    for (QAction* item : menu->actions())
        if (qxmenu::tag(item) > kMaskKeptItemsAbove)
            kept << item;
    for (QAction* item : menu->actions()) {
        menu->removeAction(item);
        if (!kept.contains(item))
            item->deleteLater();
    }
    // The processor the document is working with comes first and its main one is the fallback; in
    // the same way the edited layer is preferred to the active one. If no layer is found, only the
    // fixed items return.
    const auto model = mainModel();
    const auto state = appState();
    auto images = state ? std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()) : nullptr;
    if (!images && model)
        images = model->imageProcessor();
    std::shared_ptr<QXIPLayer> layer = images ? images->editedLayer() : nullptr;
    if (!layer && images)
        layer = std::dynamic_pointer_cast<QXIPLayer>(images->activeLayer());
    m_maskSource = model && layer ? model->editMaskMenuForLayer(layer, 0) : nullptr;
    fillFromSuperMenu(menu, m_maskSource);
    if (!kept.isEmpty()) {
        menu->addSeparator();
        menu->addActions(kept);
    }
}

// Fits the three lens items to the active layer: a raw image layer gets all of them, another image
// layer only defringe, and an adjustment layer or no layer none. removeAction takes an item out
// without deleting it, so the same three actions can come back later.
void QXMainMenuController::prepareFiltersMenu(QMenu* menu)
{
    removeMenuItemForPSPluginMode(qxmenu::itemWithTag(menu, kFiltersPluginItemA), menu);
    removeMenuItemForPSPluginMode(qxmenu::itemWithTag(menu, kFiltersPluginItemB), menu);
    const auto layer = activeLayer();
    QAction* lens = m_lensDistortionItem;
    QAction* aberration = m_chromaticAberrationItem;
    QAction* defringe = m_defringeItem;
    const auto inMenu = [menu](QAction* item) { return item && menu->actions().contains(item); };
    if (layer && !layer->isAdjustmentLayer() && layer->isRaw()) {
        // Lens distortion stands for the pair: it and chromatic aberration are put in and taken
        // out together, so testing one is enough. Code that moves only one of them would break
        // this.
        if (!inMenu(lens)) {
            const int index = menu->actions().indexOf(defringe);
            if (index >= 0) {
                // Inserted in reverse at the same index. With defringe at 6, aberration goes to 6
                // and then lens to 6, which gives lens 6, aberration 7 and defringe 8.
                qxmenu::insertItem(menu, aberration, index);
                qxmenu::insertItem(menu, lens, index);
            } else {
                menu->addAction(lens);
                menu->addAction(aberration);
            }
        }
        if (!inMenu(defringe))
            menu->addAction(defringe);
    } else if (layer && !layer->isAdjustmentLayer()) {
        if (inMenu(lens)) {
            menu->removeAction(lens);
            menu->removeAction(aberration);
        }
        if (!inMenu(defringe))
            menu->addAction(defringe);
    } else {
        // An adjustment layer, or no layer at all: no lens corrections.
        menu->removeAction(lens);
        menu->removeAction(aberration);
        menu->removeAction(defringe);
    }
    // The ticks are set for items outside the menu too, so an item is already right when it
    // returns; without a layer all three are cleared.
    lens->setChecked(layer && KRCommon::fixLensDistortionEnabledForLayer(QXLensLayerRef { layer }));
    aberration->setChecked(layer && KRCommon::removeChromaticAberrationEnabledForLayer(QXLensLayerRef { layer }));
    defringe->setChecked(layer && KRCommon::defringeEnabledForLayer(QXLensLayerRef { layer }));
}

void QXMainMenuController::preparePluginsMenu(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        menu->removeAction(item);
        item->deleteLater();
    }
    const auto model = mainModel();
    // The new source replaces the old one only after the old rows have left the menu. Without a
    // document the menu stays empty.
    m_pluginsSource = model ? model->pluginsMenuWithType(0) : nullptr;
    fillFromSuperMenu(menu, m_pluginsSource);
}
