#pragma once

#include "Frameworks/QXServices/UI/Controls/QXMouseEnteredTrackinView.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QXAbstractButton;
class QXVantrelBatchCollectionView;
class QXVantrelBracketCellView;

class QXVantrelBracketCellViewDelegate {
public:
    virtual ~QXVantrelBracketCellViewDelegate() = default;
    virtual void itemAtURLDidMoveToCell(const QUrl& url, QXVantrelBracketCellView* cell, quint64 dragType) = 0;
};

// One bracket row: a header with the title and a delete button that shows while the
// pointer is over the header, the bracket's thumbnail grid, and the zones for making a
// new bracket above or below. Accepts batch cells dragged onto it.
class QXVantrelBracketCellView : public QWidget, public QXMouseEnteredTrackinViewDelegate {
public:
    enum DragType : quint64 { MoveIntoBracket = 0, CreateAbove = 1, CreateBelow = 2 };
    static constexpr int kZoneHeight = 14;
    static constexpr int kHeaderHeight = 29;
    static constexpr int kDeleteButtonWidth = 87;
    static constexpr int kGridLeft = 8;

    explicit QXVantrelBracketCellView(QWidget* parent = nullptr);

    void setDelegate(QXVantrelBracketCellViewDelegate* delegate) { m_delegate = delegate; }
    void setTitle(const QString& title);
    QString title() const;
    QXVantrelBatchCollectionView* bracketCollectionView() const { return m_grid; }
    QList<QUrl> items() const;
    void setBracketDeleteBlock(std::function<void(const QList<QUrl>&)> block) { m_deleteBlock = std::move(block); }
    void setShowViewCreateBracketAbove(bool show) { m_showCreateAbove = show; }
    bool showViewCreateBracketAbove() const { return m_showCreateAbove; }
    bool isReceivingDrag() const { return m_receivingDrag; }
    void setIsReceivingDrag(bool receiving);
    bool isCreateAboveZoneShown() const;
    bool isCreateBelowZoneShown() const;
    bool isSelectionBackgroundShown() const;
    // The zones count whether shown or not.
    quint64 dragTypeForPoint(const QPoint& point) const;
    // What a hover at `point` shows.
    void dragHoverAt(const QPoint& point);
    // A drop of `url` at `point`.
    void dropUrlAt(const QUrl& url, const QPoint& point);
    void deleteButtonPressed();
    // Shows the bracket's first file in the file manager.
    void onRevealInFinder();
    QXAbstractButton* deleteButton() const { return m_deleteButton; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QXMouseEnteredTrackinView* headerView() const { return m_header; }
    QRect createBracketAboveRect() const { return QRect(0, 0, width(), kZoneHeight); }
    QRect createBracketBelowRect() const { return QRect(0, height() - kZoneHeight, width(), kZoneHeight); }

    // QXMouseEnteredTrackinViewDelegate: the header shows the delete button.
    void mouseEnteredView(QXMouseEnteredTrackinView*) override { showDeleteButton(); }
    void mouseExitedView(QXMouseEnteredTrackinView*) override { hideDeleteButton(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showDeleteButton();
    void hideDeleteButton();
    void updateSelection();
    void layoutParts();

    QXVantrelBracketCellViewDelegate* m_delegate = nullptr;
    std::function<void(const QList<QUrl>&)> m_deleteBlock;
    QXAbstractBackgroundView* m_selectedBackground;
    QXMouseEnteredTrackinView* m_header;
    QLabel* m_nameLabel;
    QXAbstractButton* m_deleteButton;
    QXVantrelBatchCollectionView* m_grid;
    QXAbstractBackgroundView* m_createAbove;
    QXAbstractBackgroundView* m_createBelow;
    bool m_showCreateAbove = false;
    bool m_receivingDrag = false;
};
