/*
 * Builds the menus that act on a document's image layers, decides which entries are enabled and
 * carries out the choices. Entries made by menuItemWithTitle() have an action name and a validator
 * that asks validateMenuItem(), which judges them by name, tag and the layer they carry.
 * Blend-mode entries carry a mode instead and act on m_layer, so that must be set before one is
 * chosen. The model and that layer are held weakly, so code locks them on use and copes with their
 * absence. Popover blend menus preview inside a temporary history, which has to be cancelled
 * before the final choice is set.
 */
#include "Classes/Layers/QXLayerMenuController.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Document/Base/QXPlatformDocument.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Layers/QXLayerPictograms.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXLayerListProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXRunLoop.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// Sent through sendMark() when a blend mode is highlighted or chosen, and when a preset is saved
// or all filters are reset.
constexpr qint64 kChangeModeReactionMark = 195;
const QString kControllerObjectName = QStringLiteral("QXLayerMenuController");
const QList<quint64> kLayersMenuModes { 2, 1, 9, 10, 1008, 1007 };

// Null when the item carries something other than a mode: QVariant::value() gives an empty pointer
// on a type mismatch. Separators in a blend menu hold a null mode, so they read as null here as
// well, and callers use that to skip them.
std::shared_ptr<QXBlendMode> blendModeOf(const QXSuperMenuItem& item)
{
    return item.representedObject().value<std::shared_ptr<QXBlendMode>>();
}

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// The main-menu forms built so far, for the link removal when a document closes.
std::vector<std::weak_ptr<QXSuperMenu>>& mainMenuForms()
{
    // Weak pointers, so the list does not keep a menu alive once its owner lets it go. It is a
    // function-local static shared by the controllers of all documents.
    static std::vector<std::weak_ptr<QXSuperMenu>> forms;
    return forms;
}

QXLayerMenuController::PresetCreator& presetCreator()
{
    // One hook for the whole process, empty until setPresetCreator() is called. createPreset()
    // tests it before calling, because invoking an empty std::function throws.
    static QXLayerMenuController::PresetCreator creator;
    return creator;
}

// One row of the table in itemForMark(). The title is the localisation key, and the action points
// to one of the class's static names, which outlive the table.
struct MarkItem {
    qint64 mark;
    const char* title;
    const QString* action;
};

} // namespace

// The timer is single-shot, so each start leads to at most one showDenoisingProgress() call, 10000
// ms (ten seconds) later. Stopping it earlier means the progress does not appear for short work.
QXLayerMenuController::QXLayerMenuController(std::shared_ptr<QXUIReactionProtocol> reaction, QObject* parent)
    : QObject(parent)
    , m_reaction(std::move(reaction))
{
    m_denoisingTimer.setSingleShot(true);
    m_denoisingTimer.setInterval(kDenoisingProgressDelayMs);
    QObject::connect(&m_denoisingTimer, &QTimer::timeout, this, [this] { showDenoisingProgress(); });
}

QXLayerMenuController::~QXLayerMenuController() = default;

// Looks through the document's direct children for a controller with the fixed object name and
// makes one only if none is found. The name matters: a controller that someone else parented to
// the document under another name is not picked up. The class has no Q_OBJECT, hence dynamic_cast
// rather than qobject_cast. Null without a model or document object.
QXLayerMenuController* QXLayerMenuController::layerMenuControllerForDocument(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    QObject* document = mainModel ? mainModel->documentObject() : nullptr;
    if (!document)
        return nullptr;
    for (QObject* child : document->children())
        if (auto* found = dynamic_cast<QXLayerMenuController*>(child);
            found && found->objectName() == kControllerObjectName)
            return found;
    // No reaction handler is passed, so sendMark() falls back to the model's. The document is the
    // parent and therefore deletes the controller; callers must not.
    auto* controller = new QXLayerMenuController(nullptr, document);
    controller->setObjectName(kControllerObjectName);
    controller->setMainModel(mainModel);
    return controller;
}

// Keeps the model weakly and, when it has a document, watches for that document's closing. A null
// model simply unsets the link and adds no observer.
void QXLayerMenuController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    m_mainModel = mainModel;
    QObject* document = mainModel ? mainModel->documentObject() : nullptr;
    if (!document)
        return;
    // A closed document leaves no layer in any main-menu item.
    auto* observer = new QXNotificationObserver(QXPlatformDocument::QXDocumentWillCloseNotification, document,
                                                [](const QXNotification&) { removeLinksToLayer(); });
    // The observer is released with the controller. The lambda captures only the observer pointer,
    // because destroyed is emitted from the QObject destructor, when this class's own members are
    // already gone.
    QObject::connect(this, &QObject::destroyed, [observer] { delete observer; });
}

QXLayerListProtocol* QXLayerMenuController::layerListInstance() const
{
    // The list is a plain pointer, so the QPointer to its view stands guard for it: once the view
    // is destroyed the QPointer turns null and the stale list pointer is no longer handed out.
    return m_layerListObject ? m_layerList : nullptr;
}

// Both members must change together, since layerListInstance() trusts m_layerList only while
// m_layerListObject is set. A list without a view therefore reads back as null.
void QXLayerMenuController::setLayerListInstance(QXLayerListProtocol* list)
{
    m_layerList = list;
    m_layerListObject = list ? dynamic_cast<QObject*>(list->view()) : nullptr;
}

void QXLayerMenuController::setPresetCreator(PresetCreator creator)
{
    presetCreator() = std::move(creator);
}

// Null once the model is gone or when it has no processor, so callers test the result. Holding the
// returned pointer in a local keeps the processor alive for the length of the action.
std::shared_ptr<QXRavxProcessor> QXLayerMenuController::processor() const
{
    const auto model = mainModel();
    return model ? model->imageProcessor() : nullptr;
}

std::shared_ptr<QXHistoryManagerProtocol> QXLayerMenuController::historyManager() const
{
    const auto model = mainModel();
    return model ? model->historyManager() : nullptr;
}

QWidget* QXLayerMenuController::currentWindow() const
{
    const auto model = mainModel();
    if (!model)
        return nullptr;
    const auto state = model->appState();
    // A null state, a null current window and an object that is not a widget all end in the same
    // place: the main view's window is used instead. The result can still be null.
    if (auto* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr)
        return window;
    QWidget* view = model->mainViewController();
    return view ? view->window() : nullptr;
}

// False without a model or app state, which disables the entries that depend on the mode.
bool QXLayerMenuController::validModeForLayersMenuItem() const
{
    const auto model = mainModel();
    const auto state = model ? model->appState() : nullptr;
    return state && state->isCurrentMode(kLayersMenuModes);
}

bool QXLayerMenuController::canAddNewLayers() const
{
    const auto images = processor();
    return images && images->canAddNewLayers();
}

// The original layer is the first in the processor's list, compared by pointer. A null layer, a
// missing processor or an empty list gives false, so a null layer does not count as the bottom
// one.
bool QXLayerMenuController::isOriginalLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    const auto images = processor();
    return layer && images && !images->layers().isEmpty() && images->layers().first() == layer;
}

// The handler given to the constructor wins over the model's. With neither, the mark is dropped
// silently and the calling action carries on.
void QXLayerMenuController::sendMark(qint64 mark) const
{
    const auto model = mainModel();
    const auto reaction = m_reaction ? m_reaction : (model ? model->reaction() : nullptr);
    if (reaction)
        reaction->reactionMark(mark);
}

// A missing model or validator counts as not hidden, so entries are left out only when a validator
// says so.
bool QXLayerMenuController::markHidden(qint64 mark) const
{
    const auto model = mainModel();
    const auto validator = model ? model->validator() : nullptr;
    return validator && validator->hiddenMark(mark);
}

// ---------------------------------------------------------------- menus

std::shared_ptr<QXSuperMenu> QXLayerMenuController::newMenu(int type) const
{
    // Any type other than the popover one gets the plain menu; contextMenuForLayer() turns unknown
    // types away before it comes to this.
    if (type == PopoverMenu)
        return std::make_shared<QXASuperMenu>();
    return std::make_shared<QXSuperMenu>();
}

std::shared_ptr<QXLayerMenuItem> QXLayerMenuController::menuItemWithTitle(
    const QString& title, const QString& action, int type, std::function<void(QXSuperMenuItem&)> run)
{
    // The standard form's titles stay keys: the main menu localises them.
    auto item = std::make_shared<QXLayerMenuItem>(type == PopoverMenu ? localized(title) : title, action,
                                                  type == StandardMenu);
    // Menus can outlive the controller, so both callbacks hold it through a QPointer and not as a
    // bare this.
    const QPointer<QXLayerMenuController> self(this);
    // Parent entries such as "Blend" pass an empty function and get no action here. showMenu()
    // relies on that to recognise the entries whose submenu it has to open.
    if (run)
        item->setAction(whileAlive(self, [run](auto*, QXSuperMenuItem& sender) { run(sender); }));
    // Once the controller is gone the validator answers false, so an entry left in a surviving
    // menu is shown disabled.
    item->setValidator([self](QXSuperMenuItem& sender) { return self && self->validateMenuItem(sender); });
    return item;
}

// Gives null for a hidden mark and for one that is not in the table, so callers must check before
// using the entry or pass it through addItem(), which drops nulls.
std::shared_ptr<QXLayerMenuItem> QXLayerMenuController::itemForMark(qint64 mark, int type)
{
    if (markHidden(mark))
        return nullptr;
    const MarkItem table[] = {
        { QXUIIdAllFiltersRemove, "Delete All Filters", &kDeleteAllFilters },
        { QXUIIdLayersMergeVisible, "Merge All Visible Layers", &kMergeVisible },
        { QXUIIdLayersMergeAll, "Merge All Layers", &kMergeAll },
        { QXUIIdLayersCreateStampedLayer, "Create New Stamped Layer", &kMergeToStamped },
        { QXUIIdLayerRasterize, "Rasterize Layer", &kRasterizeLayer },
        { QXUIIdAddOriginalImageLayer, "Add New Original Image Layer", &kAddOriginalImageLayer },
    };
    for (const MarkItem& row : table) {
        if (row.mark != mark)
            continue;
        // Copied out of the table because the lambda runs long after this local array is gone. At
        // click time the name picks the method: with kMergeAll, for example, it calls
        // menuItemMergeAllLayersPressed().
        const QString action = *row.action;
        return menuItemWithTitle(QString::fromUtf8(row.title), action, type, [this, action](QXSuperMenuItem& sender) {
            if (action == kDeleteAllFilters)
                deleteAllFilters(sender);
            else if (action == kMergeVisible)
                menuItemMergeVisibleLayersPressed();
            else if (action == kMergeAll)
                menuItemMergeAllLayersPressed();
            else if (action == kMergeToStamped)
                menuItemMergeToStampedLayerPressed();
            else if (action == kRasterizeLayer)
                menuItemRasterizeLayerPressed(sender);
            else if (action == kAddOriginalImageLayer)
                menuItemAddOriginalImageLayerPressed();
        });
    }
    return nullptr;
}

namespace {

// Lets callers pass the result of itemForMark() straight on: a hidden entry comes as null and is
// left out.
void addItem(const std::shared_ptr<QXSuperMenu>& menu, std::shared_ptr<QXSuperMenuItem> item)
{
    if (item)
        menu->addItem(std::move(item));
}

} // namespace

// Adds the entries in display order, then hands the layer to the top-level ones. The standard form
// has the preset and filter entries on top of the common ones, and only that form is recorded for
// link removal. An unknown type is logged and answered with null.
std::shared_ptr<QXSuperMenu> QXLayerMenuController::contextMenuForLayer(const std::shared_ptr<QXIPLayer>& layer,
                                                                        int type)
{
    if (type != StandardMenu && type != PopoverMenu) {
        qWarning().noquote() << kOtherCasesMessage.arg(QStringLiteral("QXLayerMenuController.cpp"))
                                    .arg(__LINE__)
                                    .arg(QString::fromLatin1(Q_FUNC_INFO));
        return nullptr;
    }
    // Set after the type check, so a refused call leaves the previous layer in place. The blend
    // actions read m_layer, as their entries carry a mode and not a layer.
    m_layer = layer;
    const auto menu = newMenu(type);
    const auto separator = [] { return QXSuperMenuItem::separatorItem(); };
    addItem(menu, menuItemWithTitle(QStringLiteral("Show/Hide Layer"), kShowHideLayer, type,
                                    [this](QXSuperMenuItem& s) { showHideLayer(s); }));
    addItem(menu, separator());
    addItem(menu, menuItemWithTitle(QStringLiteral("Delete Layer"), kDeleteLayer, type,
                                    [this](QXSuperMenuItem& s) { deleteLayer(s); }));
    addItem(menu, itemForMark(QXUIIdLayerRasterize, type));
    addItem(menu, menuItemWithTitle(QStringLiteral("Duplicate Layer"), kDuplicateLayer, type,
                                    [this](QXSuperMenuItem& s) { duplicateLayer(s); }));
    addItem(menu, menuItemWithTitle(QStringLiteral("Rename Layer\u2026"), kRenameLayer, type,
                                    [this](QXSuperMenuItem& s) { renameLayer(s); }));
    addItem(menu, separator());
    if (type == StandardMenu) {
        addItem(menu, menuItemWithTitle(QStringLiteral("Save Filters Preset..."), kCreatePreset, type,
                                        [this](QXSuperMenuItem& s) { createPreset(s); }));
        addItem(menu, menuItemWithTitle(QStringLiteral("Reset All Filters"), kResetAllFilters, type,
                                        [this](QXSuperMenuItem& s) { resetAllFilters(s); }));
        addItem(menu, itemForMark(QXUIIdAllFiltersRemove, type));
        addItem(menu, separator());
    }

    const auto model = mainModel();
    // The empty action name together with the tag is how validateMenuItem() recognises this parent
    // entry, as it does "Image Mapping" and "Mask".
    auto blend = menuItemWithTitle(QStringLiteral("Blend"), QString(), type, {});
    blend->setTag(kBlendItemTag);
    // The popover form takes the history manager and so gets previews; the standard form is built
    // without them and changes the mode only on a choice.
    auto blendMenu = type == PopoverMenu ? blendModeMenuForLayer(layer, historyManager(), this, true)
                                         : blendModeMenuForLayer(layer, this, true, StandardMenu);
    if (blendMenu) {
        const QPointer<QXLayerMenuController> self(this);
        const bool standard = type == StandardMenu;
        const std::weak_ptr<QXIPLayer> weakLayer = layer; // the main menu keeps its items past the document
        // Entries from blendModeMenuForLayer() come without a validator, so they get one here. In
        // the standard form it also refreshes the tick, because that menu may be reused after the
        // layer's mode has changed. The popover form has its ticks refreshed by the show callback
        // when a history manager is present.
        for (const auto& item : blendMenu->items())
            if (!item->isSeparatorItem())
                item->setValidator([self, standard, weakLayer](QXSuperMenuItem& sender) {
                    if (!self)
                        return false;
                    if (standard) {
                        const auto mode = blendModeOf(sender);
                        const auto held = weakLayer.lock();
                        const auto current = held ? held->blendMode() : nullptr;
                        sender.setState(mode && current && mode->identifier() == current->identifier()
                                            ? QXSuperMenuItem::OnState
                                            : QXSuperMenuItem::OffState);
                    }
                    return self->validModeForLayersMenuItem();
                });
    }
    blend->setSubmenu(blendMenu);
    addItem(menu, blend);
    addItem(menu, separator());
    addItem(menu, texturMappingItemWithLayer(layer, type));
    addItem(menu, separator());
    auto mask = menuItemWithTitle(QStringLiteral("Mask"), QString(), type, {});
    mask->setTag(kMaskItemTag);
    // Without a model or a layer there is no submenu, and showMenu() then leaves the entry without
    // an action.
    mask->setSubmenu(model && layer ? model->editMaskMenuForLayer(layer, type == PopoverMenu ? 1 : 0) : nullptr);
    addItem(menu, mask);

    // Must follow the last addItem(), or later entries would have no layer. Only the top level is
    // covered: blend entries have to keep their modes, and the image-mapping choices receive the
    // layer in texturMappingItemWithLayer().
    const QVariant object = qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(layer));
    for (const auto& item : menu->items())
        item->setRepresentedObject(object);
    if (type == StandardMenu) {
        auto& forms = mainMenuForms();
        // Menus are built anew on each call, so expired entries are dropped first to keep the list
        // from growing with every rebuild.
        forms.erase(std::remove_if(forms.begin(), forms.end(), [](const auto& form) { return form.expired(); }),
                    forms.end());
        forms.push_back(menu);
    }
    return menu;
}

std::shared_ptr<QXLayerMenuItem> QXLayerMenuController::texturMappingItemWithLayer(
    const std::shared_ptr<QXIPLayer>& layer, int type)
{
    // The tag of each choice is the value given to setTextureScaleMode(), and titles sit at tag -
    // 1. Picking "Scale To Fit" (index 1) sends 2 to the layer; the next validation then ticks the
    // entry with tag 2 and clears 1 and 3. A new choice must keep this pairing.
    auto submenu = newMenu(type);
    auto parent = menuItemWithTitle(QStringLiteral("Image Mapping"), QString(), type, {});
    parent->setTag(kImageMappingItemTag);
    const QVariant object = qxcommands::objectForLayer(std::static_pointer_cast<QXLayerProtocol>(layer));
    const char* titles[] = { "Fill", "Scale To Fit", "Fit" };
    for (int tag = 1; tag <= 3; ++tag) {
        auto item = menuItemWithTitle(QString::fromLatin1(titles[tag - 1]), kSelectTextureScaleMode, type,
                                      [this](QXSuperMenuItem& s) { selectTextureScaleMode(s); });
        item->setTag(tag);
        // Set on each choice, since contextMenuForLayer() reaches only the parent entry.
        item->setRepresentedObject(object);
        if (type == PopoverMenu)
            item->settings().setRightMargin(23);
        submenu->addItem(item);
    }
    parent->setSubmenu(submenu);
    return parent;
}

std::shared_ptr<QXSuperMenu> QXLayerMenuController::addLayerContextMenu()
{
    // These entries carry no layer. They are enabled by the mode and by whether the processor
    // accepts another layer, so their actions do not depend on which layer was clicked.
    const auto menu = newMenu(PopoverMenu);
    auto adjustment = menuItemWithTitle(QStringLiteral("Add New Adjustment Layer"), kAddAdjustmentLayer, PopoverMenu,
                                        [this](QXSuperMenuItem&) { addAdjustmentLayerAction(); });
    adjustment->setImage(qxlayers::pictogram(qxlayers::kAdjustmentIcon));
    menu->addItem(adjustment);
    auto image = menuItemWithTitle(QStringLiteral("Add New Image Layer..."), kAddCustomTexture, PopoverMenu,
                                   [this](QXSuperMenuItem&) { addCustomTextureAction(); });
    image->setImage(qxlayers::pictogram(qxlayers::kCustomIcon));
    menu->addItem(image);
    // Null when the validator hides this mark, so the icon may be set only inside the check.
    if (auto original = itemForMark(QXUIIdAddOriginalImageLayer, PopoverMenu)) {
        original->setImage(qxlayers::pictogram(qxlayers::kCustomIcon));
        menu->addItem(original);
    }
    // No HDR-bracket item: this system's documents keep no brackets.
    menu->addItem(QXSuperMenuItem::separatorItem());
    if (auto stamped = itemForMark(QXUIIdLayersCreateStampedLayer, PopoverMenu)) {
        stamped->setImage(qxlayers::pictogram(qxlayers::kStampedIcon));
        menu->addItem(stamped);
    }
    return menu;
}

// Either entry may be hidden by its mark, so the menu can come back with two, one or no entries.
std::shared_ptr<QXSuperMenu> QXLayerMenuController::layersMenu()
{
    const auto menu = newMenu(PopoverMenu);
    addItem(menu, itemForMark(QXUIIdLayersMergeAll, PopoverMenu));
    addItem(menu, itemForMark(QXUIIdLayersMergeVisible, PopoverMenu));
    return menu;
}

// ---------------------------------------------------------------- validation

bool QXLayerMenuController::validateMenuItem(QXSuperMenuItem& item)
{
    // The facts that several checks share are gathered first. A missing layer or processor is
    // allowed here: count is then 0 for a missing processor and the flags for a missing layer are
    // false, and each check below deals with that itself.
    const auto layer = qxcommands::layerFromObject(item.representedObject());
    const auto* layerItem = dynamic_cast<const QXLayerMenuItem*>(&item);
    const QString action = layerItem ? layerItem->actionName() : QString();
    const auto images = processor();
    const qsizetype count = images ? images->layers().size() : 0;
    const bool bottom = isOriginalLayer(layer);
    const bool hasFilters = layer && !layer->subLayers().isEmpty();
    const bool mode = validModeForLayersMenuItem();

    // Parent entries are matched by tag and an empty action name. Checking both keeps a tag that
    // happens to have the same number on an ordinary entry from being taken for a parent.
    if (item.tag() == kBlendItemTag && action.isEmpty())
        return !bottom;
    // Needs a suitable mode and room for another layer, but no layer from the entry, since the
    // add-layer menu does not supply one.
    if (action == kAddAdjustmentLayer || action == kAddCustomTexture || action == kAddOriginalImageLayer
        || action == kMergeToStamped)
        return mode && canAddNewLayers();
    if (action == kMergeVisible)
        return mode && validateMergeVisibleLayersItem();
    if (action == kMergeAll)
        return mode && validateMergeAllLayersItem();
    // The title follows the layer each time the entry is validated: an enabled layer gives "Hide
    // Layer", a disabled or missing one "Show Layer". The text is set even when the entry ends up
    // disabled.
    if (action == kShowHideLayer) {
        // Not localised: the words joined as they are.
        item.setTitle((layer && layer->isEnabled() ? QStringLiteral("Hide") : QStringLiteral("Show"))
                      + QStringLiteral(" Layer"));
        return mode && !bottom;
    }
    // The count must be above 1, so the last remaining layer cannot be deleted; with more, the
    // processor still has its own say.
    if (action == kDeleteLayer)
        return mode && count > 1 && images && layer && images->canRemoveLayer(layer);
    if (action == kRasterizeLayer)
        return hasFilters && mode && !bottom;
    // images is not tested here because canAddNewLayers() is true only when there is a processor.
    // Keep that call ahead of canDuplicateLayer() in the condition.
    if (action == kDuplicateLayer)
        return mode && canAddNewLayers() && layer && images->canDuplicateLayer(layer);
    if (action == kRenameLayer)
        return mode && !bottom;
    // All three need a layer with at least one sublayer, as there would otherwise be nothing to
    // save, reset or delete.
    if (action == kCreatePreset || action == kResetAllFilters || action == kDeleteAllFilters)
        return hasFilters && mode;
    if (item.tag() == kImageMappingItemTag && action.isEmpty())
        return layer && !layer->isAdjustmentLayer() && !bottom;
    // These stay enabled, and validation serves to move the tick. Limits by layer kind are set on
    // the "Image Mapping" parent above.
    if (action == kSelectTextureScaleMode) {
        item.setState(layer && quint64(item.tag()) == layer->textureScaleMode() ? QXSuperMenuItem::OnState
                                                                                 : QXSuperMenuItem::OffState);
        return true;
    }
    if (item.tag() == kMaskItemTag && action.isEmpty())
        return !bottom;
    // An entry that matches no check is enabled, so a new action that needs limits must get its
    // own check before this.
    return true;
}

// Clears the links in the forms that still exist, then forgets them all. Forms built afterwards
// are recorded again by contextMenuForLayer().
void QXLayerMenuController::removeLinksToLayer()
{
    for (const auto& weak : mainMenuForms())
        if (const auto menu = weak.lock())
            removeRepresentedObjectsFromMenu(*menu);
    mainMenuForms().clear();
}

void QXLayerMenuController::removeRepresentedObjectsFromMenu(QXSuperMenu& menu)
{
    // Clearing the top level alone would not be enough: the image-mapping choices in a submenu
    // hold their own reference to the layer, hence the recursion.
    for (const auto& item : menu.items()) {
        item->setRepresentedObject(QVariant());
        if (const auto* layerItem = dynamic_cast<const QXLayerMenuItem*>(item.get()); layerItem && layerItem->submenu())
            removeRepresentedObjectsFromMenu(*layerItem->submenu());
    }
}

// ---------------------------------------------------------------- item actions

void QXLayerMenuController::showHideLayer(QXSuperMenuItem& sender)
{
    if (const auto layer = qxcommands::layerFromObject(sender.representedObject()))
        layer->setEnabled(!layer->isEnabled());
}

void QXLayerMenuController::deleteLayer(QXSuperMenuItem& sender)
{
    // The local pointer keeps the layer alive while the processor removes it. With no layer or
    // processor it returns before the event, so no removal is reported that did not take place.
    const auto layer = qxcommands::layerFromObject(sender.representedObject());
    const auto images = processor();
    if (!layer || !images)
        return;
    fireEvent(QXEditImageScreenAction::layerRemoved());
    images->removeLayer(layer);
}

void QXLayerMenuController::duplicateLayer(QXSuperMenuItem& sender)
{
    const auto layer = qxcommands::layerFromObject(sender.representedObject());
    const auto images = processor();
    if (!layer || !images)
        return;
    // Read once and used for both calls, so the progress ends on the window where it began even if
    // the current window changes during the copy.
    QWidget* window = currentWindow();
    QXProgress::beginProgressForWindow(window, localized(kLoadingTitle));
    images->duplicateLayer(layer);
    QXProgress::endProgressForWindow(window);
}

void QXLayerMenuController::renameLayer(QXSuperMenuItem& sender)
{
    // Changes no name itself; it only posts the notification with the layer as its object and
    // leaves the editing to whoever observes it.
    if (const auto layer = qxcommands::layerFromObject(sender.representedObject()))
        QXNotificationCenter::defaultCenter().post(kQXLayerShouldBeRenamedNotification, layer.get());
}

void QXLayerMenuController::createPreset(QXSuperMenuItem& sender)
{
    const auto layer = qxcommands::layerFromObject(sender.representedObject());
    // The mark goes out even when there is no layer or no preset creator; only the step after it
    // depends on them.
    sendMark(kChangeModeReactionMark);
    if (layer && presetCreator())
        presetCreator()(currentWindow(), layer, processor());
}

void QXLayerMenuController::resetAllFilters(QXSuperMenuItem& sender)
{
    const auto layer = qxcommands::layerFromObject(sender.representedObject());
    sendMark(kChangeModeReactionMark);
    if (!layer)
        return;
    // The reset comes before the event, and both are skipped without a layer, although the mark
    // has been sent by then.
    layer->resetAdjustmentLayers();
    fireEvent(QXEditImageScreenAction::filterResetAll());
}

void QXLayerMenuController::deleteAllFilters(QXSuperMenuItem& sender)
{
    // Deletes the filters by swapping in an empty workspace, unlike resetAllFilters(), which calls
    // resetAdjustmentLayers() on the layer.
    if (const auto layer = qxcommands::layerFromObject(sender.representedObject()))
        layer->setWorkspace(QXWorkspaceService::loadEmptyWorkspace());
}

void QXLayerMenuController::menuItemRasterizeLayerPressed(QXSuperMenuItem& sender)
{
    const auto layer = qxcommands::layerFromObject(sender.representedObject());
    if (const auto model = mainModel(); model && layer)
        model->rasterizeLayer(layer);
}

void QXLayerMenuController::selectTextureScaleMode(QXSuperMenuItem& sender)
{
    // The tag, 1 to 3, is the mode itself; see texturMappingItemWithLayer().
    if (const auto layer = qxcommands::layerFromObject(sender.representedObject()))
        layer->setTextureScaleMode(quint64(sender.tag()));
}

// ---------------------------------------------------------------- blend-mode menus

QList<std::shared_ptr<QXBlendMode>> QXLayerMenuController::blendModeInstancesIncludeDelimeters(bool includeDelimeters)
{
    // Null entries in the source list mark the places for separators. For A, null, B the result is
    // A, null, B when delimiters are included and A, B when they are not; the order is kept.
    QList<std::shared_ptr<QXBlendMode>> result;
    for (const auto& mode : QXBlendMode::blendModeInstances())
        if (mode || includeDelimeters)
            result << mode;
    return result;
}

std::shared_ptr<QXSuperMenu> QXLayerMenuController::blendModeMenuForLayer(const std::shared_ptr<QXIPLayer>& layer,
                                                                          QXLayerMenuController* target,
                                                                          bool includeDelimeters, int type)
{
    if (type != StandardMenu && type != PopoverMenu) {
        qWarning("%s:%d %s: Could you please implement other cases", "QXLayerMenuController", __LINE__, Q_FUNC_INFO);
        return nullptr;
    }
    std::shared_ptr<QXSuperMenu> menu;
    if (type == PopoverMenu) {
        menu = std::make_shared<QXASuperMenu>();
        QXSuperMenuSettings settings = QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle();
        menu->setSettings(settings);
    } else {
        menu = std::make_shared<QXSuperMenu>();
    }
    const QString current = layer && layer->blendMode() ? layer->blendMode()->identifier() : QString();
    // The menu may outlive the controller, so the entries hold it weakly and do nothing once it is
    // gone.
    QPointer<QXLayerMenuController> weakTarget(target);
    for (const auto& mode : blendModeInstancesIncludeDelimeters(includeDelimeters)) {
        std::shared_ptr<QXSuperMenuItem> item;
        if (!mode) {
            item = QXSuperMenuItem::separatorItem();
        } else {
            const QString title = type == PopoverMenu ? QXSLocalization::localizedStringForKey(mode->name()) : mode->name();
            item = type == PopoverMenu ? std::make_shared<QXAppStyleMenuItem>(title) : std::make_shared<QXSuperMenuItem>(title);
            item->setAction(whileAlive(weakTarget,
                [](auto* target, QXSuperMenuItem& sender) { target->menuItemBlendPressed(sender); }));
            // Only popover entries react to highlighting, so moving through the standard form
            // leaves the layer untouched.
            if (type == PopoverMenu)
                item->setHighlightAction(whileAlive(weakTarget,
                    [](auto* target, QXSuperMenuItem& sender) { target->menuItemBlendHighlighted(sender); }));
            item->setState(mode->identifier() == current ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
        }
        // Separators receive a null mode here, which is what lets blendModeOf() tell them from
        // real entries.
        item->setRepresentedObject(QVariant::fromValue(mode));
        menu->addItem(item);
    }
    return menu;
}

// Without a history manager prepareMenu() is skipped, so no temporary history surrounds the
// choices and nothing is taken back on closing.
std::shared_ptr<QXSuperMenu>
QXLayerMenuController::blendModeMenuForLayer(const std::shared_ptr<QXIPLayer>& layer,
                                             const std::shared_ptr<QXHistoryManagerProtocol>& historyManager,
                                             QXLayerMenuController* target, bool includeDelimeters)
{
    auto menu = blendModeMenuForLayer(layer, target, includeDelimeters, PopoverMenu);
    if (menu && historyManager)
        prepareMenu(menu, layer, historyManager);
    return menu;
}

void QXLayerMenuController::prepareMenu(const std::shared_ptr<QXSuperMenu>& menu,
                                        const std::shared_ptr<QXIPLayer>& layer,
                                        const std::shared_ptr<QXHistoryManagerProtocol>& historyManager)
{
    // Lets the entries' highlight actions run as the pointer moves over them, which is what makes
    // the preview.
    menu->settings().setApplyOnMouseOver(true);
    QXSuperMenu* weakMenu = menu.get(); // the callbacks live in the menu: they never outlive it
    // Temporary history has to start before the first highlight, or a preview would be recorded as
    // an ordinary step. The ticks are set again because the mode may have changed since the menu
    // was built. The captured pointers keep the layer and the history manager alive as long as the
    // menu.
    menu->setShowCallback([weakMenu, layer, historyManager] {
        historyManager->startTemporaryHistoryMode();
        const QString current = layer && layer->blendMode() ? layer->blendMode()->identifier() : QString();
        for (const auto& item : weakMenu->items())
            if (const auto mode = blendModeOf(*item))
                item->setState(mode->identifier() == current ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    });
    // A choice keeps one step for the change: the previews are taken back and the chosen mode
    // is set as an ordinary step once the restore's pass is over (registration reopens on the
    // next pass). Applying the trial instead would keep the first preview's level, not the
    // choice. The menu closes just before it runs the chosen item, so the close defers its
    // cancel to the next pass and a choice made meanwhile takes its place.
    auto cancelPending = std::make_shared<bool>(false);
    // Wraps the action each entry already has, so the entries must be complete before this, and a
    // menu should be prepared only once. Separators are passed over.
    for (const auto& item : menu->items()) {
        if (!blendModeOf(*item))
            continue;
        // Weak, because the item stores this action: a strong pointer would make the item own
        // itself and never be freed.
        std::weak_ptr<QXSuperMenuItem> weakItem = item;
        // Example: the layer has mode A, the pointer passes over B, then C is clicked. The close
        // sets cancelPending to true; this action sets it back to false, cancels the temporary
        // history so the layer returns to A, and queues the real change. On the next pass the
        // close's check finds false and does nothing, and C is set as one step from A.
        item->setAction([action = item->action(), historyManager, cancelPending, weakItem](QXSuperMenuItem&) {
            *cancelPending = false;
            if (historyManager->temporaryHistoryMode())
                historyManager->cancelTemporaryHistory();
            qxrunloop::performOnNextPass(whileAlive(weakItem, [action](const auto& chosen) {
                if (action)
                    action(*chosen);
            }));
        });
    }
    // If nothing was chosen, the flag is still true on the next pass and the previews are
    // cancelled. The temporaryHistoryMode() test avoids cancelling a history that has already
    // ended by other means.
    menu->setCloseCallback([historyManager, cancelPending] {
        *cancelPending = true;
        qxrunloop::performOnNextPass([historyManager, cancelPending] {
            if (*cancelPending && historyManager->temporaryHistoryMode())
                historyManager->cancelTemporaryHistory();
            *cancelPending = false;
        });
    });
}

// The mode comes from the entry and the layer from m_layer, so whoever shows a blend menu with
// this controller as target must have set the layer. If it is gone, only the mark is sent.
void QXLayerMenuController::menuItemBlendHighlighted(QXSuperMenuItem& sender)
{
    sendMark(kChangeModeReactionMark);
    if (const auto layer = m_layer.lock())
        layer->setBlendMode(blendModeOf(sender));
}

void QXLayerMenuController::menuItemBlendPressed(QXSuperMenuItem& sender)
{
    // Moves the tick at once, without waiting for the menu to be shown or validated again. An
    // entry that belongs to no menu skips this and still applies its mode.
    if (QXSuperMenu* menu = sender.menu())
        for (const auto& item : menu->items())
            item->setState(item.get() == &sender ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    menuItemBlendHighlighted(sender);
}

// Shows one menu at a time. Parent entries get an action that shows their submenu from the same
// anchor, and as that goes through here again, deeper levels work the same way.
void QXLayerMenuController::showMenu(const std::shared_ptr<QXSuperMenu>& menu, QWidget* sender)
{
    if (!menu || !sender)
        return;
    m_anchor = sender;
    const QPointer<QXLayerMenuController> self(this);
    for (const auto& item : menu->items()) {
        auto* layerItem = dynamic_cast<QXLayerMenuItem*>(item.get());
        // Leaves plain entries alone, and also parents that already have an action, so showing the
        // same menu twice does not install it again.
        if (!layerItem || !layerItem->submenu() || layerItem->action())
            continue;
        const std::weak_ptr<QXSuperMenu> submenu = layerItem->submenu();
        // The chosen entry closed its menu just before it ran: the submenu opens in its place.
        // It waits a pass, so the menu that ran the item is not let go inside its own action.
        layerItem->setAction([self, submenu](QXSuperMenuItem&) {
            // The submenu belongs to its entry and is taken weakly; locking it here gives the
            // delayed call a strong pointer, so it survives even if the first menu is released
            // meanwhile.
            const auto next = submenu.lock();
            if (!self || !next)
                return;
            qxdispatch::afterMs(0, whileAlive(self, [next](auto* controller) {
                // The anchor is a QPointer: if its widget is destroyed during the delay, nothing
                // opens.
                if (controller->m_anchor)
                    controller->showMenu(next, controller->m_anchor);
            }));
        });
    }
    // Stored before show() so the menu has an owner while it is on screen. It is kept until the
    // next showMenu() replaces it.
    m_shownMenu = menu;
    menu->show(sender);
}
