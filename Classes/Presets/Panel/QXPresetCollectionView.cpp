/*
 * Lays preset cells out in one sideways-scrolling row and creates them lazily. Scrolling, resizing
 * and reloading all lead to placeVisibleCells(), which asks the delegate for a cell only where an
 * item is in view and its slot in m_placed is still empty. Positions are computed from the item
 * number alone, so the row can be measured without any cells. Selection is just an index: choosing
 * an item reports it to the delegate, and neither draws nor scrolls anything here.
 */
#include "Classes/Presets/Panel/QXPresetCollectionView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

QXPresetCollectionView::QXPresetCollectionView(QXPresetCollectionViewDelegate* delegate, QWidget* parent)
    : QScrollArea(parent)
    , m_delegate(delegate)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    // Neither a click nor the Tab key gives the strip the keyboard focus, so the arrow keys work
    // only when events are passed to it in another way.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content widget, and with it of the cells later
    // parented to it.
    setWidget(m_content);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        placeVisibleCells();
        const QList<int> visible = visibleIndexPaths();
        if (m_delegate && !visible.isEmpty())
            m_delegate->didScrollToItem(*this, visible.first());
    });
}

void QXPresetCollectionView::reloadData()
{
    // Old cells are hidden, not deleted, since the owner may hand them out again. They must still
    // exist at this point, because they are reached through plain pointers.
    for (QWidget* cell : std::as_const(m_placed))
        if (cell)
            cell->hide();
    m_placed.clear();
    m_count = m_delegate ? std::max(0, m_delegate->numberOfItems(*this)) : 0;
    // A selection past the new end is dropped, not moved: with item 4 selected and 3 items left,
    // nothing is selected.
    if (m_selected >= m_count)
        m_selected = -1;
    m_content->resize(visibleSizeForCount(m_count).width(), kItemHeight);
    m_placed.resize(m_count, nullptr);
    placeVisibleCells();
}

QRect QXPresetCollectionView::rectForItem(int item) const
{
    // Item 2 starts at 5 + 2 × 175 = 355 and, being 170 wide, ends at pixel 524.
    return { kItemMargin + item * kPitch, 0, kItemWidth, kItemHeight };
}

QList<int> QXPresetCollectionView::visibleIndexPaths() const
{
    QList<int> items;
    if (m_count == 0)
        return items;
    const int left = horizontalScrollBar()->value();
    const int right = left + viewport()->width();
    // Division gives a first candidate without walking the whole row. Scrolled to 350 with a
    // viewport of 400, it starts at (350 - 5) / 175 = 1; item 1 ends at 349 and is skipped, items
    // 2, 3 and 4 are taken, and item 5 starts at 880, beyond 750, which ends the loop.
    for (int item = std::max(0, (left - kItemMargin) / kPitch); item < m_count; ++item) {
        const QRect r = rectForItem(item);
        if (r.left() >= right)
            break;
        if (r.right() >= left)
            items << item;
    }
    return items;
}

QWidget* QXPresetCollectionView::cellForItem(int item) const
{
    return item >= 0 && item < m_placed.size() ? m_placed[item] : nullptr;
}

void QXPresetCollectionView::placeVisibleCells()
{
    if (!m_delegate)
        return;
    for (int item : visibleIndexPaths()) {
        if (m_placed[item])
            continue;
        QWidget* cell = m_delegate->cellForItem(*this, item);
        // The slot stays empty when the delegate has no cell, so the item is asked for again on
        // the next pass.
        if (!cell)
            continue;
        // Reparenting comes first because the geometry is relative to the parent, and because
        // setParent() hides a widget, which makes the show() below necessary.
        cell->setParent(m_content);
        cell->setGeometry(rectForItem(item));
        cell->show();
        // Stored before the delegate is told, so cellForItem() already returns the cell during
        // that call.
        m_placed[item] = cell;
        m_delegate->didUpdateMapForCell(*this, cell, item);
    }
}

void QXPresetCollectionView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeVisibleCells();
}

void QXPresetCollectionView::wheelEvent(QWheelEvent* event)
{
    // The strip scrolls sideways whichever way the wheel turns.
    const QPoint delta = event->angleDelta();
    // A horizontal turn wins over a vertical one. A usual notch of -120 moves the row 120 pixels
    // to the right, and the scroll bar clamps the value at both ends.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}

void QXPresetCollectionView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left)
        moveLeft();
    else if (event->key() == Qt::Key_Right)
        moveRight();
    else
        QScrollArea::keyPressEvent(event);
}

void QXPresetCollectionView::selectItemAtIndexPath(int item, bool)
{
    if (item < 0 || item >= m_count)
        return;
    // Selecting the current item again is not filtered out, so the delegate hears of it each time,
    // also when an arrow key is pressed at either end of the row.
    m_selected = item;
    if (m_delegate)
        m_delegate->didSelectItem(*this, item);
}

void QXPresetCollectionView::moveLeft()
{
    if (m_count == 0)
        return;
    // With nothing selected, either arrow starts at item 0; otherwise the index stops at the end
    // of the row and does not wrap.
    selectItemAtIndexPath(m_selected < 0 ? 0 : std::max(0, m_selected - 1));
}

void QXPresetCollectionView::moveRight()
{
    if (m_count == 0)
        return;
    selectItemAtIndexPath(m_selected < 0 ? 0 : std::min(m_count - 1, m_selected + 1));
}

void QXPresetCollectionView::scrollPresetAtIndexPathToVisible(int item)
{
    if (item >= 0 && item < m_count) {
        const QRect r = rectForItem(item);
        const int left = horizontalScrollBar()->value() + m_visibleContentInsets.left();
        const int right = horizontalScrollBar()->value() + viewport()->width() - m_visibleContentInsets.right();
        // The + 1 turns QRect's inclusive right edge into an exclusive one. Without insets, item 4
        // (705 to 874) in a 400-wide viewport at 350 gives 875 > 750, so the row moves by 125 to
        // 475 and the item ends flush with the right edge.
        if (r.right() + 1 > right)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + (r.right() + 1 - right));
        else if (left > r.left())
            horizontalScrollBar()->setValue(r.left());
    }
    // Moving the scroll bar has already reported the first visible item, so this later call leaves
    // the requested item as the last one reported.
    if (m_delegate)
        m_delegate->didScrollToItem(*this, item);
}
