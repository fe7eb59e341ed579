#pragma once

#include <QList>
#include <QMargins>
#include <QSize>
#include <QUrl>
#include <QWidget>

#include <functional>

class QXVantrelBatchCollectionView;
class QXZevraneBatchPreviewCell;

// How a bracket grid is laid out.
class QXVantrelBatchCollectionViewDataSource {
public:
    virtual ~QXVantrelBatchCollectionViewDataSource() = default;
    virtual int cellsInRowInCollectionView(const QXVantrelBatchCollectionView&) const = 0;
    virtual QSize sizeOfCellInCollectionView(const QXVantrelBatchCollectionView&) const = 0;
    virtual QSize spacingBetweenCellsInCollectionView(const QXVantrelBatchCollectionView&) const = 0;
    virtual QMargins insetsInCollectionView(const QXVantrelBatchCollectionView&) const = 0;
};

// Makes the cell of one item; the grid owns the cell from then on.
class QXVantrelBatchCollectionViewDelegate {
public:
    virtual ~QXVantrelBatchCollectionViewDelegate() = default;
    virtual QXZevraneBatchPreviewCell* collectionViewViewForItem(QXVantrelBatchCollectionView& grid, const QUrl& item) = 0;
};

// The small thumbnail grid of one bracket: a cell per item, in lines of a fixed count.
// A click selects the cell alone, Ctrl or Shift adds it to this grid's selection. A cell's
// delete asks the delete callback with its URL and whether the cell was selected.
class QXVantrelBatchCollectionView : public QWidget {
public:
    using DeleteCallback = std::function<void(const QList<QUrl>& urls, bool withSelection)>;

    explicit QXVantrelBatchCollectionView(QWidget* parent = nullptr);

    void setDataSource(QXVantrelBatchCollectionViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(QXVantrelBatchCollectionViewDelegate* delegate) { m_delegate = delegate; }
    void setDeleteCallback(DeleteCallback callback) { m_deleteCallback = std::move(callback); }
    QList<QUrl> items() const { return m_items; }
    // Makes the cells afresh.
    void setItems(const QList<QUrl>& items);
    QList<QXZevraneBatchPreviewCell*> cells() const { return m_cells; }
    QList<QUrl> selectedUrls() const;
    // The height the items take at the data source's layout.
    int heightForItemCount(int count) const;

private:
    void layoutCells();

    QXVantrelBatchCollectionViewDataSource* m_dataSource = nullptr;
    QXVantrelBatchCollectionViewDelegate* m_delegate = nullptr;
    DeleteCallback m_deleteCallback;
    QList<QUrl> m_items;
    QList<QXZevraneBatchPreviewCell*> m_cells;
};
