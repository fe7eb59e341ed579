#pragma once

#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QScrollArea>
#include <QSet>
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
    static constexpr int kSpacing = 4;
    static constexpr int kInsetTop = 15, kInsetLeft = 16, kInsetBottom = 15, kInsetRight = 16;

    QXBatchPreviewCollectionViewConrtoller(std::shared_ptr<QXBatchPreviewModel> model,
                                           std::shared_ptr<QXThumbBatchPreview> thumbs, QWidget* parent = nullptr);

    void setDelegate(QXBatchPreviewCollectionDelegate* delegate) { m_delegate = delegate; }
    void reloadData();
    void scrollTop();
    void deleteUrls(const QList<QUrl>& urls);
    QList<QXZevraneBatchPreviewCell*> cells() const { return m_cells; }
    QList<qint64> selectedIndexes() const;
    int numberOfCells() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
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
