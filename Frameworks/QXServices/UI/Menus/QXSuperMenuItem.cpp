/*
 * Makes items and separators, refreshes an item's enabled flag from its validator and runs its
 * action only while that flag is set.
 */
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"

QXSuperMenuItem::QXSuperMenuItem(const QString& title, const QPixmap& image, Action action)
    : m_title(title)
    , m_image(image)
    , m_action(std::move(action))
{ }

std::shared_ptr<QXSuperMenuItem> QXSuperMenuItem::separatorItem()
{
    auto item = std::make_shared<QXSuperMenuItem>();
    item->markAsSeparator();
    return item;
}

void QXSuperMenuItem::validateStateMenu()
{
    // A separator skips validation, so no validator can enable it.
    if (m_validator && !m_separator)
        m_enabled = m_validator(*this);
}

void QXSuperMenuItem::perform()
{
    if (m_enabled && m_action)
        m_action(*this);
}
