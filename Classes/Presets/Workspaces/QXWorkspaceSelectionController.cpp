/*
 * Keeps a button and its menu in step with the workspace of the document's active layer.
 * Subscriptions are layered: setMainModel listens to the document, documentLoadStarted to its
 * processor and reconfigureNotifications to the active layer. Their handlers mostly end in
 * setCurrentIdentifier, which stores the identifier and retitles the button; a layer with filters
 * but no workspace is matched against the shipped and stored lists after a delay. Menu entries
 * work the other way and load, save or delete workspaces through QXWorkspaceService.
 * m_currentIdentifier is unset, empty or a real identifier, and just the last ticks an entry.
 */
#include "Classes/Presets/Workspaces/QXWorkspaceSelectionController.h"

#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXClasses/QXScheduledOperation.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXLayerProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include <QHBoxLayout>

namespace {

// Observers are registered by this text, so it must equal the name the layer posts under, or
// dropWorkspace is not called for an added adjust layer.
const QString kQXLayerDidAddAdjustLayerNotification = QStringLiteral("QXLayerDidAddAdjustLayerNotification");

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

QPixmap bundleImage(const QString& name)
{
    // A missing file gives a null pixmap, and a QXWorkspaceMenuItem row then leaves out the image
    // column.
    const QString path = QXBundle::appBundle().pathForResource(name, QStringLiteral("png"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

// Keeps the layer's order, because workspaceInfoFromInfos compares whole lists and the order
// counts.
QStringList visibleIdentifiers(const QXIPLayer& layer)
{
    QStringList ids;
    for (const auto& sublayer : layer.visibleLayers())
        ids << sublayer->identifier();
    return ids;
}

// Tells shipped workspaces from the user's own: currentWorkspaceTitle translates the names of the
// first and shows the others as stored.
bool isBundleIdentifier(const QString& identifier)
{
    for (const QVariantMap& info : QXWorkspaceService::bundleWorkspaceInfos())
        if (info.value(QXWorkspaceService::kQXWorkspaceInfoIdKey).toString() == identifier)
            return true;
    return false;
}

} // namespace

QXWorkspaceSelectionController::QXWorkspaceSelectionController(QWidget* parent)
    : QXViewController(parent)
{
    setObjectName(QStringLiteral("QXWorkspaceSelectionController"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_workspaceButton = new QXButton(this);
    m_workspaceButton->setFocusPolicy(Qt::NoFocus);
    m_workspaceButton->setText(localized(kClearWorkspaceText));
    connect(m_workspaceButton, &QAbstractButton::clicked, this, [this] { workspaceAction(); });
    layout->addWidget(m_workspaceButton);
}

QXWorkspaceSelectionController::~QXWorkspaceSelectionController()
{
    *m_alive = false;
    // The recognition operation may still be pending, and its handler would use this controller.
    cancelScheduledOperations(this);
    m_observers.clear();
    // Closed while the button still exists: the close callback releases the button, which the
    // QWidget base deletes later as a child.
    if (m_workspaceMenu)
        m_workspaceMenu->close();
}

// ---- class methods

QString QXWorkspaceSelectionController::customWorkspaceLocalizedName()
{
    return localized(kCustomWorkspaceText);
}

bool QXWorkspaceSelectionController::workspaceInfos(const QList<QVariantMap>& infos, const QString& name)
{
    // Both sides are lowered, so "Mono" and "MONO" count as the same name.
    const QString wanted = name.toLower();
    for (const QVariantMap& info : infos)
        if (info.value(QXWorkspaceService::kQXWorkspaceInfoNameKey).toString().toLower() == wanted)
            return true;
    return false;
}

bool QXWorkspaceSelectionController::hasWorkspaceName(const QString& name)
{
    // A new name must be free in both lists, stored and shipped.
    return workspaceInfos(QXWorkspaceService::localWorkspaceInfos(), name)
        || workspaceInfos(QXWorkspaceService::bundleWorkspaceInfos(), name);
}

std::optional<QVariantMap> QXWorkspaceSelectionController::workspaceInfoFromInfos(const QList<QVariantMap>& infos,
                                                                                  const QStringList& layers)
{
    // The lists must agree in length, order and content: [a, b] matches neither [b, a] nor [a, b,
    // c]. The first entry that fits wins, and an entry without layers reads as an empty list.
    for (const QVariantMap& info : infos)
        if (info.value(QXWorkspaceService::kQXWorkspaceInfoLayersKey).toStringList() == layers)
            return info;
    return std::nullopt;
}

// ---- the document and its notifications

std::shared_ptr<QXRavxProcessor> QXWorkspaceSelectionController::processor() const
{
    const auto document = m_document.lock();
    return document ? document->imageProcessor() : nullptr;
}

std::shared_ptr<QXIPLayer> QXWorkspaceSelectionController::activeLayer() const
{
    const auto processor = this->processor();
    return processor ? processor->activeIPLayer() : nullptr;
}

void QXWorkspaceSelectionController::observe(const QString& name, const void* sender,
                                             void (QXWorkspaceSelectionController::*handler)())
{
    const std::weak_ptr<bool> alive = m_alive;
    // The map is keyed by name, so observing a name again replaces the earlier observer, and a
    // name can be followed from one sender at a time. Handlers get no notification data; they read
    // the present state through activeLayer() or processor().
    m_observers[name] = QXNotificationObserver(name, sender,
        whileAlive(alive, [this, handler](const auto&, const QXNotification&) { (this->*handler)(); }));
}

void QXWorkspaceSelectionController::forget(const QString& name)
{
    m_observers.erase(name);
}

void QXWorkspaceSelectionController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Setting the same document again would drop and rebuild the subscriptions for nothing.
    if (mainModel == m_document.lock())
        return;
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    // Observers and a pending recognition belong to the previous document and must go before the
    // new one is observed, also when there is no new one.
    m_observers.clear();
    cancelScheduledOperations(this);
    if (!mainModel)
        return;
    const void* document = mainModel->documentObject();
    // The handler is also called directly below, because the load may have started before this
    // controller was given the document.
    observe(QXDocumentNotification::loadStarted(), document, &QXWorkspaceSelectionController::documentLoadStarted);
    documentLoadStarted();
    reloadWorkspaces();
    // A processor that already has layers is taken as loaded and handled at once. Without layers
    // there is nothing to recognise yet, so the work waits for loadCompleted.
    const auto processor = this->processor();
    if (processor && !processor->layers().isEmpty()) {
        reconfigureNotifications();
        layerDidChangeSublayers();
    } else {
        observe(QXDocumentNotification::loadCompleted(), document, &QXWorkspaceSelectionController::documentDidLoad);
    }
}

void QXWorkspaceSelectionController::documentLoadStarted()
{
    // Both names are forgotten before the null check, so a document without a processor leaves no
    // subscription to the old one behind.
    forget(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange);
    forget(QXRavxProcessor::kQXImageProcessorDidUpdate);
    const auto processor = this->processor();
    if (!processor)
        return;
    observe(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, processor.get(),
            &QXWorkspaceSelectionController::activeLayerDidChange);
    // An update rereads the stored list alone; the menu is not rebuilt here.
    observe(QXRavxProcessor::kQXImageProcessorDidUpdate, processor.get(), &QXWorkspaceSelectionController::resetWorkspaces);
}

void QXWorkspaceSelectionController::reconfigureNotifications()
{
    // Dropped before the layer is looked up, so that having no active layer also ends the
    // subscriptions to the previous one.
    for (const QString& name : { kQXLayerDidChangeSublayersNotification, kQXImageLayerPositionDidChange,
                                 QXRavxProcessor::kQXImageProcessorImageDidLoad, kQXLayerDidAddAdjustLayerNotification,
                                 QXLayerProtocol::kQXLayerWorkspaceDidChangeNotification })
        forget(name);
    const auto layer = activeLayer();
    if (!layer)
        return;
    // The sender is the layer's address, so changes in other layers do not reach these handlers.
    // The call has to be repeated whenever the active layer changes.
    const void* sender = layer.get();
    observe(kQXLayerDidChangeSublayersNotification, sender, &QXWorkspaceSelectionController::layerDidChangeSublayers);
    observe(kQXImageLayerPositionDidChange, sender, &QXWorkspaceSelectionController::dropWorkspace);
    observe(kQXLayerDidAddAdjustLayerNotification, sender, &QXWorkspaceSelectionController::dropWorkspace);
    observe(QXLayerProtocol::kQXLayerWorkspaceDidChangeNotification, sender,
            &QXWorkspaceSelectionController::layerWorkspaceDidChange);
    // This one comes from the processor, not the layer. processor() is not null here, since the
    // layer was obtained through it.
    observe(QXRavxProcessor::kQXImageProcessorImageDidLoad, processor().get(),
            &QXWorkspaceSelectionController::applyDefaultWorkspace);
}

void QXWorkspaceSelectionController::documentDidLoad()
{
    // A workspace assigned while the document opens is no undo step.
    const auto document = m_document.lock();
    const auto history = document ? document->historyManager() : nullptr;
    // layerDidChangeSublayers can assign the empty workspace, and that has to happen between the
    // two switches. The delayed recognition runs later but needs no cover, as it changes the
    // identifier and the button, not the layer.
    if (history)
        history->setDisableHistoryRegistration(true);
    reconfigureNotifications();
    layerDidChangeSublayers();
    // Waiting for the load is over; later changes arrive through the layer and processor
    // subscriptions just made.
    forget(QXDocumentNotification::loadCompleted());
    if (history)
        history->setDisableHistoryRegistration(false);
}

void QXWorkspaceSelectionController::activeLayerDidChange()
{
    // The subscriptions move first, so a workspace assigned by the next call is already reported
    // by the new layer. The menu comes last because its ticks are set from m_currentIdentifier.
    reconfigureNotifications();
    layerDidChangeSublayers();
    reloadWorkspaces();
}

void QXWorkspaceSelectionController::layerDidChangeSublayers()
{
    const auto layer = activeLayer();
    if (!layer)
        return;
    // Three cases follow. Filters without a workspace are recognised later; a layer with nothing
    // visible and no preset gets the empty workspace; otherwise the layer's own workspace, if it
    // has one, supplies the identifier.
    if (!layer->workspace() && !layer->layers().isEmpty()) {
        // A burst of changes is recognised once, after it.
        const std::weak_ptr<bool> alive = m_alive;
        scheduleOperation(this, kRecognitionOperationName,
            whileAlive(alive, [this](const auto&) { historyDidChangeHandler(); }), kRecognitionDelay);
        return;
    }
    // Judged by visible filters, so a layer whose filters are all hidden counts as clear too, once
    // it has a workspace. A preset identifier on the layer prevents that.
    const bool clear = layer->visibleLayers().isEmpty() && layer->presetUUID().isEmpty();
    if (clear) {
        const auto workspace = layer->workspace();
        // Without this test each further change on a clear layer would load and assign the empty
        // workspace again.
        if (!workspace || workspace->identifier() != QXWorkspaceService::kEmptyWorkspaceIdentifier) {
            setCurrentIdentifier(QXWorkspaceService::kEmptyWorkspaceIdentifier);
            layer->setWorkspace(QXWorkspaceService::loadWorkspaceWithIdentifier(
                QXWorkspaceService::kEmptyWorkspaceIdentifier, processor().get()));
        }
        return;
    }
    if (const auto workspace = layer->workspace())
        setCurrentIdentifier(workspace->identifier());
}

// A moved filter or an added adjust layer means the layer no longer matches the workspace it was
// given. Removing the workspace also opens the way to recognition in layerDidChangeSublayers,
// which skips layers that have one.
void QXWorkspaceSelectionController::dropWorkspace()
{
    const auto layer = activeLayer();
    if (!layer)
        return;
    setCurrentIdentifier(QString(""));
    layer->setWorkspace(nullptr);
}

void QXWorkspaceSelectionController::layerWorkspaceDidChange()
{
    const auto layer = activeLayer();
    const auto workspace = layer ? layer->workspace() : nullptr;
    // No workspace gives an unset identifier, so no entry is ticked and nothing can be made the
    // default.
    setCurrentIdentifier(workspace ? std::optional<QString>(workspace->identifier()) : std::nullopt);
}

void QXWorkspaceSelectionController::applyDefaultWorkspace()
{
    const auto processor = this->processor();
    if (!processor)
        return;
    // The service changes the active layer itself, so the layer is read again afterwards to learn
    // which workspace it ended up with.
    QXWorkspaceService::resetActiveLayerToDefaultWorkspaceInProcessor(processor.get());
    const auto layer = processor->activeIPLayer();
    const auto workspace = layer ? layer->workspace() : nullptr;
    setCurrentIdentifier(workspace ? std::optional<QString>(workspace->identifier()) : std::nullopt);
}

// Runs as the delayed recognition step. It finds a name for the layer's filters and shows it, but
// leaves the layer's own workspace unset.
void QXWorkspaceSelectionController::historyDidChangeHandler()
{
    const auto layer = activeLayer();
    if (!layer)
        return;
    const QStringList ids = visibleIdentifiers(*layer);
    // Shipped workspaces list the develop filter, which an image that is no RAW keeps hidden.
    QStringList all;
    for (const auto& sublayer : layer->layers())
        all << sublayer->identifier();
    // Tries the visible filters first, then all of them. If a layer holds [develop, tone] with
    // develop hidden, [tone] is looked up first and [develop, tone] second, so a workspace listing
    // both is still found.
    const auto match = [&](const QList<QVariantMap>& infos) {
        auto info = workspaceInfoFromInfos(infos, ids);
        return info ? info : workspaceInfoFromInfos(infos, all);
    };
    QString title;
    // Shipped workspaces are searched first, so one of them wins over a stored one with the same
    // filters. Its name is translated, while a stored name is shown as the user typed it.
    if (const auto shipped = match(QXWorkspaceService::bundleWorkspaceInfos())) {
        setCurrentIdentifier(shipped->value(QXWorkspaceService::kQXWorkspaceInfoIdKey).toString());
        title = QXWorkspaceService::localizedString(shipped->value(QXWorkspaceService::kQXWorkspaceInfoNameKey).toString());
    } else if (const auto stored = match(QXWorkspaceService::localWorkspaceInfos())) {
        setCurrentIdentifier(stored->value(QXWorkspaceService::kQXWorkspaceInfoIdKey).toString());
        title = stored->value(QXWorkspaceService::kQXWorkspaceInfoNameKey).toString();
    } else {
        // Empty stands for filters that match no known workspace: no entry is ticked and the
        // set-as-default entry is refused.
        setCurrentIdentifier(QString(""));
        title = customWorkspaceLocalizedName();
    }
    // Has to follow setCurrentIdentifier, which writes currentWorkspaceTitle(). For a layer that
    // has visible filters and no workspace that is the custom name, even when a match was found.
    m_workspaceButton->setText(title);
}

// ---- identifier and title

void QXWorkspaceSelectionController::setCurrentIdentifier(const std::optional<QString>& identifier)
{
    m_currentIdentifier = identifier;
    m_workspaceButton->setText(currentWorkspaceTitle());
}

// The title is taken from the active layer, not from m_currentIdentifier. Code that assigns a
// workspace should therefore set the identifier after it, so that the new name is read.
QString QXWorkspaceSelectionController::currentWorkspaceTitle() const
{
    const auto layer = activeLayer();
    if (!layer)
        return localized(kClearWorkspaceText);
    if (const auto workspace = layer->workspace())
        return isBundleIdentifier(workspace->identifier()) ? QXWorkspaceService::localizedString(workspace->name())
                                                           : workspace->name();
    if (layer->visibleLayers().isEmpty())
        return localized(kClearWorkspaceText);
    return customWorkspaceLocalizedName();
}

// ---- the menu

void QXWorkspaceSelectionController::reloadWorkspaces()
{
    // The menu is built from the service's list, so the list has to be reread first.
    QXWorkspaceService::reloadLocalWorkspaceInfos();
    reloadWorkspaceMenu();
}

void QXWorkspaceSelectionController::resetWorkspaces()
{
    QXWorkspaceService::reloadLocalWorkspaceInfos();
}

void QXWorkspaceSelectionController::reloadWorkspaceMenu()
{
    // The new menu is filled completely before it replaces the old one at the end.
    auto menu = std::make_unique<QXASuperMenu>();
    QXSuperMenuSettings settings = QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle();
    QXSuperMenuItemSettings items = settings.menuItemSettings();
    items.setRightMargin(kItemRightMargin);
    items.setLeftMargin(kItemLeftMargin);
    items.setSeparatorHeight(kSeparatorHeight);
    settings.setMenuItemSettings(items);
    menu->setSettings(settings);
    const auto validator = [this](QXSuperMenuItem& item) { return validateMenuItem(item); };
    const auto choose = [this](QXSuperMenuItem& item) { selectedWorkspaceAction(item); };
    // Items bring settings of their own, so the margins are applied to each as well as to the
    // menu. Separators and plain entries pass through here too, which is why validateMenuItem must
    // cope with items that represent nothing.
    const auto styled = [&](std::shared_ptr<QXSuperMenuItem> item) {
        QXSuperMenuItemSettings itemSettings = item->settings();
        itemSettings.setRightMargin(kItemRightMargin);
        itemSettings.setLeftMargin(kItemLeftMargin);
        itemSettings.setSeparatorHeight(kSeparatorHeight);
        item->setSettings(itemSettings);
        item->setValidator(validator);
        menu->addItem(item);
        return item;
    };

    for (const QVariantMap& info : QXWorkspaceService::bundleWorkspaceInfos()) {
        const QString identifier = info.value(QXWorkspaceService::kQXWorkspaceInfoIdKey).toString();
        auto item = std::make_shared<QXAppStyleMenuItem>(
            QXWorkspaceService::localizedString(info.value(QXWorkspaceService::kQXWorkspaceInfoNameKey).toString()),
            bundleImage(identifier), choose);
        item->setRepresentedObject(identifier);
        // An unset identifier equals no string, so nothing is ticked then. validateMenuItem works
        // the state out again later.
        item->setState(m_currentIdentifier == identifier ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
        styled(item);
        // Sets the empty workspace apart from the other shipped ones.
        if (identifier == QXWorkspaceService::kEmptyWorkspaceIdentifier)
            styled(QXASuperMenuItem::separatorItem());
    }
    styled(QXASuperMenuItem::separatorItem());
    const QList<QVariantMap> stored = QXWorkspaceService::localWorkspaceInfos();
    for (const QVariantMap& info : stored) {
        const QString identifier = info.value(QXWorkspaceService::kQXWorkspaceInfoIdKey).toString();
        auto item = std::make_shared<QXWorkspaceMenuItem>(info.value(QXWorkspaceService::kQXWorkspaceInfoNameKey).toString(),
                                                          bundleImage(kUserImageName), choose);
        // The item keeps a raw pointer to this controller, which owns the menu holding the item.
        item->setDelegate(this);
        item->setRepresentedObject(identifier);
        item->setState(m_currentIdentifier == identifier ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
        styled(item);
    }
    // With no stored workspaces the separator above would be followed directly by a second one.
    if (!stored.isEmpty())
        styled(QXASuperMenuItem::separatorItem());
    auto header = std::make_shared<QXAppStyleMenuItem>(kCurrentWorkspaceHeader);
    // Entries that stand for no workspace carry a tag instead of an identifier; validateMenuItem
    // picks its rule by the tag.
    header->setTag(kHeaderItemTag);
    styled(header);
    auto save = std::make_shared<QXAppStyleMenuItem>(localized(kSaveAsNewWorkspaceText), QPixmap(),
                                                     [this](QXSuperMenuItem&) { createNewWorkspaceAction(); });
    save->setTag(kSaveItemTag);
    styled(save);
    auto makeDefault = std::make_shared<QXAppStyleMenuItem>(localized(kSetAsDefaultText), QPixmap(),
                                                            [this](QXSuperMenuItem&) { setDefaultWorkspaceAction(); });
    makeDefault->setTag(kSetAsDefaultItemTag);
    styled(makeDefault);

    // A menu still on screen is closed before the assignment destroys it.
    if (m_workspaceMenu)
        m_workspaceMenu->close();
    m_workspaceMenu = std::move(menu);
}

bool QXWorkspaceSelectionController::validateMenuItem(QXSuperMenuItem& item)
{
    // Saving needs at least one filter in the layer, visible or not.
    if (item.tag() == kSaveItemTag) {
        const auto layer = activeLayer();
        return layer && !layer->layers().isEmpty();
    }
    if (item.tag() == kSetAsDefaultItemTag)
        return m_currentIdentifier && !m_currentIdentifier->isEmpty();
    const QVariant represented = item.representedObject();
    // The isValid() test matters when the current identifier is empty: an item without a
    // represented object also reads as an empty string, and the header would be ticked.
    item.setState(represented.isValid() && m_currentIdentifier == represented.toString() ? QXSuperMenuItem::OnState
                                                                                         : QXSuperMenuItem::OffState);
    return true;
}

void QXWorkspaceSelectionController::workspaceAction()
{
    if (!m_workspaceMenu)
        reloadWorkspaceMenu();
    // The menu may report its closing after the button is gone, so the callback goes through a
    // QPointer and not through this.
    QPointer<QXButton> button = m_workspaceButton;
    m_workspaceMenu->setCloseCallback(whileAlive(button, [](auto* button) { button->setPushed(false); }));
    m_workspaceButton->setPushed(true);
    m_workspaceMenu->show(m_workspaceButton);
}

void QXWorkspaceSelectionController::selectedWorkspaceAction(QXSuperMenuItem& item)
{
    const QString identifier = item.representedObject().toString();
    const auto layer = activeLayer();
    // Entries without an identifier and documents without an active layer have nothing to load.
    if (identifier.isEmpty() || !layer)
        return;
    // Choosing the workspace the layer already has must not load it again and replace the present
    // one.
    if (const auto workspace = layer->workspace(); workspace && workspace->identifier() == identifier)
        return;
    layer->setWorkspace(QXWorkspaceService::loadWorkspaceWithIdentifier(identifier, processor().get()));
    // Comes after setWorkspace, since the title is read from the layer's workspace.
    setCurrentIdentifier(identifier);
}

void QXWorkspaceSelectionController::createNewWorkspaceAction()
{
    const auto layer = activeLayer();
    if (!layer)
        return;
    const auto workspace = layer->workspace();
    // The present workspace's name is offered as a starting point. Left unchanged it is refused
    // below as long as it is in one of the lists.
    const QString proposed = workspace ? workspace->name() : localized(kUntitledText);
    const std::weak_ptr<bool> alive = m_alive;
    QXPresetCreationWindow::executeForWindow(
        window(), localized(kNewWorkspaceNameText), proposed, localized(kSaveNewWorkspaceText),
        [this, alive](const QString& name, quint64) {
            // The answer can come after the controller is gone, so this test precedes any use of
            // its members. Returning true accepts the answer, and false refuses the name.
            if (alive.expired())
                return true;
            if (hasWorkspaceName(name))
                return false;
            // Looked up again because another layer may have become active while the sheet was
            // open.
            const auto layer = activeLayer();
            if (!layer)
                return true;
            const auto created = QXWorkspaceService::createWithName(name, layer->subLayers());
            QXError error;
            // If creation gives nothing, save is not called and error keeps its initial state.
            if (!created || !QXWorkspaceService::save(*created, &error)) {
                // The store refuses a file that holds another workspace ("a/b" and "a_b"): say so.
                const QString reason = error.localizedDescription();
                if (QXPresetCreationWindow* sheet = QXPresetCreationWindow::answering())
                    sheet->setRefusalText(reason);
                showAlert(localized(kSaveFailedText), reason);
                return false;
            }
            // Rereads the list so that the menu includes the new workspace. Assigning it to the
            // layer comes next and the identifier last, so that the button shows the new name.
            reloadWorkspaces();
            layer->setWorkspace(created);
            setCurrentIdentifier(created->identifier());
            return true;
        });
}

void QXWorkspaceSelectionController::setDefaultWorkspaceAction()
{
    // An unset or empty identifier names no workspace that could be stored as the default. The
    // menu entry is validated by the same rule.
    if (!m_currentIdentifier || m_currentIdentifier->isEmpty())
        return;
    QXError error;
    if (!QXWorkspaceService::saveDefaultWorkspaceByIdentifier(*m_currentIdentifier, &error))
        showAlert(localized(kSaveFailedText), error.localizedDescription());
}

void QXWorkspaceSelectionController::workspaceMenuItem(QXWorkspaceMenuItem& item, const QString& identifier)
{
    // Read before the menu closes, because the item belongs to that menu. The identifier is
    // captured by value for the same reason: the answer arrives later, when the menu may have been
    // rebuilt.
    const QString label = item.label();
    if (m_workspaceMenu)
        m_workspaceMenu->close();
    const std::weak_ptr<bool> alive = m_alive;
    QXAlert::beginSheetModalForWindow(window(),
        kDeleteQuestionFormat.arg(localized(kDeleteQuestionText), label), QString(),
        { localized(kDeleteText), localized(kCancelText) },
        whileAlive(alive, [this, identifier](const auto&, int button) {
            // Buttons are numbered in the order of the list above: 0 is delete, 1 is cancel.
            if (button != 0)
                return;
            QXError error;
            // When deletion fails the current identifier stays. When it succeeds for the current
            // workspace, the identifier becomes empty, while the layer keeps its filters and its
            // workspace object.
            if (!QXWorkspaceService::deleteById(identifier, &error))
                showAlert(localized(kDeleteFailedText), error.localizedDescription());
            else if (m_currentIdentifier == identifier)
                setCurrentIdentifier(QString(""));
            // Done after a failure as well, so the menu shows what is really stored.
            reloadWorkspaces();
        }));
}

void QXWorkspaceSelectionController::showAlert(const QString& message, const QString& informative)
{
    // While a name sheet is being answered, the alert is attached to that sheet instead of the
    // window beneath it.
    QWidget* owner = QXPresetCreationWindow::answering();
    QXAlert::beginSheetModalForWindow(owner ? owner : window(), message, informative, { localized(kOKText) });
}
