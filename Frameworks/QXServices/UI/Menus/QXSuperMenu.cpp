/*
 * Runs a popover menu from its item list to its close callback. Each showing closes the previous
 * popover, validates the items, then builds a new view and popover around them. Both are held
 * through QPointer, so they may be destroyed independently and simply read as null. The shared
 * m_alive flag tells callbacks and pending calls whether the menu still exists.
 */
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"

#include <QWidget>

QXSuperMenu::QXSuperMenu() = default;

// The flag goes false before close, so a popover callback arriving during or after destruction
// does not reach m_closeCallback.
QXSuperMenu::~QXSuperMenu()
{
    *m_alive = false;
    if (m_view)
        m_view->setEnabled(false);
    close();
    // Items are shared and may outlive the menu, so their back pointers are cleared.
    for (auto& item : m_items)
        item->m_menu = nullptr;
}

void QXSuperMenu::addItem(std::shared_ptr<QXSuperMenuItem> item)
{
    if (!item)
        return;
    // The back pointer is set before the move, which leaves the parameter empty.
    item->m_menu = this;
    m_items.push_back(std::move(item));
    if (m_view)
        m_view->reload();
}

void QXSuperMenu::removeAllItems()
{
    for (auto& item : m_items)
        item->m_menu = nullptr;
    m_items.clear();
    if (m_view)
        m_view->reload();
}

std::shared_ptr<QXSuperMenuItem> QXSuperMenu::itemWithTag(qint64 tag) const
{
    // The first match wins. Separators are skipped, so one that shares the tag is not returned.
    for (const auto& item : m_items)
        if (item->tag() == tag && !item->isSeparatorItem())
            return item;
    return nullptr;
}

void QXSuperMenu::validateItems()
{
    for (auto& item : m_items)
        item->validateStateMenu();
}

bool QXSuperMenu::isShown() const
{
    return m_popover && m_popover->isShown();
}

void QXSuperMenu::show(QWidget* sender)
{
    if (!sender)
        return;
    present(sender, QRectF(QPointF(0, 0), QSizeF(sender->size())));
}

void QXSuperMenu::show(QWidget* sender, QPointF positionInSender)
{
    if (!sender)
        return;
    // A one-unit square makes the popover point at the click instead of at the whole sender.
    present(sender, QRectF(positionInSender, QSizeF(1, 1)));
}

QXSuperPopoverController* QXSuperMenu::popoverControllerForSender(QWidget* sender, QWidget* content)
{
    return new QXSuperPopoverController(content, sender ? sender->window() : nullptr);
}

void QXSuperMenu::present(QWidget* sender, const QRectF& anchor)
{
    close();
    validateItems();
    // The rows show in the view the frameworks' locator binds, the framework's own by default.
    m_content = QXBaseInjectorService::baseLocator().makeInstanceByProtocol<QXSuperMenuContentDisplaying>();
    // m_content holds on to the object that supplied the view. When there is none, or it has no
    // view, a plain QXSuperMenuView is used.
    QXSuperMenuView* view = m_content ? m_content->menuView() : nullptr;
    if (!view) {
        m_content.reset();
        view = new QXSuperMenuView;
    }
    view->setMenu(this);
    view->reload();
    m_view = view;
    QXSuperPopoverController* popover = popoverControllerForSender(sender, view);
    m_popover = popover;
    popover->applySettings(m_settings);
    // Margins add to the content insets: a top inset of 4 with a top margin of 6 gives 10. The sum
    // is assigned after applySettings so that it has the last word.
    QXEdgeInsets insets = m_settings.contentEdgeInsets();
    insets.top += m_settings.topMargin();
    insets.bottom += m_settings.bottomMargin();
    popover->contentEdgeInsets = insets;
    // The popover's callback can outlive the menu, so it tests a weak copy of the flag before
    // touching any member.
    std::weak_ptr<bool> alive = m_alive;
    popover->setCloseCallback([this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        if (m_closeCallback)
            m_closeCallback();
    });
    popover->presentPopoverFromRect(anchor, sender, m_settings.arrowDirection(), true);
    if (m_showCallback)
        m_showCallback();
}

void QXSuperMenu::close()
{
    if (m_popover)
        m_popover->closePopover();
}

void QXSuperMenu::performItem(QXSuperMenuItem& item)
{
    if (!item.isEnabled() || item.isSeparatorItem())
        return;
    // Close first, so an action that opens another menu or a dialog finds the stage clear.
    std::weak_ptr<bool> alive = m_alive;
    close();
    // The close callback may destroy the menu; the weak pointer has then expired and the action is
    // not sent.
    if (!alive.expired())
        item.perform();
}
