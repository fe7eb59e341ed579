#pragma once

#include "Classes/Batch/UI/Brackets/QXVantrelBatchCollectionView.h"
#include "Classes/Batch/UI/Brackets/QXVantrelBracketCellView.h"

#include <QScrollArea>

#include <memory>

class QVBoxLayout;
class QXBatchPreviewModel;
class QXThumbBatchPreview;

// The images as brackets, one row per bracket, each row a grid of the bracket's
// thumbnails three to a line. The list forms no brackets, so no page shows this view;
// it works from whatever brackets the list gives. The shown brackets follow the edits
// sent to the list (moves, new brackets, deletes), so brackets given directly behave
// as a list that keeps them would.
class QXBatchPreviewBracketViewController : public QScrollArea,
                                            public QXVantrelBracketCellViewDelegate,
                                            public QXVantrelBatchCollectionViewDataSource,
                                            public QXVantrelBatchCollectionViewDelegate {
public:
    static constexpr int kCellsInRow = 3;
    static constexpr int kCellWidth = 134;
    static constexpr int kCellHeight = 90;
    static constexpr int kSpacing = 4;
    static constexpr int kBottomInset = 0;
    static constexpr int kRowExtra = 43;

    QXBatchPreviewBracketViewController(std::shared_ptr<QXBatchPreviewModel> model,
                                        std::shared_ptr<QXThumbBatchPreview> thumbs, QWidget* parent = nullptr);

    static int heightOfRowForCount(int images);
    void reloadData();
    void scrollTop();
    void deleteUrls(const QList<QUrl>& urls);
    // Brackets given directly (the list gives none).
    void setBrackets(const QList<QList<QUrl>>& brackets);
    QList<QXVantrelBracketCellView*> rows() const { return m_rows; }
    // The bracket grids of the rows made since the last reload.
    QList<QXVantrelBatchCollectionView*> collectionViews() const { return m_collectionViews; }
    void moveURL(const QUrl& url, qint64 bracket, quint64 dragType);

    // QXVantrelBracketCellViewDelegate
    void itemAtURLDidMoveToCell(const QUrl& url, QXVantrelBracketCellView* cell, quint64 dragType) override;
    // A dropped path names the first listed file with that path; nothing for an unlisted one.
    void itemAtPathDidMoveToCell(const QString& path, QXVantrelBracketCellView* cell, quint64 dragType);

    // QXVantrelBatchCollectionViewDataSource
    int cellsInRowInCollectionView(const QXVantrelBatchCollectionView&) const override { return kCellsInRow; }
    QSize sizeOfCellInCollectionView(const QXVantrelBatchCollectionView&) const override { return {kCellWidth, kCellHeight}; }
    QSize spacingBetweenCellsInCollectionView(const QXVantrelBatchCollectionView&) const override { return {kSpacing, kSpacing}; }
    QMargins insetsInCollectionView(const QXVantrelBatchCollectionView&) const override { return {}; }
    // QXVantrelBatchCollectionViewDelegate
    QXZevraneBatchPreviewCell* collectionViewViewForItem(QXVantrelBatchCollectionView& grid, const QUrl& item) override;

    // The last move, for the dormant road's tests.
    struct Move {
        QUrl url;
        qint64 bracket = -1;
        quint64 dragType = 0;
    };
    Move lastMove() const { return m_lastMove; }

private:
    QXVantrelBracketCellView* makeRow(qsizetype index);

    std::shared_ptr<QXBatchPreviewModel> m_model;
    std::shared_ptr<QXThumbBatchPreview> m_thumbs;
    QList<QList<QUrl>> m_brackets;
    QList<QXVantrelBracketCellView*> m_rows;
    QList<QXVantrelBracketCellView*> m_retiredRows;
    QList<QXVantrelBatchCollectionView*> m_collectionViews;
    QWidget* m_canvas;
    QVBoxLayout* m_layout;
    Move m_lastMove;
};
