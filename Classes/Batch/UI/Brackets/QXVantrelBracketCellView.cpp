#include "Classes/Batch/UI/Brackets/QXVantrelBracketCellView.h"

#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>

QXVantrelBracketCellView::QXVantrelBracketCellView(QWidget* parent)
    : QWidget(parent), m_nameLabel(new QLabel(this))
{
    setAcceptDrops(true);
    m_nameLabel->setGeometry(8, 14, 300, 20);
    m_nameLabel->setStyleSheet(QStringLiteral("color: #BBBBBB;"));
}

void QXVantrelBracketCellView::setTitle(const QString& title)
{
    m_nameLabel->setText(title);
}

QString QXVantrelBracketCellView::title() const
{
    return m_nameLabel->text();
}

void QXVantrelBracketCellView::setIsReceivingDrag(bool receiving)
{
    m_receivingDrag = receiving;
    if (!receiving)
        m_createAboveShown = m_createBelowShown = false;
    update();
}

quint64 QXVantrelBracketCellView::dragTypeForPoint(const QPoint& point) const
{
    if (createBracketAboveRect().contains(point))
        return CreateAbove;
    if (createBracketBelowRect().contains(point))
        return CreateBelow;
    return MoveIntoBracket;
}

void QXVantrelBracketCellView::dragHoverAt(const QPoint& point)
{
    m_receivingDrag = true;
    m_createAboveShown = m_showCreateAbove && createBracketAboveRect().contains(point);
    m_createBelowShown = createBracketBelowRect().contains(point);
    update();
}

void QXVantrelBracketCellView::dropUrlAt(const QUrl& url, const QPoint& point)
{
    setIsReceivingDrag(false);
    if (url.isValid() && m_delegate)
        m_delegate->itemAtURLDidMoveToCell(url, this, dragTypeForPoint(point));
}

void QXVantrelBracketCellView::deleteButtonPressed()
{
    if (m_deleteBlock)
        m_deleteBlock(m_items);
}

void QXVantrelBracketCellView::dragEnterEvent(QDragEnterEvent* event)
{
    const bool allowed = event->mimeData()->hasFormat(QXZevraneBatchPreviewCell::kBracketCellDragType);
    setIsReceivingDrag(allowed);
    if (allowed)
        event->acceptProposedAction();
}

void QXVantrelBracketCellView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(QXZevraneBatchPreviewCell::kBracketCellDragType))
        return;
    dragHoverAt(event->position().toPoint());
    event->acceptProposedAction();
}

void QXVantrelBracketCellView::dragLeaveEvent(QDragLeaveEvent*)
{
    setIsReceivingDrag(false);
}

void QXVantrelBracketCellView::dropEvent(QDropEvent* event)
{
    const QByteArray data = event->mimeData()->data(QXZevraneBatchPreviewCell::kBracketCellDragType);
    dropUrlAt(QUrl::fromEncoded(data), event->position().toPoint());
    event->acceptProposedAction();
}

void QXVantrelBracketCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_receivingDrag && !m_createAboveShown && !m_createBelowShown)
        painter.fillRect(rect(), QColor(255, 255, 255, 18));
    if (m_createAboveShown)
        painter.fillRect(createBracketAboveRect(), QColor(0xFD, 0xB8, 0x41, 90));
    if (m_createBelowShown)
        painter.fillRect(createBracketBelowRect(), QColor(0xFD, 0xB8, 0x41, 90));
}
