/*
 * Shows one bracket as a row and turns a drag over it into one of three requests: move into this
 * bracket, or make a new one above or below. Drag events set the receiving flag and the
 * highlights, and the drop goes to the delegate with the zone it landed in. The row changes no
 * bracket itself; deleting is likewise passed on, through the delete block. The parts are placed
 * by hand in layoutParts, which has to run whenever the width or the delete button changes.
 */
#include "Classes/Batch/UI/Brackets/QXVantrelBracketCellView.h"

#include "Classes/Batch/UI/Brackets/QXVantrelBatchCollectionView.h"
#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXFileManager.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>

namespace {

const QColor kTitleColor(0xBB, 0xBB, 0xBB);
const QColor kHoveredTitleColor(Qt::white);
const QColor kZoneColor(0xFD, 0xB8, 0x41, 90);
const QColor kSelectedColor(255, 255, 255, 18);

void paintTitle(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Makes a coloured overlay that starts hidden. It passes clicks through, so it can lie over the
// header and the grid without taking their clicks.
QXAbstractBackgroundView* zone(QWidget* parent, const QColor& color)
{
    auto* view = new QXAbstractBackgroundView(parent);
    view->setBackgroundColor(color);
    view->setPassesClicksThrough(true);
    view->hide();
    return view;
}

} // namespace

// The header is declared ahead of the label and the button because it is their parent, and members
// are initialised in declaration order.
QXVantrelBracketCellView::QXVantrelBracketCellView(QWidget* parent)
    : QWidget(parent), m_selectedBackground(zone(this, kSelectedColor)), m_header(new QXMouseEnteredTrackinView(this)),
      m_nameLabel(new QLabel(m_header)), m_deleteButton(new QXAbstractButton(m_header)),
      m_grid(new QXVantrelBatchCollectionView(this)), m_createAbove(zone(this, kZoneColor)),
      m_createBelow(zone(this, kZoneColor))
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    m_header->setDelegate(this);
    paintTitle(m_nameLabel, kTitleColor);
    m_deleteButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Delete")));
    m_deleteButton->setFontColor(kTitleColor);
    m_deleteButton->setMouseOverFontColor(kHoveredTitleColor);
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteButtonPressed(); });
    // layoutParts touches every part, so this can run only once all of them exist.
    hideDeleteButton();
    layoutParts();
}

void QXVantrelBracketCellView::setTitle(const QString& title)
{
    m_nameLabel->setText(title);
}

QString QXVantrelBracketCellView::title() const
{
    return m_nameLabel->text();
}

QList<QUrl> QXVantrelBracketCellView::items() const
{
    return m_grid->items();
}

void QXVantrelBracketCellView::setIsReceivingDrag(bool receiving)
{
    // Turning the flag on shows nothing by itself; dragHoverAt picks the highlight. Turning it off
    // hides all three overlays.
    m_receivingDrag = receiving;
    updateSelection();
}

bool QXVantrelBracketCellView::isCreateAboveZoneShown() const
{
    // isHidden reads the part's own flag, so the answer holds even while the row is not on screen.
    return !m_createAbove->isHidden();
}

bool QXVantrelBracketCellView::isCreateBelowZoneShown() const
{
    return !m_createBelow->isHidden();
}

bool QXVantrelBracketCellView::isSelectionBackgroundShown() const
{
    return !m_selectedBackground->isHidden();
}

void QXVantrelBracketCellView::updateSelection()
{
    if (m_receivingDrag)
        return;
    m_selectedBackground->hide();
    m_createAbove->hide();
    m_createBelow->hide();
}

quint64 QXVantrelBracketCellView::dragTypeForPoint(const QPoint& point) const
{
    // The upper strip is tested first and wins where the two overlap, as they do in a row less
    // than 28 high. In a row 162 high the strips cover y 0 to 13 and 148 to 161.
    if (createBracketAboveRect().contains(point))
        return CreateAbove;
    if (createBracketBelowRect().contains(point))
        return CreateBelow;
    return MoveIntoBracket;
}

void QXVantrelBracketCellView::dragHoverAt(const QPoint& point)
{
    setIsReceivingDrag(true);
    m_createAbove->setVisible(m_showCreateAbove && createBracketAboveRect().contains(point));
    m_createBelow->setVisible(createBracketBelowRect().contains(point));
    // The whole row is lit only when neither strip is, so this has to follow the two lines that
    // set them.
    m_selectedBackground->setVisible(m_createAbove->isHidden() && m_createBelow->isHidden());
    m_createAbove->raise();
    m_createBelow->raise();
}

void QXVantrelBracketCellView::dropUrlAt(const QUrl& url, const QPoint& point)
{
    // Cleared before the url is checked, so the highlights go even when the drop is refused.
    setIsReceivingDrag(false);
    if (url.isValid() && m_delegate)
        m_delegate->itemAtURLDidMoveToCell(url, this, dragTypeForPoint(point));
}

void QXVantrelBracketCellView::deleteButtonPressed()
{
    // Hands over the whole bracket, whichever of its cells are selected.
    if (m_deleteBlock)
        m_deleteBlock(items());
}

void QXVantrelBracketCellView::onRevealInFinder()
{
    const QList<QUrl> urls = items();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        qxfile::revealInFileManager(urls.first().toLocalFile());
}

void QXVantrelBracketCellView::showDeleteButton()
{
    m_deleteButton->setFixedWidth(kDeleteButtonWidth);
    m_deleteButton->show();
    layoutParts();
}

void QXVantrelBracketCellView::hideDeleteButton()
{
    // The fixed width is changed before layoutParts runs, since a widget's geometry is held within
    // its minimum and maximum size.
    m_deleteButton->setFixedWidth(0);
    m_deleteButton->hide();
    layoutParts();
}

void QXVantrelBracketCellView::layoutParts()
{
    const int w = width();
    m_selectedBackground->setGeometry(rect());
    m_header->setGeometry(0, 0, w, kHeaderHeight);
    // With the button hidden the title gets its room. In a row 426 wide the shown button starts at
    // 426 - 87 - 8 = 331 and the title is 426 - 87 - 24 = 315 wide; without the button the title
    // takes 402.
    const int buttonWidth = m_deleteButton->isHidden() ? 0 : kDeleteButtonWidth;
    m_deleteButton->setGeometry(w - buttonWidth - kGridLeft, 4, buttonWidth, kHeaderHeight - 8);
    m_nameLabel->setGeometry(kGridLeft, 0, std::max(0, w - buttonWidth - 3 * kGridLeft), kHeaderHeight);
    m_grid->setGeometry(kGridLeft, kHeaderHeight, std::max(0, w - kGridLeft), m_grid->minimumHeight());
    m_createAbove->setGeometry(createBracketAboveRect());
    m_createBelow->setGeometry(createBracketBelowRect());
}

void QXVantrelBracketCellView::enterEvent(QEnterEvent*)
{
    paintTitle(m_nameLabel, kHoveredTitleColor);
}

void QXVantrelBracketCellView::leaveEvent(QEvent*)
{
    paintTitle(m_nameLabel, kTitleColor);
    // Leaving the row hides the button too, as well as leaving the header.
    hideDeleteButton();
}

void QXVantrelBracketCellView::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void QXVantrelBracketCellView::contextMenuEvent(QContextMenuEvent* event)
{
    if (items().isEmpty())
        return;
    QMenu menu(this);
    menu.addAction(QXSLocalization::localizedStringForKey(QStringLiteral("Show in Folder")), this,
                   [this] { onRevealInFinder(); });
    menu.exec(event->globalPos());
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
    // Checked again on each move, so a foreign drag clears any highlight and is refused.
    if (!event->mimeData()->hasFormat(QXZevraneBatchPreviewCell::kBracketCellDragType)) {
        setIsReceivingDrag(false);
        event->ignore();
        return;
    }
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
    // The drag data is the url in encoded form. Data that gives no valid url reaches dropUrlAt,
    // which clears the highlights and reports nothing.
    dropUrlAt(QUrl::fromEncoded(data), event->position().toPoint());
    event->acceptProposedAction();
}
