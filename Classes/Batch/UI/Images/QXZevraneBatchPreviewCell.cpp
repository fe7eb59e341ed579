/*
 * Draws one fixed-size batch thumbnail and turns mouse input into clicks, drags and deletes
 * reported through callbacks. Pictures arrive by notification, matched on the cell's URL, or by a
 * direct setImage(). The delayed start and stop of the spinner meet in m_spinnerWanted, which lets
 * a fast picture cancel a spinner still waiting to start. Delayed work holds a guarded pointer,
 * since the cell can be destroyed before it runs.
 */
#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

QXZevraneBatchPreviewCell::QXZevraneBatchPreviewCell(QWidget* parent)
    : QWidget(parent), m_notAvailable(new QLabel(this)), m_deleteButton(new QToolButton(this))
{
    setFixedSize(kWidth, kHeight);
    m_notAvailable->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Preview not available")));
    m_notAvailable->setAlignment(Qt::AlignCenter);
    m_notAvailable->setWordWrap(true);
    m_notAvailable->setStyleSheet(QStringLiteral("color: #919191; font-size: 10px;"));
    m_notAvailable->setGeometry(rect());
    m_notAvailable->hide();
    m_deleteButton->setText(QStringLiteral("×"));
    m_deleteButton->setAutoRaise(true);
    // With kWidth 134 the button starts at x = 112 and ends at 132, 2 pixels short of the right
    // edge.
    m_deleteButton->setGeometry(kWidth - 22, 2, 20, 20);
    m_deleteButton->hide();
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { pressDelete(); });
    QPointer<QXZevraneBatchPreviewCell> self(this);
    m_thumbObserver = QXNotificationObserver(QXThumbBatchPreview::QXBatchImageThumbReady, nullptr,
        whileAlive(self, [](auto* self, const QXNotification& note) {
            // Matching by URL makes a cell that has since been given another file ignore a late
            // picture for the old one.
            if (note.userInfo.value(QXThumbBatchPreview::kUrlKey).toUrl() == self->m_url)
                self->setImage(note.userInfo.value(QXThumbBatchPreview::kThumbKey).value<QImage>());
        }));
}

void QXZevraneBatchPreviewCell::setImage(const QImage& image)
{
    // Widgets belong to the main thread, so a call from another thread posts itself there and
    // returns; the lambda carries its own QImage.
    if (!qxdispatch::isMainThread()) {
        QPointer<QXZevraneBatchPreviewCell> self(this);
        qxdispatch::asyncMain(whileAlive(self, [image](auto* self) { self->setImage(image); }));
        return;
    }
    if (!image.isNull() && !image.size().isEmpty()) {
        m_picture = image;
        m_hasPicture = true;
        m_notAvailable->hide();
    } else {
        // m_picture and m_hasPicture stay as they were, so hasPicture() can be true while the sign
        // is shown.
        m_notAvailable->show();
    }
    // Cancels a spinner still in its delay: if showSpinner() ran at 0 ms and the picture comes at
    // 60 ms, the callback at 100 ms finds the flag false and starts nothing. A spinner already
    // turning is stopped by the delayed hideSpinner() below.
    m_spinnerWanted = false;
    QPointer<QXZevraneBatchPreviewCell> self(this);
    qxdispatch::afterMs(100, whileAlive(self, [](auto* self) { self->hideSpinner(); }));
    update();
}

void QXZevraneBatchPreviewCell::clearImage()
{
    m_picture = QImage();
    m_hasPicture = false;
    m_notAvailable->hide();
    update();
}

bool QXZevraneBatchPreviewCell::isShowingNotAvailable() const
{
    // isHidden() reads the label's own flag, so the answer holds even while the window is not on
    // screen, when isVisible() would be false.
    return !m_notAvailable->isHidden();
}

void QXZevraneBatchPreviewCell::showSpinner()
{
    m_spinnerWanted = true;
    QPointer<QXZevraneBatchPreviewCell> self(this);
    qxdispatch::afterMs(100, whileAlive(self, [](auto* self) {
        // A second showSpinner() within the delay finds m_spinning set here, so one timer runs and
        // hideSpinner() knows its id.
        if (!self->m_spinnerWanted || self->m_spinning)
            return;
        self->m_spinning = true;
        self->m_spinTimer = self->startTimer(50);
        self->update();
    }));
}

void QXZevraneBatchPreviewCell::hideSpinner()
{
    m_spinnerWanted = false;
    if (m_spinTimer)
        killTimer(m_spinTimer);
    m_spinTimer = 0;
    m_spinning = false;
    update();
}

void QXZevraneBatchPreviewCell::timerEvent(QTimerEvent*)
{
    const bool clockwise = KRCommon::uiPropertiesBoolForKey(QStringLiteral("QXBatchProcessingClockwiseSpiner"));
    // Adding 330 turns back by 30 degrees without going negative: 0 gives 330, then 300. Twelve
    // ticks of 50 ms make a full turn in about 600 ms.
    m_spinAngle = (m_spinAngle + (clockwise ? 30 : 330)) % 360;
    update();
}

void QXZevraneBatchPreviewCell::setSelected(bool selected, bool notify)
{
    // An unchanged state posts nothing, so a listener that sets the same state again does not
    // start a loop.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    if (notify)
        QXNotificationCenter::defaultCenter().post(QXBatchPreviewModel::QXBatchCellSelected, this,
                                                   {{QXBatchPreviewModel::kSelectedKey, selected},
                                                    {QXBatchPreviewModel::kUrlKey, m_url}});
}

void QXZevraneBatchPreviewCell::selectByClick(const QList<QXZevraneBatchPreviewCell*>& cells,
                                              QXZevraneBatchPreviewCell* clicked, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier)) {
        clicked->setSelected(!clicked->isSelected());
        return;
    }
    // The others are cleared first, so their notifications go out before that of the clicked cell.
    for (auto* other : cells)
        if (other != clicked)
            other->setSelected(false);
    clicked->setSelected(true);
}

// Resets picture, spinner and drag flag; the URL, selection and callbacks remain until the caller
// sets them.
void QXZevraneBatchPreviewCell::prepareForReuse()
{
    clearImage();
    hideSpinner();
    m_draggable = false;
}

void QXZevraneBatchPreviewCell::onRevealInFinder()
{
    if (!m_url.isLocalFile() || m_url.toLocalFile().isEmpty())
        return;
    qxfile::revealInFileManager(m_url.toLocalFile());
}

void QXZevraneBatchPreviewCell::pressDelete()
{
    if (m_delete)
        m_delete(this);
}

void QXZevraneBatchPreviewCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x12, 0x16, 0x1B));
    if (m_hasPicture) {
        const QSizeF size = m_picture.deviceIndependentSize();
        // The larger ratio fills the cell and crops the overhang evenly. A 400 x 300 picture gives
        // max(0.335, 0.3) = 0.335, is drawn 134 x 100.5 and starts at y = -5.25. The divisors are
        // not zero, because setImage() stores no empty picture.
        const double scale = std::max(width() / size.width(), height() / size.height());
        const QSizeF drawn = size * scale;
        painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn), m_picture);
    }
    if (m_spinning) {
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_spinAngle);
        painter.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, so this is three quarters of a circle
        // around the translated origin.
        painter.drawArc(QRectF(-9, -9, 18, 18), 0, 270 * 16);
        // Without this the selection frame would be shifted and rotated along with the arc.
        painter.resetTransform();
    }
    if (m_selected) {
        painter.setPen(QPen(QColor(0xFD, 0xB8, 0x41), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void QXZevraneBatchPreviewCell::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    m_dragged = false;
    // A draggable cell waits for the release, so starting a drag does not also count as a click.
    if (m_draggable)
        return;
    if (m_click)
        m_click(this, event->modifiers());
}

void QXZevraneBatchPreviewCell::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_draggable || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Set before exec(), which does not return until the drag is over, so a release that follows
    // is not taken for a click.
    m_dragged = true;
    auto* mime = new QMimeData;
    mime->setData(kBracketCellDragType, m_url.toEncoded());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // KeepAspectRatio fits the whole picture inside the cell size, unlike the cropping in
    // paintEvent(): 400 x 300 becomes 120 x 90.
    drag->setPixmap(m_hasPicture ? QPixmap::fromImage(m_picture).scaled(size(), Qt::KeepAspectRatio) : grab());
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void QXZevraneBatchPreviewCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_draggable && !m_dragged && event->button() == Qt::LeftButton && m_click)
        m_click(this, event->modifiers());
}

void QXZevraneBatchPreviewCell::enterEvent(QEnterEvent*)
{
    m_deleteButton->show();
    m_deleteButton->raise();
}

void QXZevraneBatchPreviewCell::leaveEvent(QEvent*)
{
    m_deleteButton->hide();
}
