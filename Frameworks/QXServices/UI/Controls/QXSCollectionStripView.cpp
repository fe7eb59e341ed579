/*
 * Keeps one entry per index of what the two source functions make and places them in a row.
 * reloadData is the only step that calls the sources, so a new source shows after the next reload;
 * changes of width, margin or size just place the existing widgets again.
 */
#include "Frameworks/QXServices/UI/Controls/QXSCollectionStripView.h"

#include <QWheelEvent>

#include <cmath>

QXSCollectionStripView::QXSCollectionStripView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void QXSCollectionStripView::setDataSource(CountSource count, ItemSource item)
{
    m_count = std::move(count);
    m_item = std::move(item);
}

void QXSCollectionStripView::setItemWidth(double width)
{
    m_itemWidth = width;
    layoutItems();
}

void QXSCollectionStripView::setItemMargin(double margin)
{
    m_itemMargin = margin;
    layoutItems();
}

void QXSCollectionStripView::reloadData()
{
    for (const QPointer<QWidget>& item : std::as_const(m_items))
        delete item.data();
    m_items.clear();
    const int count = m_count ? std::max(0, m_count()) : 0;
    for (int i = 0; i < count; ++i) {
        QWidget* item = m_item ? m_item(*this, i) : nullptr;
        if (item)
            item->setParent(this);
        // A null widget keeps its entry, so positions in m_items stay equal to item indexes and
        // layoutItems leaves a gap there.
        m_items.append(item);
    }
    layoutItems();
}

QWidget* QXSCollectionStripView::itemAtIndex(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].data() : nullptr;
}

QList<QWidget*> QXSCollectionStripView::visibleItems() const
{
    QList<QWidget*> visible;
    for (const QPointer<QWidget>& item : m_items)
        if (item && !item->isHidden())
            visible.append(item.data());
    return visible;
}

void QXSCollectionStripView::resizeEvent(QResizeEvent*)
{
    layoutItems();
}

void QXSCollectionStripView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void QXSCollectionStripView::layoutItems()
{
    double x = 0;
    for (const QPointer<QWidget>& item : std::as_const(m_items)) {
        if (!item) {
            x += m_itemWidth + m_itemMargin;
            continue;
        }
        const QRect frame(int(std::lround(x)), 0, int(std::lround(m_itemWidth)), height());
        item->setGeometry(frame);
        // Items show only whole: in a strip 100 wide with items of 26, the one at 52 ends at pixel
        // 77 and shows, the one at 78 ends at 103 and is hidden. At width 0 nothing is hidden.
        item->setVisible(frame.right() < width() || width() == 0);
        x += m_itemWidth + m_itemMargin;
    }
}
