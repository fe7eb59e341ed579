/*
 * Keeps a list of views and places each one by hand, without a QLayout: stretched over the
 * container or centred at its preferred size. Adding, resizing and a child's layout request lead
 * to layoutContent. Views added together overlap, since an addition does not replace what is
 * there.
 */
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"

#include <QEvent>

QXContainer::QXContainer(QWidget* parent)
    : QWidget(parent)
{ }

void QXContainer::addContentWithFitToSize(QWidget* view)
{
    if (!view)
        return;
    view->setParent(this);
    m_entries.append({ view, true, 0, 0 });
    layoutContent();
    view->show();
    updateGeometry();
}

void QXContainer::addContentWithAlignCenter(QWidget* view, double xShift, double yShift)
{
    if (!view)
        return;
    view->setParent(this);
    m_entries.append({ view, false, xShift, yShift });
    layoutContent();
    view->show();
    updateGeometry();
}

void QXContainer::removeContent()
{
    // This removes the direct child widgets, not just those in m_entries. They are detached at
    // once but deleted later, so one of them may be the sender of the signal being handled.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    m_entries.clear();
    updateGeometry();
}

QSize QXContainer::sizeHint() const
{
    QSize hint(0, 0);
    for (const Entry& entry : m_entries)
        if (entry.view)
            hint = hint.expandedTo(entry.view->sizeHint());
    return hint.isEmpty() ? QWidget::sizeHint() : hint;
}

void QXContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

bool QXContainer::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        layoutContent();
    return QWidget::event(event);
}

void QXContainer::layoutContent()
{
    // Views deleted elsewhere leave a null pointer, dropped here before the loop uses the entries.
    m_entries.removeIf([](const Entry& entry) { return entry.view.isNull(); });
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.fit) {
            entry.view->setGeometry(rect());
            continue;
        }
        const QSize size = entry.view->sizeHint()
                               .expandedTo(entry.view->minimumSize())
                               .boundedTo(entry.view->maximumSize());
        // In a 200 by 100 container, a 50 by 20 view shifted by (10, -5) is centred on (110, 45),
        // so its corner lands at (85, 35).
        const QPointF centre = QRectF(rect()).center() + QPointF(entry.xShift, entry.yShift);
        entry.view->setGeometry(QRectF(
            centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0, size.width(), size.height())
                                    .toRect());
    }
}
