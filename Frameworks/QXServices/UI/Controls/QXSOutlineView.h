#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

class QMouseEvent;
class QXSOutlineView;

// Rows and their widgets. `viewForRow` gets a pooled widget to rebind (the one
// it returned before for some row, or nullptr the first time) and answers the
// widget to show; the outline view owns what it is given.
class QXSOutlineViewDataSource {
public:
    virtual ~QXSOutlineViewDataSource() = default;
    virtual int numberOfRows(QXSOutlineView* outline) = 0;
    virtual QWidget* viewForRow(QXSOutlineView* outline, int row, QWidget* reusable) = 0;
    virtual int heightOfRow(QXSOutlineView*, int) { return 32; }
    virtual bool isRowHidden(QXSOutlineView*, int) { return false; }
};

// Every call is optional.
class QXSOutlineViewDelegate {
public:
    virtual ~QXSOutlineViewDelegate() = default;
    virtual bool canDragRow(QXSOutlineView*, int) { return false; }
    // The rows a dragged row may land on (inclusive); the default is every row.
    virtual std::pair<int, int> dropRangeForRow(QXSOutlineView* outline, int row);
    // The row moved from `from` to `to`; the data source already answers the new order when reloaded.
    virtual void didMoveRow(QXSOutlineView*, int from, int to) { }
    virtual void didClickRow(QXSOutlineView*, int row, QMouseEvent* event) { }
};

// A list of widget rows (layers, effects, masks) over a pool of preloaded row
// widgets that are rebound on reload, with hidden rows, a free space below
// the last row, a shadow under the top edge while scrolled, and rows dragged
// into a new place within the delegate's limits. Scrolling is announced with
// "kQXSOutlineViewDidChangeStateScrollNotification" and the flag "status".
class QXSOutlineView : public QScrollArea {
public:
    static inline const QString kQXSOutlineViewDidChangeStateScrollNotification
        = QStringLiteral("kQXSOutlineViewDidChangeStateScrollNotification");
    static inline const QString kStatusKey = QStringLiteral("status");

    explicit QXSOutlineView(QWidget* parent = nullptr, int preloadedRowCount = 12);

    void setDataSource(QXSOutlineViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(QXSOutlineViewDelegate* delegate) { m_delegate = delegate; }

    // Asks the data source again for everything.
    void reloadData();
    // Rebinds the rows in place (same count and order), e.g. after a rename.
    void reconfigureItems();
    // Lays the rows out again after their heights changed (a row expanding, say).
    void noteHeightOfRowsChanged() { layoutRows(); }

    int numberOfRows() const { return m_rowCount; }
    QWidget* viewAtRow(int row) const;
    int rowAtPoint(QPoint inViewport) const;
    QRect rectOfRow(int row) const;
    int poolSize() const { return int(m_pool.size()); }
    void setBottomOffset(int offset);
    void setDrawsShadow(bool on)
    {
        m_shadow = on;
        updateShadow();
    }
    bool isShadowShown() const { return m_shadowView && m_shadowView->isVisibleTo(viewport()); }
    bool isDragging() const { return m_dragRow >= 0 && m_dragActive; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutRows(int draggedY = -1);
    void askForPlacing();
    int targetRowForY(int contentY) const;
    void bindRows();
    void finishDrag(bool commit);
    void updateShadow();

    QXSOutlineViewDataSource* m_dataSource = nullptr;
    QXSOutlineViewDelegate* m_delegate = nullptr;
    QWidget* m_content;
    QList<QPointer<QWidget>> m_pool; // widgets available for rows
    QList<QPointer<QWidget>> m_rows; // widget shown for each row
    int m_rowCount = 0;
    int m_bottomOffset = 0;
    bool m_shadow = true;
    QPointer<QWidget> m_shadowView;
    QTimer m_scrollIdle;
    bool m_scrolling = false;
    // Set while the rows are placed; a row shown, hidden or re-sized by anyone else asks for a
    // placing on the next pass, once.
    bool m_placing = false;
    bool m_placingAsked = false;

    int m_dragRow = -1;
    bool m_dragActive = false;
    int m_dragTarget = -1;
    QPoint m_pressPoint;
    int m_grabOffset = 0;
};
