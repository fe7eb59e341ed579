/*
 * Joins a button to a menu of which one entry is selected. A press pops the menu up; a pick comes
 * back through the menu's triggered signal to onPopUpMenuItem, which selects the entry and then
 * runs the action. Selecting from code takes the same setSelectedItem path but does not run the
 * action. The size is measured from the entries, so it must be updated when they change.
 */
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QXPopUpButton::QXPopUpButton(QWidget* parent)
    : QXButton(parent)
{ }

void QXPopUpButton::setPopUpMenu(QMenu* menu)
{
    if (menu == m_menu)
        return;
    // The old menu may live on elsewhere, and without this its picks would still reach this
    // button.
    disconnect(m_triggered);
    disconnect(m_hidden);
    m_menu = menu;
    m_selectedItem = nullptr;
    if (menu) {
        m_triggered
            = connect(menu, &QMenu::triggered, this, [this](QAction* item) { onPopUpMenuItem(item); });
        m_hidden = connect(menu, &QMenu::aboutToHide, this, [this] { setPushed(false); });
        for (QAction* item : menu->actions())
            item->setCheckable(!item->isSeparator());
        const auto items = menu->actions();
        for (QAction* item : items)
            if (!item->isSeparator()) {
                // The first real entry becomes the selection, so text and tag match the new menu
                // from the start.
                setSelectedItem(item);
                break;
            }
    }
    updateSize();
}

void QXPopUpButton::setSelectedItem(QAction* item)
{
    if (item == m_selectedItem)
        return;
    if (m_selectedItem)
        m_selectedItem->setChecked(false);
    m_selectedItem = item;
    if (item) {
        item->setChecked(true);
        // The text and tag are copies, so they outlast the entry and also stay when the selection
        // is set to null.
        m_selectedTag = tagOf(item);
        setText(item->text());
    }
    update();
}

void QXPopUpButton::selectItemWithTag(qint64 tag)
{
    if (!m_menu)
        return;
    // The first match wins, and an unknown tag leaves the selection alone. Entries without data
    // count as tag 0.
    for (QAction* item : m_menu->actions())
        if (!item->isSeparator() && tagOf(item) == tag) {
            setSelectedItem(item);
            return;
        }
}

void QXPopUpButton::onPopUpMenuItem(QAction* sender)
{
    // A menu also emits triggered for entries of its submenus; those are ignored.
    if (!m_menu || !m_menu->actions().contains(sender))
        return;
    setSelectedItem(sender);
    // Picking the entry that is already selected toggles its check mark off, and setSelectedItem
    // returns early for it, so the mark is put back here.
    if (sender)
        sender->setChecked(true);
    if (m_action)
        m_action(this);
}

QSize QXPopUpButton::measuredSize(const QString& title) const
{
    const QFontMetrics metrics(font());
    // Text, the chevron and the side padding.
    return QSize(metrics.horizontalAdvance(title) + 30, 22);
}

void QXPopUpButton::updateSize()
{
    QSize largest(0, 0);
    if (m_menu)
        for (QAction* item : m_menu->actions()) {
            if (item->isSeparator())
                continue;
            largest = largest.expandedTo(measuredSize(item->text()));
        }
    // Without a menu, or with nothing but separators, the button's own text is measured. A 70
    // point text gives 100, and 110 with the default additional width.
    if (largest.isEmpty())
        largest = measuredSize(text());
    m_size = largest + m_additionalSize;
    updateGeometry();
}

void QXPopUpButton::mousePressEvent(QMouseEvent* event)
{
    if (!buttonEnabled() || !rect().contains(event->position().toPoint()) || !m_menu) {
        QXButton::mousePressEvent(event);
        return;
    }
    // popup() returns at once, so the pushed look lasts until aboutToHide clears it.
    setPushed(true);
    m_menu->setMinimumWidth(width());
    // Passing the selected entry makes Qt place the menu with that entry at the button's corner.
    m_menu->popup(mapToGlobal(QPoint(0, 0)), m_selectedItem);
    event->accept();
}

void QXPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    // The half point inset puts the one point outline on whole pixels, which keeps it sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 4, 4);
    painter.fillPath(path,
        pushed() ? QColor(0x2f, 0x2f, 0x33)
                 : (isMouseOver() ? QColor(0x47, 0x47, 0x4c) : QColor(0x3a, 0x3a, 0x3e)));
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.drawPath(path);
    painter.setPen(fontColor());
    painter.setFont(font());
    painter.drawText(frame.adjusted(9, textOffset().y() * 0.5, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 29));
    // The double chevron of a pop-up.
    const double cx = width() - 11, cy = height() / 2.0;
    painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(
        QPolygonF({ QPointF(cx - 3, cy - 2), QPointF(cx, cy - 5), QPointF(cx + 3, cy - 2) }));
    painter.drawPolyline(
        QPolygonF({ QPointF(cx - 3, cy + 2), QPointF(cx, cy + 5), QPointF(cx + 3, cy + 2) }));
}
