#pragma once

#include <QList>
#include <QMargins>
#include <QScrollArea>

#include <functional>

class QXPresetCollectionView;

// What the strip asks of its owner and tells it.
class QXPresetCollectionViewDelegate {
public:
    virtual ~QXPresetCollectionViewDelegate() = default;
    virtual int numberOfItems(QXPresetCollectionView&) = 0;
    // The configured cell for `item`; the strip places it and keeps no other reference.
    virtual QWidget* cellForItem(QXPresetCollectionView&, int item) = 0;
    virtual void didSelectItem(QXPresetCollectionView&, int) { }
    virtual void didScrollToItem(QXPresetCollectionView&, int) { }
    // `cell` has just been placed for `item` (first time in view since the last reload).
    virtual void didUpdateMapForCell(QXPresetCollectionView&, QWidget*, int) { }
};

// The preset strip: one row of fixed-size cells in a horizontally scrolling area. Cells are
// asked for when they come into view and kept by the owner for their item; the strip selects
// one item at a time, moves the selection with the arrow commands and reports every selection.
class QXPresetCollectionView : public QScrollArea {
public:
    static constexpr int kItemWidth = 170;
    static constexpr int kItemHeight = 115;
    static constexpr int kItemMargin = 5;
    static constexpr int kPitch = kItemWidth + kItemMargin;

    explicit QXPresetCollectionView(QXPresetCollectionViewDelegate* delegate, QWidget* parent = nullptr);

    // Asks for the count again and for the cells now in view.
    void reloadData();
    int numberOfItems() const { return m_count; }
    // The items any part of which is in view, ascending.
    QList<int> visibleIndexPaths() const;
    // The cell placed for `item`, or nullptr.
    QWidget* cellForItem(int item) const;
    QRect rectForItem(int item) const;
    // Width count × 175 + 5, height 115.
    static QSize visibleSizeForCount(int count) { return { count * kPitch + kItemMargin, kItemHeight }; }

    QList<int> selectionIndexPaths() const { return m_selected >= 0 ? QList<int> { m_selected } : QList<int> {}; }
    // Selects and reports the item to the delegate; out of range does nothing.
    void selectItemAtIndexPath(int item, bool animated = false);
    void deselectAll() { m_selected = -1; }
    // Marks the item as the selected one without reporting it (after a reload).
    void markSelectedItem(int item) { m_selected = item >= 0 && item < m_count ? item : -1; }
    void moveLeft();
    void moveRight();

    QMargins visibleContentInsets() const { return m_visibleContentInsets; }
    void setVisibleContentInsets(const QMargins& insets) { m_visibleContentInsets = insets; }
    void scrollPresetAtIndexPathToVisible(int item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeVisibleCells();

    QXPresetCollectionViewDelegate* m_delegate = nullptr;
    QWidget* m_content = nullptr;
    QList<QWidget*> m_placed;
    int m_count = 0;
    int m_selected = -1;
    QMargins m_visibleContentInsets;
};
