#pragma once

#include "Classes/Canvas/Histogram/QXNumbersBarCell.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QXBackgroundView;

class QXNumbersBarViewDelegate {
public:
    virtual ~QXNumbersBarViewDelegate() = default;
    virtual void selectedCellCountDidChange(qint64 count) = 0;
};

// The bar of eleven luminosity zones under the histogram. Unselected cells show only while
// asked (the pointer is over the histogram); selected ones stay. Presses on the bar between
// the cells go nowhere.
class QXNumbersBarView : public QWidget, public QXNumbersBarCellDelegate {
public:
    static constexpr int kCellSpacing = 22;

    explicit QXNumbersBarView(QWidget* parent = nullptr);

    // One colour per zone, black to white; their count is the number of cells.
    static const QList<QColor>& contentColors();

    void positionCells();
    void showUnactiveNumbersBarCells();
    void hideUnactiveNumbersBarCells();
    void resetCells();
    void cellStateDidChage(QXNumbersBarCell* cell) override;

    const QList<QXNumbersBarCell*>& cells() const { return m_cells; }
    // Selected or under the pointer.
    QList<QXNumbersBarCell*> activeCells() const;
    QList<QXNumbersBarCell*> selectedCells() const;
    QList<QXNumbersBarCell*> unselectedCells() const;
    QList<qint64> activeNumbers() const;
    QXBackgroundView* backgroundView() const { return m_backgroundView; }

    void setDelegate(QXNumbersBarViewDelegate* delegate) { m_delegate = delegate; }
    // The bar's action, sent when the pointer crosses an unselected cell.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QXBackgroundView* m_backgroundView = nullptr;
    QList<QXNumbersBarCell*> m_cells;
    QXNumbersBarViewDelegate* m_delegate = nullptr;
    std::function<void()> m_action;
};
