#include "Classes/Layers/QXLayerMenuController.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Platform/QXRunLoop.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QDebug>
#include <QPointer>

namespace {

constexpr qint64 kChangeModeReactionMark = 195;

std::shared_ptr<QXBlendMode> blendModeOf(const QXSuperMenuItem& item)
{
    return item.representedObject().value<std::shared_ptr<QXBlendMode>>();
}

} // namespace

QXLayerMenuController::QXLayerMenuController(std::shared_ptr<QXUIReactionProtocol> reaction, QObject* parent)
    : QObject(parent)
    , m_reaction(std::move(reaction))
{
}

QList<std::shared_ptr<QXBlendMode>> QXLayerMenuController::blendModeInstancesIncludeDelimeters(bool includeDelimeters)
{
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
    QPointer<QXLayerMenuController> weakTarget(target);
    for (const auto& mode : blendModeInstancesIncludeDelimeters(includeDelimeters)) {
        std::shared_ptr<QXSuperMenuItem> item;
        if (!mode) {
            item = QXSuperMenuItem::separatorItem();
        } else {
            const QString title = type == PopoverMenu ? QXSLocalization::localizedStringForKey(mode->name()) : mode->name();
            item = type == PopoverMenu ? std::make_shared<QXAppStyleMenuItem>(title) : std::make_shared<QXSuperMenuItem>(title);
            item->setAction([weakTarget](QXSuperMenuItem& sender) {
                if (weakTarget)
                    weakTarget->menuItemBlendPressed(sender);
            });
            if (type == PopoverMenu)
                item->setHighlightAction([weakTarget](QXSuperMenuItem& sender) {
                    if (weakTarget)
                        weakTarget->menuItemBlendHighlighted(sender);
                });
            item->setState(mode->identifier() == current ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
        }
        item->setRepresentedObject(QVariant::fromValue(mode));
        menu->addItem(item);
    }
    return menu;
}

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
    menu->settings().applyOnMouseOver = true;
    QXSuperMenu* weakMenu = menu.get(); // the callbacks live in the menu: they never outlive it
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
    for (const auto& item : menu->items()) {
        if (!blendModeOf(*item))
            continue;
        std::weak_ptr<QXSuperMenuItem> weakItem = item;
        item->setAction([action = item->action(), historyManager, cancelPending, weakItem](QXSuperMenuItem&) {
            *cancelPending = false;
            if (historyManager->temporaryHistoryMode())
                historyManager->cancelTemporaryHistory();
            qxrunloop::performOnNextPass([action, weakItem] {
                if (const auto chosen = weakItem.lock(); chosen && action)
                    action(*chosen);
            });
        });
    }
    menu->setCloseCallback([historyManager, cancelPending] {
        *cancelPending = true;
        qxrunloop::performOnNextPass([historyManager, cancelPending] {
            if (*cancelPending && historyManager->temporaryHistoryMode())
                historyManager->cancelTemporaryHistory();
            *cancelPending = false;
        });
    });
}

void QXLayerMenuController::menuItemBlendHighlighted(QXSuperMenuItem& sender)
{
    if (m_reaction)
        m_reaction->reactionMark(kChangeModeReactionMark);
    if (m_layer)
        m_layer->setBlendMode(blendModeOf(sender));
}

void QXLayerMenuController::menuItemBlendPressed(QXSuperMenuItem& sender)
{
    if (QXSuperMenu* menu = sender.menu())
        for (const auto& item : menu->items())
            item->setState(item.get() == &sender ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    menuItemBlendHighlighted(sender);
}
