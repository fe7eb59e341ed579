/*
 * Binds the data source's rows to pooled widgets, stacks them by hand in a content widget inside
 * the scroll area and lets one row be dragged to a new place. A reload runs in the order count,
 * bindRows, layoutRows; a change of height, visibility or width needs layoutRows alone. Events of
 * the row widgets arrive through eventFilter, which drives the drag state that layoutRows and
 * targetRowForY read. The data source and delegate are not owned, so they must outlive their use
 * here.
 */
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"

#include "Platform/QXNotificationCenter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

std::pair<int, int> QXSOutlineViewDelegate::dropRangeForRow(QXSOutlineView* outline, int)
{
    return { 0, std::max(0, outline->numberOfRows() - 1) };
}

QXSOutlineView::QXSOutlineView(QWidget* parent, int preloadedRowCount)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(m_content);
    setWidgetResizable(false);
    m_content->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    for (int i = 0; i < preloadedRowCount; ++i)
        m_pool.append(nullptr); // made by the data source on first bind
    m_scrollIdle.setSingleShot(true);
    m_scrollIdle.setInterval(200);
    QObject::connect(&m_scrollIdle, &QTimer::timeout, this, [this] {
        m_scrolling = false;
        QXNotificationCenter::defaultCenter().post(
            kQXSOutlineViewDidChangeStateScrollNotification, this, { { kStatusKey, false } });
    });
}

void QXSOutlineView::setBottomOffset(int offset)
{
    m_bottomOffset = std::max(0, offset);
    layoutRows();
}

QWidget* QXSOutlineView::viewAtRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].data() : nullptr;
}

void QXSOutlineView::bindRows()
{
    if (!m_dataSource)
        return;
    // Grow the pool when the rows outnumber it; pooled widgets stay for later reloads.
    while (m_pool.size() < m_rowCount)
        m_pool.append(nullptr);
    m_rows.clear();
    for (int i = 0; i < m_pool.size(); ++i) {
        QWidget* pooled = m_pool[i];
        if (i >= m_rowCount) {
            if (pooled)
                pooled->hide();
            continue;
        }
        QWidget* view = m_dataSource->viewForRow(this, i, pooled);
        // A different widget replaces the pooled one, which is deleted here, so the data source
        // must not go on using it. The event filter is installed just at this point, not on each
        // rebind.
        if (view != pooled) {
            delete pooled;
            if (view) {
                view->setParent(m_content);
                view->installEventFilter(this);
            }
            m_pool[i] = view;
        }
        // Null is kept as well, so an index in m_rows is the row number.
        m_rows.append(view);
    }
}

void QXSOutlineView::reloadData()
{
    // A drag in progress is dropped first, since its row numbers belong to the old rows. When
    // finishDrag itself called this, m_dragRow is already -1 and the call returns at once.
    finishDrag(false);
    m_rowCount = m_dataSource ? std::max(0, m_dataSource->numberOfRows(this)) : 0;
    bindRows();
    layoutRows();
}

void QXSOutlineView::reconfigureItems()
{
    if (!m_dataSource)
        return;
    const int count = std::max(0, m_dataSource->numberOfRows(this));
    if (count != m_rowCount) {
        reloadData();
        return;
    }
    bindRows();
    layoutRows();
}

QRect QXSOutlineView::rectOfRow(int row) const
{
    QWidget* view = viewAtRow(row);
    // isVisibleTo asks whether the row itself was hidden, so rows have rectangles even before the
    // window is on screen. A hidden row gives an empty rectangle, which rowAtPoint cannot hit.
    return view && view->isVisibleTo(m_content) ? view->geometry() : QRect();
}

int QXSOutlineView::rowAtPoint(QPoint inViewport) const
{
    const QPoint inContent = m_content->mapFrom(viewport(), inViewport);
    for (int row = 0; row < m_rows.size(); ++row)
        if (rectOfRow(row).contains(inContent))
            return row;
    return -1;
}

void QXSOutlineView::askForPlacing()
{
    if (m_placing || m_placingAsked)
        return;
    m_placingAsked = true;
    // Deferred to the event loop so that several rows changing at once cost one layout. During a
    // drag it is skipped, as the next move or finishDrag lays the rows out anyway.
    QTimer::singleShot(0, this, [this] {
        m_placingAsked = false;
        if (!isDragging())
            layoutRows();
    });
}

void QXSOutlineView::layoutRows(int draggedY)
{
    // While this is set, the show and hide calls below come back through eventFilter without
    // asking for another layout.
    const QScopedValueRollback<bool> placing(m_placing, true);
    const int width = viewport()->width();
    // Heights in the order shown; during a drag the dragged row's slot moves to the target.
    QList<int> order;
    for (int row = 0; row < m_rows.size(); ++row)
        order.append(row);
    // Dragging row 0 of three onto 2 turns the order 0, 1, 2 into 1, 2 and then 1, 2, 0.
    if (isDragging() && m_dragTarget >= 0 && m_dragTarget != m_dragRow) {
        order.removeAt(m_dragRow);
        order.insert(m_dragTarget, m_dragRow);
    }
    int y = 0;
    for (int row : std::as_const(order)) {
        QWidget* view = m_rows[row];
        if (!view)
            continue;
        const bool hidden = m_dataSource && m_dataSource->isRowHidden(this, row);
        if (hidden) {
            view->hide();
            continue;
        }
        const int height = m_dataSource ? m_dataSource->heightOfRow(this, row) : view->sizeHint().height();
        // A row dragged above the content's top has a negative draggedY, which reads as no
        // position given, so it sits in its slot. Its height is added to y either way, which keeps
        // the gap open for it.
        if (isDragging() && row == m_dragRow && draggedY >= 0)
            view->setGeometry(0, draggedY, width, height); // follows the pointer
        else
            view->setGeometry(0, y, width, height);
        view->show();
        y += height;
    }
    m_content->resize(width, y + m_bottomOffset);
    if (isDragging() && m_rows.value(m_dragRow))
        m_rows[m_dragRow]->raise();
}

// Walks the rows in their stored order, not the shown one, so rows moving aside do not change the
// answer. With three rows of 32, a contentY of 40 falls between 32 and 64 and gives row 1; 96 or
// more gives the last visible row.
int QXSOutlineView::targetRowForY(int contentY) const
{
    // The row whose place (in the order before the drag) lies under the pointer,
    // within the delegate's limits.
    auto* self = const_cast<QXSOutlineView*>(this);
    int target = m_dragRow;
    int y = 0;
    int lastVisible = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!m_rows[row] || (m_dataSource && m_dataSource->isRowHidden(self, row)))
            continue;
        const int height
            = m_dataSource ? m_dataSource->heightOfRow(self, row) : m_rows[row]->sizeHint().height();
        if (contentY < y + height && lastVisible < 0 && contentY < y)
            target = row;
        if (contentY >= y && contentY < y + height)
            target = row;
        y += height;
        lastVisible = row;
    }
    if (contentY >= y && lastVisible >= 0)
        target = lastVisible;
    if (contentY < 0)
        target = 0;
    if (m_delegate) {
        const auto [low, high] = m_delegate->dropRangeForRow(self, m_dragRow);
        // The max keeps the bounds in the order std::clamp requires if the delegate answers a high
        // below its low.
        target = std::clamp(target, low, std::max(low, high));
    }
    return std::clamp(target, 0, std::max(0, int(m_rows.size()) - 1));
}

bool QXSOutlineView::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = qobject_cast<QWidget*>(watched);
    const int row = view ? int(m_rows.indexOf(view)) : -1;
    // The scroll area also filters its content widget's events through here to keep its scroll
    // bars right, so events that are not a row's must reach the base class.
    if (row < 0)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // Whether a row shows and how tall it is are the data source's: put right what changed them.
        askForPlacing();
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (m_delegate)
            m_delegate->didClickRow(this, row, mouse);
        if (m_delegate && m_delegate->canDragRow(this, row)) {
            // Just a candidate so far: isDragging stays false until the pointer has gone the start
            // distance. Returning true keeps the press from the row widget.
            m_dragRow = row;
            m_dragActive = false;
            m_pressPoint = view->mapTo(m_content, mouse->position().toPoint());
            // A row at y 64 pressed at 70 gives 6, so a pointer at 100 later puts the row's top at
            // 94.
            m_grabOffset = m_pressPoint.y() - view->y();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (m_dragRow < 0)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = view->mapTo(m_content, mouse->position().toPoint());
        if (!m_dragActive && (point - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
            return true;
        m_dragActive = true;
        m_dragTarget = targetRowForY(point.y());
        layoutRows(point.y() - m_grabOffset);
        ensureVisible(0, point.y(), 0, 20);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragRow >= 0) {
            finishDrag(true);
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void QXSOutlineView::finishDrag(bool commit)
{
    if (m_dragRow < 0)
        return;
    const int from = m_dragRow, to = m_dragTarget;
    const bool moved = commit && m_dragActive && to >= 0 && to != from;
    // The drag is over before the delegate hears of it, so layouts and reloads it sets off find
    // none. A press that did not become a drag, or a drop on the row's own place, just restores
    // the layout.
    m_dragRow = -1;
    m_dragActive = false;
    m_dragTarget = -1;
    if (moved) {
        if (m_delegate)
            m_delegate->didMoveRow(this, from, to);
        reloadData();
    } else {
        layoutRows();
    }
}

void QXSOutlineView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
    updateShadow();
}

void QXSOutlineView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (!m_scrolling) {
        m_scrolling = true;
        QXNotificationCenter::defaultCenter().post(
            kQXSOutlineViewDidChangeStateScrollNotification, this, { { kStatusKey, true } });
    }
    // Each scroll step restarts the 200 ms timer, so true is posted once at the start and false
    // after scrolling has paused that long.
    m_scrollIdle.start();
    updateShadow();
}

namespace {
// The shade under the top edge while the list is scrolled, above the rows.
class QXOutlineShadow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 120));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), shade);
    }
};
} // namespace

void QXSOutlineView::updateShadow()
{
    if (!m_shadowView) {
        // A child of the viewport, not of the content, so it stays at the top while rows scroll,
        // and even a raised dragged row passes beneath it.
        m_shadowView = new QXOutlineShadow(viewport());
        m_shadowView->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_shadowView->setGeometry(0, 0, viewport()->width(), 8);
    m_shadowView->setVisible(m_shadow && verticalScrollBar()->value() > 0);
    m_shadowView->raise();
}
