/*
 * Builds a centred row of numbered cells and decides which of them are shown. A cell's press comes
 * back through cellStateDidChage and goes on to the bar's delegate as a fresh count, while pointer
 * crossings go on through m_action. Cells are thrown away and rebuilt at each resize, so selection
 * and opacity are carried over by zone number. The selected and unselected lists are computed from
 * the cells on demand, which leaves the cells as the one place where selection is stored.
 */
#include "Classes/Canvas/Histogram/QXNumbersBarView.h"

#include "Frameworks/QXServices/UI/Controls/QXBackgroundView.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"

#include <QMouseEvent>

#include <cmath>

QXNumbersBarView::QXNumbersBarView(QWidget* parent)
    : QWidget(parent)
{
    // Created before the cells, so it is stacked beneath them.
    m_backgroundView = new QXBackgroundView(this);
    m_backgroundView->setBackgroundColor(Qt::transparent);
    m_backgroundView->setGeometry(rect());
    positionCells();
}

const QList<QColor>& QXNumbersBarView::contentColors()
{
    static const QList<QColor> colors = [] {
        QList<QColor> list;
        for (int i = 0; i <= 10; ++i)
            list << QColor::fromRgbF(float(i) / 10, float(i) / 10, float(i) / 10);
        return list;
    }();
    return colors;
}

void QXNumbersBarView::positionCells()
{
    // Pointers taken earlier from cells() or the filtered lists dangle after this. The new cells
    // start unselected, so a caller that wants the selection kept must restore it, as resizeEvent
    // does.
    qDeleteAll(m_cells);
    m_cells.clear();
    const int n = int(contentColors().size());
    // The 3 is the gap after a cell (22 - 19), which the last one does not need. For a width of
    // 300: floor((303 - 242) * 0.5) = 30, leaving 30 on the left and 31 on the right of the 239
    // wide row.
    const double left = std::floor((width() + 3 - kCellSpacing * n) * 0.5);
    // The cells' bottom edge counted from the bar's bottom, as the layout is y-up.
    const double bottom = std::round((height() - 19) * 0.5);
    // For a height of 24, bottom is round(2.5) = 3 and top is 24 - 3 - 14 = 7.
    const int top = int(height() - bottom - QXNumbersBarCell::kHeight);
    for (int i = 0; i < n; ++i) {
        auto* cell = new QXNumbersBarCell(this);
        cell->setGeometry(
            int(left) + i * kCellSpacing, top, QXNumbersBarCell::kWidth, QXNumbersBarCell::kHeight);
        cell->setNumber(i);
        cell->setBackgroundIntensity(n > 1 ? double(i) / (n - 1) : 0.0);
        cell->setDelegate(this);
        // m_action is read when the callback runs, so an action set after the cells were built
        // still works.
        cell->setCallback([this] {
            if (m_action)
                m_action();
        });
        // A child added to a widget that is already shown stays hidden until asked to show.
        cell->show();
        m_cells << cell;
    }
}

void QXNumbersBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backgroundView->setGeometry(rect());
    // Keep the selection and the shown state across the new geometry.
    const QList<qint64> selected = [this] {
        // Numbers, not pointers, because positionCells deletes the cells.
        QList<qint64> numbers;
        for (const auto* cell : selectedCells())
            numbers << cell->number();
        return numbers;
    }();
    const double alpha = m_cells.isEmpty() ? 1.0 : qxview::alphaValue(m_cells.first());
    positionCells();
    for (auto* cell : m_cells) {
        cell->setCellEnabled(selected.contains(cell->number()));
        qxview::setAlphaValue(cell, cell->cellEnabled() ? 1.0 : alpha);
    }
}

void QXNumbersBarView::showUnactiveNumbersBarCells()
{
    qxview::setAlphaValue(m_backgroundView, 1, true);
    for (auto* cell : unselectedCells())
        qxview::setAlphaValue(cell, 1, true);
}

void QXNumbersBarView::hideUnactiveNumbersBarCells()
{
    qxview::setAlphaValue(m_backgroundView, 0, true);
    for (auto* cell : unselectedCells())
        qxview::setAlphaValue(cell, 0, true);
}

void QXNumbersBarView::resetCells()
{
    // selectedCells returns a separate list, so clearing the flag does not disturb the loop.
    for (auto* cell : selectedCells()) {
        cell->setCellEnabled(false);
        qxview::setAlphaValue(cell, 0, true);
        cell->update();
    }
}

void QXNumbersBarView::cellStateDidChage(QXNumbersBarCell*)
{
    if (m_delegate)
        m_delegate->selectedCellCountDidChange(selectedCells().size());
}

QList<QXNumbersBarCell*> QXNumbersBarView::activeCells() const
{
    QList<QXNumbersBarCell*> cells;
    for (auto* cell : m_cells)
        if (cell->cellEnabled() || cell->mouseOver())
            cells << cell;
    return cells;
}

QList<QXNumbersBarCell*> QXNumbersBarView::selectedCells() const
{
    QList<QXNumbersBarCell*> cells;
    for (auto* cell : m_cells)
        if (cell->cellEnabled())
            cells << cell;
    return cells;
}

QList<QXNumbersBarCell*> QXNumbersBarView::unselectedCells() const
{
    QList<QXNumbersBarCell*> cells;
    for (auto* cell : m_cells)
        if (!cell->cellEnabled())
            cells << cell;
    return cells;
}

QList<qint64> QXNumbersBarView::activeNumbers() const
{
    QList<qint64> numbers;
    for (const auto* cell : activeCells())
        numbers << cell->number();
    return numbers;
}

void QXNumbersBarView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void QXNumbersBarView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QXNumbersBarView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}
