#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QXVantrelBracketCellView;

class QXVantrelBracketCellViewDelegate {
public:
    virtual ~QXVantrelBracketCellViewDelegate() = default;
    virtual void itemAtURLDidMoveToCell(const QUrl& url, QXVantrelBracketCellView* cell, quint64 dragType) = 0;
};

// One bracket row: its title, its thumbnails (three per line), a delete button and the
// zones for making a new bracket above or below. Accepts batch cells dragged onto it.
class QXVantrelBracketCellView : public QWidget {
public:
    enum DragType : quint64 { MoveIntoBracket = 0, CreateAbove = 1, CreateBelow = 2 };
    static constexpr int kZoneHeight = 14;

    explicit QXVantrelBracketCellView(QWidget* parent = nullptr);

    void setDelegate(QXVantrelBracketCellViewDelegate* delegate) { m_delegate = delegate; }
    void setTitle(const QString& title);
    QString title() const;
    void setItems(const QList<QUrl>& items) { m_items = items; }
    QList<QUrl> items() const { return m_items; }
    void setBracketDeleteBlock(std::function<void(const QList<QUrl>&)> block) { m_deleteBlock = std::move(block); }
    void setShowViewCreateBracketAbove(bool show) { m_showCreateAbove = show; }
    bool showViewCreateBracketAbove() const { return m_showCreateAbove; }
    bool isReceivingDrag() const { return m_receivingDrag; }
    void setIsReceivingDrag(bool receiving);
    bool isCreateAboveZoneShown() const { return m_createAboveShown; }
    bool isCreateBelowZoneShown() const { return m_createBelowShown; }
    // The zones count whether shown or not.
    quint64 dragTypeForPoint(const QPoint& point) const;
    // What a hover at `point` shows.
    void dragHoverAt(const QPoint& point);
    // A drop of `url` at `point`.
    void dropUrlAt(const QUrl& url, const QPoint& point);
    void deleteButtonPressed();
    QRect createBracketAboveRect() const { return QRect(0, 0, width(), kZoneHeight); }
    QRect createBracketBelowRect() const { return QRect(0, height() - kZoneHeight, width(), kZoneHeight); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QXVantrelBracketCellViewDelegate* m_delegate = nullptr;
    QList<QUrl> m_items;
    std::function<void(const QList<QUrl>&)> m_deleteBlock;
    QLabel* m_nameLabel;
    bool m_showCreateAbove = false;
    bool m_receivingDrag = false;
    bool m_createAboveShown = false;
    bool m_createBelowShown = false;
};
