#pragma once

#include "Classes/Batch/UI/Brackets/QXVantrelBracketCellView.h"

#include <QScrollArea>

#include <memory>

class QVBoxLayout;
class QXBatchPreviewModel;
class QXThumbBatchPreview;

// The images as brackets, one row per bracket. The list forms no brackets, so no page
// shows this view; it works from whatever brackets the list gives.
class QXBatchPreviewBracketViewController : public QScrollArea, public QXVantrelBracketCellViewDelegate {
public:
    static constexpr int kCellsInRow = 3;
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
    void moveURL(const QUrl& url, qint64 bracket, quint64 dragType);

    // QXVantrelBracketCellViewDelegate
    void itemAtURLDidMoveToCell(const QUrl& url, QXVantrelBracketCellView* cell, quint64 dragType) override;

    // The last move, for the dormant road's tests.
    struct Move {
        QUrl url;
        qint64 bracket = -1;
        quint64 dragType = 0;
    };
    Move lastMove() const { return m_lastMove; }

private:
    std::shared_ptr<QXBatchPreviewModel> m_model;
    std::shared_ptr<QXThumbBatchPreview> m_thumbs;
    QList<QList<QUrl>> m_brackets;
    QList<QXVantrelBracketCellView*> m_rows;
    QWidget* m_canvas;
    QVBoxLayout* m_layout;
    Move m_lastMove;
};
