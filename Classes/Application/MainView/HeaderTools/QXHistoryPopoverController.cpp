/*
 * Shows a document's history levels as a scrolling table of reusable row widgets, with a button
 * below that goes back to level 0. Choosing a row only tells the history manager which level to
 * make current; the table follows when the manager's notification arrives and reloadData
 * configures the rows again. Rows count from the top and levels from the bottom, so one
 * subtraction turns either into the other. While the popover is visible, a mouse-move monitor and
 * the scroll bar both drive the handler that keeps the highlight under the pointer.
 */
#include "Classes/Application/MainView/HeaderTools/QXHistoryPopoverController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Platform/UI/QXEventMonitor.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

QXHistoryPopoverController::QXHistoryPopoverController(const std::shared_ptr<QXMainModelProtocol>& mainModel)
    : m_model(mainModel)
{
    setObjectName(QStringLiteral("QXHistoryPopoverController"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_tableView = new QScrollArea(this);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setWidgetResizable(true);
    // A thin knob on the popover's dark ground, without a track.
    m_tableView->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgb(61, 65, 69); border-radius: 2px; min-height: 20px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The stretch stays behind the cells, because reloadData inserts each one at its row index; it
    // takes up spare height so the rows keep to the top.
    m_rowsLayout->addStretch();
    // The scroll area takes ownership of m_rows here, which is why it was made without a parent.
    m_tableView->setWidget(m_rows);
    m_tableView->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_tableView);
    // Back to the opened image, the last row.
    m_refreshButton = new QPushButton(QStringLiteral("↺"), this);
    m_refreshButton->setFlat(true);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { btnRefreshPressed(); });
    outer->addWidget(m_refreshButton);
    if (const auto history = historyManager()) {
        QPointer<QXHistoryPopoverController> self(this);
        // One handler serves both notifications, each tied to the history manager present at
        // construction; without one, neither observer is made.
        const auto changed = whileAlive(
            self, [](auto* self, const QXNotification&) { self->historyManagerDidChangeState(); });
        m_levelObserver = QXNotificationObserver(kQXHistoryCurrentLevelDidChangeNotification, history.get(), changed);
        m_savedObserver = QXNotificationObserver(kQXHistoryLastSavedLevelDidChangeNotification, history.get(), changed);
    }
    // Scrolling moves the rows under a pointer that stands still, so the highlight has to be
    // worked out again.
    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { adjustmentLayerCellSelectionHandler(); });
    reloadData();
    scrollRowToVisible(rowOfCurrentLevel());
}

QXHistoryPopoverController::~QXHistoryPopoverController()
{
    // The base destructor can no longer reach this class's hideEvent, so a monitor still set is
    // removed here.
    if (m_eventMonitor)
        QXEventMonitor::shared().removeMonitor(m_eventMonitor);
}

std::shared_ptr<QXHistoryManagerProtocol> QXHistoryPopoverController::historyManager() const
{
    const auto model = m_model.lock();
    return model ? model->historyManager() : nullptr;
}

qint64 QXHistoryPopoverController::numberOfRows() const
{
    const auto history = historyManager();
    return history ? qint64(history->levelsOfHistory()) : 0;
}

// With 5 levels and level 3 current, the row is 5 - 3 - 1 = 1. Without a history the result is -1,
// which scrollRowToVisible ignores.
qint64 QXHistoryPopoverController::rowOfCurrentLevel() const
{
    const auto history = historyManager();
    return history ? numberOfRows() - qint64(history->currentLevelOfHistory()) - 1 : -1;
}

QXHistoryPopoverCellController* QXHistoryPopoverController::cellForRow(qint64 row)
{
    const auto history = historyManager();
    if (!history || row < 0 || row >= numberOfRows())
        return nullptr;
    // operator[] adds an empty entry for a row seen for the first time, and the reference lets the
    // new cell land in the map.
    QPointer<QXHistoryPopoverCellController>& cell = m_cellControlers[row];
    if (!cell) {
        cell = new QXHistoryPopoverCellController(m_rows);
        // Replaces the height of 24 from the cell's constructor; the table's height and the
        // scrolling both reckon with kRowHeight.
        cell->setFixedHeight(kRowHeight);
        cell->setDelegate(this);
    }
    // Row r shows level (levels − r − 1): the newest step on top, the opened image last.
    const quint64 level = quint64(numberOfRows() - row - 1);
    const quint64 current = history->currentLevelOfHistory();
    cell->setLevel(level);
    cell->setName(QXSLocalization::localizedStringForKey(history->actionNameOfLevel(level).value_or(QString())));
    cell->setValue(history->additionalInfoOfLevel(level).value_or(QString()));
    cell->setSelected(level == current);
    cell->setDimmed(level > current);
    if (level == current)
        m_selectedView = cell;
    return cell;
}

void QXHistoryPopoverController::reloadData()
{
    const qint64 rows = numberOfRows();
    // Rows past the end (the history was cut after an undo) go.
    for (auto it = m_cellControlers.begin(); it != m_cellControlers.end();) {
        if (it->first >= rows) {
            // Deleting a null pointer does nothing, so a cell already gone only loses its entry.
            // erase returns the next iterator, so this branch must not advance as well.
            delete it->second.data();
            it = m_cellControlers.erase(it);
        } else {
            ++it;
        }
    }
    for (qint64 row = 0; row < rows; ++row) {
        QXHistoryPopoverCellController* cell = cellForRow(row);
        // Cells already in place are left alone. A new cell has index -1, and going up from row 0
        // puts each one right behind its predecessor.
        if (m_rowsLayout->indexOf(cell) != int(row)) {
            m_rowsLayout->removeWidget(cell);
            m_rowsLayout->insertWidget(int(row), cell);
        }
    }
    // 3 levels give 3 * 19 = 57 pixels, 40 levels stop at 16 * 19 = 304 and scroll, and an empty
    // history still gets one row's height.
    const int shown = int(std::clamp<qint64>(rows, 1, kMaximumVisibleRows));
    m_tableView->setFixedHeight(shown * kRowHeight);
    // As wide as the longest step's name and value need, so they read whole (the scroller beside).
    int widest = kWidth;
    for (const auto& [row, cell] : m_cellControlers)
        if (cell)
            widest = std::max(widest, cell->sizeHint().width() + kScrollerAllowance);
    // A cell that needs 300 gives 300 + 12 = 312; the width stays between 260 and 560.
    setFixedWidth(std::min(widest, kMaximumWidth));
}

void QXHistoryPopoverController::scrollRowToVisible(qint64 row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    // Brings the content to its new size first, since the scroll range could otherwise still be
    // that of the old rows.
    m_rows->adjustSize();
    const int top = int(row) * kRowHeight;
    // Aims at the row's middle with a margin that covers all of it: row 2 starts at 38, its middle
    // is 47, and a margin of 10 spans 37 to 57.
    m_tableView->ensureVisible(0, top + kRowHeight / 2, 0, kRowHeight / 2 + 1);
}

void QXHistoryPopoverController::sendMark(quint64 mark)
{
    const auto model = m_model.lock();
    if (const auto reaction = model ? model->reaction() : nullptr)
        reaction->reactionMark(mark);
}

void QXHistoryPopoverController::didSelectCellWithLevel(quint64 level)
{
    const auto history = historyManager();
    // Clicking the current level's row sends no mark and leaves the history untouched.
    if (!history || level == history->currentLevelOfHistory())
        return;
    sendMark(QXUIIdHistorySelectLevel);
    history->setCurrentLevelOfHistory(level);
}

void QXHistoryPopoverController::btnRefreshPressed()
{
    sendMark(QXUIIdHistoryRefresh);
    if (const auto history = historyManager())
        history->setCurrentLevelOfHistory(0);
    // Level 0 sits in the last row, for example row 4 of 5 levels.
    scrollRowToVisible(numberOfRows() - 1);
}

void QXHistoryPopoverController::historyManagerDidChangeState()
{
    reloadData();
}

void QXHistoryPopoverController::adjustmentLayerCellSelectionHandler()
{
    if (!m_tableView || !isVisible())
        return;
    const QPoint inTable = m_tableView->mapFromGlobal(QCursor::pos());
    if (!m_tableView->rect().contains(inTable)) {
        const void* windowObject = window();
        // Posted without the entered row's key, so the highlighted row lets go. The rows listen
        // with their window as the sender, which is this popover's window too.
        QXNotificationCenter::defaultCenter().post(QXHistoryPopoverCellController::QXHistoryPopoverCellMouseInsideNotification, windowObject);
        return;
    }
    for (const auto& [row, cell] : m_cellControlers)
        if (cell && cell->rect().contains(cell->mapFromGlobal(QCursor::pos()))) {
            cell->refreshSelection();
            return;
        }
}

void QXHistoryPopoverController::showEvent(QShowEvent* event)
{
    QXViewController::showEvent(event);
    // Only one monitor id is kept, so adding a second monitor on a repeated show would leave the
    // first with no way to remove it.
    if (m_eventMonitor)
        return;
    QPointer<QXHistoryPopoverController> self(this);
    m_eventMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseMove }, [self](QObject*, QEvent*) {
        if (self)
            self->adjustmentLayerCellSelectionHandler();
        return false;
    });
}

void QXHistoryPopoverController::hideEvent(QHideEvent* event)
{
    QXViewController::hideEvent(event);
    // The exchange zeroes the id as it is handed over, so the next show adds a monitor again and
    // the destructor does not remove this one twice.
    if (m_eventMonitor)
        QXEventMonitor::shared().removeMonitor(std::exchange(m_eventMonitor, 0));
}
