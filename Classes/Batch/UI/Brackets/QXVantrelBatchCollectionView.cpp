/*
 * Builds and places the thumbnail cells of one bracket, taking the layout numbers from a data
 * source and the cells from a delegate. setItems replaces the old cells and then lays out the new
 * ones, so both have to be set before it is called. The selection is kept in the cells themselves,
 * which means a refill drops the old one.
 */
#include "Classes/Batch/UI/Brackets/QXVantrelBatchCollectionView.h"

#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"

#include <algorithm>

QXVantrelBatchCollectionView::QXVantrelBatchCollectionView(QWidget* parent)
    : QWidget(parent)
{
}

void QXVantrelBatchCollectionView::setItems(const QList<QUrl>& items)
{
    qDeleteAll(m_cells);
    m_cells.clear();
    // Stored before the delegate is checked, so items() can list more urls than there are cells:
    // with no delegate, or where it returns null for an item.
    m_items = items;
    if (!m_delegate)
        return;
    for (const QUrl& item : items) {
        QXZevraneBatchPreviewCell* cell = m_delegate->collectionViewViewForItem(*this, item);
        if (!cell)
            continue;
        cell->setParent(this);
        cell->setDeleteCallback([this](QXZevraneBatchPreviewCell* c) {
            if (m_deleteCallback)
                m_deleteCallback({c->imageURL()}, c->isSelected());
        });
        cell->setClickCallback([this](QXZevraneBatchPreviewCell* c, Qt::KeyboardModifiers m) {
            QXZevraneBatchPreviewCell::selectByClick(m_cells, c, m);
        });
        cell->show();
        m_cells.append(cell);
    }
    layoutCells();
}

QList<QUrl> QXVantrelBatchCollectionView::selectedUrls() const
{
    QList<QUrl> selected;
    for (const auto* cell : m_cells)
        if (cell->isSelected())
            selected.append(cell->imageURL());
    return selected;
}

int QXVantrelBatchCollectionView::heightForItemCount(int count) const
{
    if (!m_dataSource)
        return 0;
    const int perLine = std::max(1, m_dataSource->cellsInRowInCollectionView(*this));
    // Rounds up, and counts zero items as one line so that an empty bracket keeps its height. With
    // three to a line, 4 items give (4 - 1) / 3 + 1 = 2 lines; cells 90 high with 4 between them
    // then come to 184.
    const int lines = (std::max(count, 1) - 1) / perLine + 1;
    const QMargins insets = m_dataSource->insetsInCollectionView(*this);
    return insets.top() + insets.bottom() + m_dataSource->sizeOfCellInCollectionView(*this).height() * lines
        + m_dataSource->spacingBetweenCellsInCollectionView(*this).height() * (lines - 1);
}

void QXVantrelBatchCollectionView::layoutCells()
{
    if (!m_dataSource)
        return;
    const int perLine = std::max(1, m_dataSource->cellsInRowInCollectionView(*this));
    const QSize size = m_dataSource->sizeOfCellInCollectionView(*this);
    const QSize spacing = m_dataSource->spacingBetweenCellsInCollectionView(*this);
    const QMargins insets = m_dataSource->insetsInCollectionView(*this);
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const int column = int(i % perLine), line = int(i / perLine);
        m_cells.at(i)->setGeometry(insets.left() + column * (size.width() + spacing.width()),
                                   insets.top() + line * (size.height() + spacing.height()), size.width(), size.height());
    }
    // The bracket row reads this minimum height back to size the grid.
    setMinimumSize(insets.left() + insets.right() + perLine * size.width() + (perLine - 1) * spacing.width(),
                   heightForItemCount(int(m_cells.size())));
}

