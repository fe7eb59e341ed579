/*
 * Runs the delete badge as a child button of the group button. Enter and leave events show and
 * hide it, a resize puts it back in its corner, and its click goes to deleteGroup, which does
 * nothing without a callback.
 */
#include "Classes/Presets/Panel/QXPresetGroupView.h"

#include "Classes/Presets/Panel/QXPresetIcons.h"

namespace {
constexpr int kBadgeSide = 11;
constexpr int kBadgeInset = 4;
} // namespace

QXPresetGroupView::QXPresetGroupView(QWidget* parent)
    : QXButton(parent)
{
    m_deleteButton = new QXButton(this);
    m_deleteButton->setImage(qxpreseticons::pixmapNamed(QStringLiteral("delete_preset")));
    m_deleteButton->setPushedImage(qxpreseticons::pixmapNamed(QStringLiteral("delete_preset_on")));
    m_deleteButton->setFixedSize(kBadgeSide, kBadgeSide);
    m_deleteButton->hide();
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteGroup(); });
}

void QXPresetGroupView::deleteGroup()
{
    if (m_deleteCallback)
        m_deleteCallback(m_tag);
}

void QXPresetGroupView::enterEvent(QEnterEvent* event)
{
    QXButton::enterEvent(event);
    if (m_deleteCallback)
        m_deleteButton->show();
}

void QXPresetGroupView::leaveEvent(QEvent* event)
{
    QXButton::leaveEvent(event);
    if (m_deleteCallback)
        m_deleteButton->hide();
}

void QXPresetGroupView::resizeEvent(QResizeEvent* event)
{
    QXButton::resizeEvent(event);
    // Measured from the right edge: a button 100 wide puts the badge at x = 100 - 4 - 11 = 85.
    m_deleteButton->move(width() - kBadgeInset - kBadgeSide, kBadgeInset);
}
