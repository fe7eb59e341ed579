#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QMargins>
#include <QScrollArea>
#include <QSet>
#include <QSize>
#include <QUrl>

#include <memory>

class QKeyEvent;
class QXBatchPreviewCollectionViewConrtoller;
class QXBatchPreviewModel;
class QXThumbBatchPreview;
class QXZevraneBatchPreviewCell;

class QXBatchPreviewCollectionDelegate {
public:
    virtual ~QXBatchPreviewCollectionDelegate() = default;
    virtual void previewCollectionKeyDownEvent(QXBatchPreviewCollectionViewConrtoller& collection, QKeyEvent* event) = 0;
};

// The grid of the images page: one cell per listed file, 134 × 90 with 4 × 4 spacing,
// insets 15, 16, 15, 16; a click selects, Ctrl or Shift adds to the selection.
class QXBatchPreviewCollectionViewConrtoller : public QScrollArea {
public:
    QXBatchPreviewCollectionViewConrtoller(std::shared_ptr<QXBatchPreviewModel> model,
                                           std::shared_ptr<QXThumbBatchPreview> thumbs, QWidget* parent = nullptr);

    void setDelegate(QXBatchPreviewCollectionDelegate* delegate) { m_delegate = delegate; }
    void reloadData();
    void scrollTop();
    void deleteUrls(const QList<QUrl>& urls);
    QList<QXZevraneBatchPreviewCell*> cells() const { return m_cells; }
    QList<qint64> selectedIndexes() const;
    // The grid's layout: one cell per listed file.
    int numberOfCellsInCollectionView() const;
    static QSize sizeForCellInCollectionView();
    static QSize spacingBetweenCells() { return { 4, 4 }; }
    static QMargins insetsForCollectionView() { return { 16, 15, 16, 15 }; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void configureCollection();
    // Cell `index` shows the file at that index: its thumbnail, else the spinner.
    void collectionViewCellForItemAtIndex(qsizetype index);
    void cellSelected(const QXNotification& notification);
    void layoutCells();
    void cellClicked(QXZevraneBatchPreviewCell* cell, Qt::KeyboardModifiers modifiers);
    void cellDeleteRequested(QXZevraneBatchPreviewCell* cell);

    std::shared_ptr<QXBatchPreviewModel> m_model;
    std::shared_ptr<QXThumbBatchPreview> m_thumbs;
    QXBatchPreviewCollectionDelegate* m_delegate = nullptr;
    QWidget* m_canvas;
    QList<QXZevraneBatchPreviewCell*> m_cells;
    QXNotificationObserver m_selectionObserver;
};
