/*
 * Builds and shows the menu of one filter and carries out its entries. showMenuOn fills a new menu
 * from menuItems, and a chosen entry runs a method that either changes the filter through its
 * model or opens a submenu at the same anchor. When the menu closes, the state handler is told, so
 * the header can release its name button. Callbacks given to the menus carry a weak reference to
 * m_alive beside this, since a menu or item may outlast the controller.
 */
#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuController.h"

#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuStateHandler.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Service/Services/QXDocumentCommandsProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QWidget>

namespace {
// Which item an entry is, for validation: the design tells them by action and tag.
enum class Kind { Reset = 1, Delete, Blend, Mask, Duplicate };
} // namespace

QXFilterMenuController::QXFilterMenuController(std::shared_ptr<QXFilterModel> model)
    : m_model(std::move(model))
{
}

QXFilterMenuController::~QXFilterMenuController()
{
    *m_alive = false;
    // The callback is removed before the menu is closed, so that closing does not call the state
    // handler from a controller that is being destroyed.
    if (m_menu)
        m_menu->setCloseCallback({});
    if (m_menu)
        m_menu->close();
    if (m_submenu)
        m_submenu->close();
    // Created by menuItemBlendPressed and owned here; deleting null does nothing if the blend menu
    // was never opened.
    delete m_blendTarget.data();
}

std::vector<std::shared_ptr<QXSuperMenuItem>> QXFilterMenuController::menuItems()
{
    std::vector<std::shared_ptr<QXSuperMenuItem>> items;
    // Stores the kind as the represented object, which validateMenuItem reads back to pick its
    // rule. The item is returned so that the caller can add a tag.
    auto entry = [&](const QString& title, Kind kind, void (QXFilterMenuController::*action)()) {
        const std::weak_ptr<bool> alive = m_alive;
        auto item = std::make_shared<QXAppStyleMenuItem>(title);
        item->setRepresentedObject(int(kind));
        item->setAction(
            whileAlive(alive, [this, action](const auto&, QXSuperMenuItem&) { (this->*action)(); }));
        item->setValidator([this, alive](QXSuperMenuItem& self) { return alive.lock() && validateMenuItem(self); });
        items.push_back(item);
        return item;
    };
    const auto tr = [](const QString& key) { return QXSLocalization::localizedStringForKey(key); };
    entry(tr(kResetTitle), Kind::Reset, &QXFilterMenuController::resetFilter);
    entry(tr(kDeleteTitle), Kind::Delete, &QXFilterMenuController::deleteFilter);
    items.push_back(QXSuperMenuItem::separatorItem());
    entry(tr(kBlendTitle), Kind::Blend, &QXFilterMenuController::menuItemBlendPressed);
    items.push_back(QXSuperMenuItem::separatorItem());
    // The develop filter gets neither the mask entry nor its separator: four entries and two
    // separators, against five and three for other filters.
    if (!(m_model && m_model->isDevelopFilter())) {
        // The mask entry's title is not localised.
        entry(kMaskTitle, Kind::Mask, &QXFilterMenuController::showMaskMenu)->setTag(kMaskItemTag);
        items.push_back(QXSuperMenuItem::separatorItem());
    }
    entry(tr(kDuplicateTitle), Kind::Duplicate, &QXFilterMenuController::duplicate)->setTag(kDuplicateItemTag);
    // Done once the items are complete, so the menu starts out with their current state.
    for (const auto& item : items)
        item->validateStateMenu();
    return items;
}

bool QXFilterMenuController::validateMenuItem(const QXSuperMenuItem& item) const
{
    const auto layer = m_model ? m_model->layer() : nullptr;
    // Without a layer every entry is disabled, as there is nothing to act on.
    if (!layer)
        return false;
    // An item without a represented object gives 0, which matches no kind, and so it is enabled by
    // default, as Delete is.
    switch (Kind(item.representedObject().toInt())) {
    case Kind::Duplicate: {
        QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(m_model->mainModel());
        const auto processor = doc ? doc->imageProcessor() : nullptr;
        // Dodge-and-burn layers can be duplicated even when the processor does not let them be
        // edited. A missing document or processor disables the entry.
        return processor && processor->canAddNewFilters()
            && (processor->canEditLayer(layer) || m_model->isDodgeBurnEffectLayer()) && !m_model->isDevelopFilter();
    }
    case Kind::Reset:
        return m_model->hasChanges();
    case Kind::Blend:
    case Kind::Mask:
        return m_model->layerEnabled();
    default:
        return true;
    }
}

void QXFilterMenuController::showMenuOn(QWidget* anchor)
{
    // One menu at a time: a second call is ignored until the close callback has cleared
    // m_menuShown.
    if (m_menuShown || !anchor)
        return;
    m_anchor = anchor;
    m_menu = std::make_shared<QXASuperMenu>();
    QXSuperMenuSettings settings = QXSuperMenuSettingsApplicationStyle::applicationToolBarStyle();
    m_menu->setSettings(settings);
    for (const auto& item : menuItems())
        m_menu->addItem(item);
    const std::weak_ptr<bool> alive = m_alive;
    m_menu->setCloseCallback(whileAlive(alive, [this](const auto&) {
        // Cleared before the handler is told, so the handler could show the menu again from within
        // its call.
        m_menuShown = false;
        if (m_stateHandler)
            m_stateHandler->filterMenuDidClose(this);
    }));
    // Set before show, so that a close during show is not overwritten by a late true.
    m_menuShown = true;
    m_menu->show(anchor);
}

void QXFilterMenuController::closeMenu()
{
    // The close callback stays in place here, unlike in the destructor, so the state handler still
    // hears of the closing.
    if (m_menu)
        m_menu->close();
    if (m_submenu)
        m_submenu->close();
}

void QXFilterMenuController::resetFilter()
{
    if (m_model)
        m_model->resetFilter();
}

void QXFilterMenuController::deleteFilter()
{
    if (m_model)
        m_model->removeFilter();
}

void QXFilterMenuController::duplicate()
{
    if (m_model)
        m_model->duplicateFilter();
}

void QXFilterMenuController::menuItemBlendPressed()
{
    const auto layer = m_model ? m_model->layer() : nullptr;
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(m_model ? m_model->mainModel() : nullptr);
    if (!layer || !doc)
        return;
    // Created on first use and kept for later blend menus; setLayer then points it at the filter's
    // current layer.
    if (!m_blendTarget)
        m_blendTarget = new QXLayerMenuController(doc->reaction());
    m_blendTarget->setLayer(layer);
    // Previewed while the pointer rests on a mode; the menu takes the previews back itself.
    showSubmenu(QXLayerMenuController::blendModeMenuForLayer(layer, doc->historyManager(), m_blendTarget, true));
}

void QXFilterMenuController::showMaskMenu()
{
    const auto layer = m_model ? m_model->layer() : nullptr;
    // The cast gives null when the main model does not implement the commands interface, and the
    // entry then does nothing.
    auto* commands = dynamic_cast<QXDocumentCommandsProtocol*>(m_model ? m_model->mainModel() : nullptr);
    if (!layer || !commands)
        return;
    showSubmenu(commands->editMaskMenuForLayer(layer, 1));
}

void QXFilterMenuController::showSubmenu(std::shared_ptr<QXSuperMenu> menu)
{
    // The chosen entry closed the filter menu just before it ran: the submenu opens in its place.
    if (!menu || !m_anchor)
        return;
    // Held in a member so that the submenu outlives this call and closeMenu or the destructor can
    // close it.
    m_submenu = std::move(menu);
    m_submenu->show(m_anchor);
}
