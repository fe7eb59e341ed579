/*
 * Builds a row of zone cells shaded from black to white and turns clicks on them into one action
 * for the owner. The selection is not stored here: the query methods read it from the pushed state
 * of the cells' buttons, and the setters write it there. Setting it from code does not run the
 * action.
 */
#include "Classes/Masks/Luminosity/QXLuminocityMaskNumbersBarView.h"

#include "Classes/Canvas/Histogram/QXNumbersBarView.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>

QXLuminocityMaskNumbersBarView::QXLuminocityMaskNumbersBarView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    positionCells();
}

void QXLuminocityMaskNumbersBarView::positionCells()
{
    // Running this again replaces the whole row, so cell pointers taken from cells() earlier are
    // no longer valid and the selection is lost.
    qDeleteAll(m_cells);
    m_cells.clear();
    const qint64 n = QXNumbersBarView::contentColors().size();
    for (qint64 i = 0; i < n; ++i) {
        auto* cell = new QXLuminocityMaskCell(this);
        // With eleven zones, cell 5 gets 5 / 10 = 0.5, a middle grey. A single cell would divide
        // by zero, so it is made black.
        const float level = n > 1 ? float(i) / float(n - 1) : 0.0f;
        cell->setBackgroundColor(QColor::fromRgbF(level, level, level));
        cell->setNumber(i);
        // The cell's action holds the bar weakly.
        QPointer<QXLuminocityMaskNumbersBarView> weak(this);
        cell->setAction(whileAlive(weak, [](auto* self) { self->cellPressed(); }));
        layout()->addWidget(cell);
        m_cells << cell;
    }
    // Eleven zones give 11 * 24 + 10 * 2 = 284 pixels, the spacing counted only between cells.
    setFixedWidth(int(n) * kZoneButtonWidth + int(n - 1) * kSpacing);
}

void QXLuminocityMaskNumbersBarView::cellPressed()
{
    if (m_action)
        m_action();
}

void QXLuminocityMaskNumbersBarView::selectAll()
{
    for (auto* cell : m_cells)
        cell->button()->setPushed(true);
}

QList<QXLuminocityMaskCell*> QXLuminocityMaskNumbersBarView::selectedCells() const
{
    QList<QXLuminocityMaskCell*> cells;
    for (auto* cell : m_cells)
        if (cell->button()->pushed())
            cells << cell;
    return cells;
}

QList<QXLuminocityMaskCell*> QXLuminocityMaskNumbersBarView::unselectedCells() const
{
    QList<QXLuminocityMaskCell*> cells;
    for (auto* cell : m_cells)
        if (!cell->button()->pushed())
            cells << cell;
    return cells;
}

QList<qint64> QXLuminocityMaskNumbersBarView::enabledNumbers() const
{
    QList<qint64> numbers;
    for (auto* cell : selectedCells())
        numbers << cell->number();
    return numbers;
}

void QXLuminocityMaskNumbersBarView::setEnabledNumbers(const QList<qint64>& numbers)
{
    // Cells missing from the list are switched off, so an empty list clears the bar. Numbers
    // without a cell are ignored.
    for (auto* cell : m_cells)
        cell->button()->setPushed(numbers.contains(cell->number()));
}

// Accepting the event stops Qt from passing it on to the parent widget.
void QXLuminocityMaskNumbersBarView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void QXLuminocityMaskNumbersBarView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void QXLuminocityMaskNumbersBarView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
