/*
 * Builds the tools menu and keeps its on mark in step with the document's mode. Choosing an item
 * runs its handler, which asks the app state for a transit and leaves the mark alone. The mark is
 * worked out afresh from the current mode when a transit ends and before the menu is shown. The
 * document is held weakly: once it is gone, choices do nothing and no item is marked.
 */
#include "Classes/Tools/Topbar/QXToolsSelectionController.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"

#include <QWidget>

namespace {


} // namespace

std::unique_ptr<QXToolsSelectionController> QXToolsSelectionController::selectionControllerWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    return selectionControllerWithMainModel(mainModel, QXSPluginModeManager::sharedManager());
}

std::unique_ptr<QXToolsSelectionController> QXToolsSelectionController::selectionControllerWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel, const QXSPluginModeManager& pluginMode)
{
    auto menu = std::make_unique<QXToolsSelectionController>();
    QXSuperMenuSettings settings = QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle();
    menu->setSettings(settings);
    // The items do not exist yet at this point. That is fine, because setMainModel just stores the
    // document and starts observing; the marks are set later.
    menu->setMainModel(mainModel);
    for (auto& item : menuItems(*menu, pluginMode))
        menu->addItem(item);
    menu->setCloseCallback([] {});
    return menu;
}

std::vector<std::shared_ptr<QXSuperMenuItem>> QXToolsSelectionController::menuItems(QXToolsSelectionController& menu)
{
    return menuItems(menu, QXSPluginModeManager::sharedManager());
}

std::vector<std::shared_ptr<QXSuperMenuItem>> QXToolsSelectionController::menuItems(QXToolsSelectionController& menu,
                                                                                   const QXSPluginModeManager& plugin)
{
    // One row holds all that an item needs, so its mode serves the Crop filter, the transit and
    // the on mark alike.
    struct Row {
        QString title, key;
        quint64 mode;
        void (QXToolsSelectionController::*action)();
    };
    const Row rows[] = {
        { QStringLiteral("Crop"), QStringLiteral("C"), QXModeCrop, &QXToolsSelectionController::onCrop },
        { QStringLiteral("Free Transform"), QStringLiteral("Ctrl+T"), QXModeTransform, &QXToolsSelectionController::onTransform },
        { QStringLiteral("Clone & Stamp"), QStringLiteral("Ctrl+J"), QXModeClone, &QXToolsSelectionController::onClone },
        { QStringLiteral("Erase"), QStringLiteral("Ctrl+E"), QXModeErase, &QXToolsSelectionController::onErase },
    };
    // Both conditions must hold. Outside plug-in mode, or in plug-in mode under another host, the
    // menu keeps its four items.
    const bool withoutCrop = plugin.isPluginMode()
        && (plugin.pluginOwner() == QXSPluginModeManager::Photoshop
            || plugin.pluginOwner() == QXSPluginModeManager::PhotoshopElements);
    std::vector<std::shared_ptr<QXSuperMenuItem>> items;
    QXToolsSelectionController* target = &menu;
    for (const Row& row : rows) {
        if (withoutCrop && row.mode == QXModeCrop)
            continue;
        // The action is copied because the row table ends with this function. The menu is captured
        // as a plain pointer, so an item kept through its shared pointer must not be triggered
        // after the menu is destroyed.
        auto item = std::make_shared<QXAppStyleMenuItem>(row.title, QPixmap(),
            [target, action = row.action](QXSuperMenuItem&) { (target->*action)(); });
        // The on state shows only through the menu's own look.
        item->settings().setOnStateImageName({});
        item->settings().setHighlightedOnStateImageName({});
        item->setKeyEquivalent(row.key);
        // validateMenuItems reads this value back as an unsigned 64-bit number and compares it
        // with the current mode, so the type has to stay quint64.
        item->setRepresentedObject(QVariant::fromValue(row.mode));
        items.push_back(item);
    }
    return items;
}

void QXToolsSelectionController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Returns early only for the same document while it is still alive. A null argument goes on,
    // which drops the observer and clears the stored document.
    if (mainModel == m_mainModel.lock() && !m_mainModel.expired())
        return;
    // Dropped first, so a null document or one without an app state leaves no observer on the old
    // state.
    m_transitEndObserver.reset();
    m_mainModel = mainModel;
    const auto state = mainModel ? mainModel->appState() : nullptr;
    // The callback captures this. The observer is a member, so its lifetime is tied to the menu's.
    if (state)
        m_transitEndObserver = QXNotificationObserver(QXAppStateService::kQXTransitEndNotification, state.get(),
                                                      [this](const QXNotification&) { validateMenuItems(); });
}

void QXToolsSelectionController::show(QWidget* sender)
{
    // A null offset means the menu has not been centred yet. For a content width of 200 and a
    // sender 40 wide the offset becomes 100 − 20 = 80. If no width is known, the offset stays null
    // and the next show tries again.
    if (settings().popoverOffset().isNull() && sender) {
        // Once: the menu's content is laid out by the first show, so centre on the width it asks for.
        validateItems();
        const double width = contentController() ? contentController()->sizeHint().width() : 0;
        if (width > 0)
            settings().setPopoverOffset(QPointF(width / 2 - sender->width() / 2.0, 0));
    }
    // Marks are refreshed here as well, so the menu opens right even if the mode changed without a
    // transit-end notification.
    validateMenuItems();
    QXASuperMenu::show(sender);
}

void QXToolsSelectionController::validateMenuItems()
{
    const auto document = mainModel();
    const auto state = document ? document->appState() : nullptr;
    const quint64 mode = state ? state->currentMode() : QXModeUnknown;
    // A mode outside these four, including the unknown one used without a document, turns every
    // item off.
    const bool marked = mode == QXModeClone || mode == QXModeTransform || mode == QXModeErase || mode == QXModeCrop;
    for (const auto& item : items())
        item->setState(marked && item->representedObject().toULongLong() == mode ? QXSuperMenuItem::OnState
                                                                                  : QXSuperMenuItem::OffState);
}

void QXToolsSelectionController::startTransit(quint64 mode)
{
    // The local shared pointer keeps the document alive until the transit call has returned.
    const auto document = mainModel();
    const auto state = document ? document->appState() : nullptr;
    // The app state ignores a transit to the mode in force.
    if (state)
        state->transitStartWithRelease(mode);
}

// The four handlers share one signature, so the rows in menuItems can hold them as member
// pointers.
void QXToolsSelectionController::onCrop() { startTransit(QXModeCrop); }
void QXToolsSelectionController::onTransform() { startTransit(QXModeTransform); }
void QXToolsSelectionController::onClone() { startTransit(QXModeClone); }
void QXToolsSelectionController::onErase() { startTransit(QXModeErase); }
