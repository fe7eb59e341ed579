/*
 * Shows a preset row and runs the in-place edit of its title. setEditing() opens the line edit;
 * Return, Enter, Escape or a loss of focus then asks the delegate whether the text is acceptable.
 * A refusal keeps the field open and highlighted, while an acceptance goes through
 * finishEditing(), which closes the field and then reports the text. Colours derive from the
 * selected, editing and hover states, so methods that change these finish with updateColours().
 */
#include "Classes/Batch/UI/Options/QXZevraneBatchOptionsPresetCellView.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace {

// The three named pictograms, drawn: a letter, a globe, a clock.
QPixmap pictogram(const QString& name, bool on)
{
    // 28 pixels at a ratio of 2 give 14 x 14 logical units, which is the size of m_icon and the
    // space the coordinates below use.
    QPixmap pixmap(28, 28);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(on ? QColor(0xFD, 0xB8, 0x41) : QColor(0x91, 0x91, 0x91), 1.2));
    if (name.startsWith(QStringLiteral("email"))) {
        painter.drawRect(QRectF(1.5, 3.5, 11, 7));
        painter.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(7, 8), QPointF(12.5, 3.5)}));
    } else if (name.startsWith(QStringLiteral("web"))) {
        painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        painter.drawEllipse(QRectF(4.5, 1.5, 5, 11));
        painter.drawLine(QPointF(1.5, 7), QPointF(12.5, 7));
    } else {
        // A name that starts with neither "email" nor "web" gets the clock.
        painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        painter.drawPolyline(QPolygonF({QPointF(7, 4), QPointF(7, 7), QPointF(9.5, 8.5)}));
    }
    return pixmap;
}

} // namespace

QXZevraneBatchOptionsPresetCellView::QXZevraneBatchOptionsPresetCellView(QWidget* parent)
    : QWidget(parent), m_icon(new QLabel), m_title(new QLineEdit), m_delete(new QToolButton)
{
    setFixedHeight(kRowHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(QStringLiteral("QXBatchProcessingPresetTableColor")));
    setPalette(palette);
    m_icon->setFixedSize(14, 14);
    m_title->setFrame(false);
    m_title->setReadOnly(true);
    m_title->setFocusPolicy(Qt::NoFocus);
    m_title->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Lets eventFilter() see the field's keys and focus changes before the field itself does.
    m_title->installEventFilter(this);
    m_title->setStyleSheet(QStringLiteral("background: transparent; font-size: 11px;"));
    m_delete->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Delete")));
    m_delete->setAutoRaise(true);
    m_delete->hide();
    connect(m_delete, &QToolButton::clicked, this, [this] { onDelete(); });
    connect(m_title, &QLineEdit::textEdited, this, [this] { updateColours(); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(19, 0, 4, 0);
    layout->setSpacing(6);
    // The children were made without a parent; adding them to the layout gives them to this
    // widget, which then deletes them.
    layout->addWidget(m_icon);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_delete);
    m_icon->hide();
    updateColours();
}

void QXZevraneBatchOptionsPresetCellView::setTitle(const QString& title)
{
    m_title->setText(title);
    updateColours();
}

void QXZevraneBatchOptionsPresetCellView::setSelected(bool selected)
{
    m_selected = selected;
    // Ends the edit without cellDidEndEditing(), so the delegate is not handed the typed text on
    // this path.
    if (!selected && m_editing)
        setEditing(false);
    // The pictogram's colour depends on m_selected, so the same icon has to be drawn again.
    setIconName(m_iconName);
    updateColours();
}

void QXZevraneBatchOptionsPresetCellView::setIconName(const QString& name)
{
    m_iconName = name;
    m_icon->setVisible(!name.isEmpty());
    if (!name.isEmpty())
        m_icon->setPixmap(pictogram(name, m_selected));
}

bool QXZevraneBatchOptionsPresetCellView::isDeleteButtonShown() const
{
    return !m_delete->isHidden();
}

void QXZevraneBatchOptionsPresetCellView::updateColours(bool hovered)
{
    // Editing and hover win over selection: a selected row is white while its title is edited and
    // amber once that ends.
    const QString colour = m_editing || hovered ? QStringLiteral("#FFFFFF")
        : m_selected                            ? QStringLiteral("#FDB841")
                                                : QStringLiteral("#919191");
    m_title->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 11px;")
                               .arg(m_editing ? QStringLiteral("#12161B") : QStringLiteral("transparent"), colour));
}

void QXZevraneBatchOptionsPresetCellView::setEditing(bool editing)
{
    m_editing = editing;
    m_title->setReadOnly(!editing);
    m_title->setFocusPolicy(editing ? Qt::StrongFocus : Qt::NoFocus);
    if (editing) {
        // An edit that ended by loss of focus leaves this true, so it must be cleared or the next
        // loss of focus would not be noticed.
        m_cellDidAskEndEditing = false;
        m_delete->hide();
        m_title->setFocus();
        QPointer<QLineEdit> field(m_title);
        // Asks for focus again after 300 ms in case something else took it meanwhile. If the edit
        // has ended by then, the field is read-only and is left alone.
        qxdispatch::afterMs(300, whileAlive(field, [](auto* field) {
            if (!field->isReadOnly())
                field->setFocus();
        }));
    }
    updateColours();
}

void QXZevraneBatchOptionsPresetCellView::highlightUnacceptedTitle()
{
    m_title->setStyleSheet(QStringLiteral("background: #12161B; color: #FFFFFF; font-size: 11px;"));
    m_title->setCursorPosition(int(m_title->text().size()));
}

void QXZevraneBatchOptionsPresetCellView::onDelete()
{
    // Checks the type again, so a built-in preset is not deleted even when this public method is
    // called without the button.
    if (m_delegate && m_type == User)
        m_delegate->cellDidDelete(this);
}

void QXZevraneBatchOptionsPresetCellView::enterEvent(QEnterEvent*)
{
    // The button stays hidden without a delegate, in its mode 1, for built-in presets and during
    // an edit.
    const bool allowed = m_delegate && m_delegate->currentBatchOptionsMode() != 1 && m_type == User && !m_editing
        && m_title->isReadOnly();
    m_delete->setVisible(allowed);
    if (!m_selected && !m_editing)
        updateColours(true);
}

void QXZevraneBatchOptionsPresetCellView::leaveEvent(QEvent*)
{
    m_delete->hide();
    // The hovered argument defaults to false, so the row falls back to its selected or plain
    // colour.
    updateColours();
}

void QXZevraneBatchOptionsPresetCellView::finishEditing()
{
    // Closed first, so the delegate finds isEditing() false and a loss of focus during its call is
    // ignored by eventFilter().
    setEditing(false);
    if (m_delegate)
        m_delegate->cellDidEndEditing(this, m_title->text());
}

bool QXZevraneBatchOptionsPresetCellView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_title || !m_editing)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape takes the same path as Return: it offers the typed text and does not bring back
        // the earlier title.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            if (m_delegate && !m_delegate->cellShouldEndEditing(this, m_title->text())) {
                highlightUnacceptedTitle();
                // Returning true swallows the key, so the line edit does not act on it as well.
                return true;
            }
            finishEditing();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && !m_cellDidAskEndEditing) {
        // Set before asking, because the delegate's answer may itself move the focus, for instance
        // by opening an alert, and that second FocusOut must not ask again.
        m_cellDidAskEndEditing = true;
        if (m_delegate && !m_delegate->cellShouldEndEditing(this, m_title->text())) {
            m_cellDidAskEndEditing = false;
            highlightUnacceptedTitle();
            QPointer<QLineEdit> field(m_title);
            // The focus change is still under way here, so the field takes the focus back in a
            // later turn of the main thread.
            qxdispatch::asyncMain(whileAlive(field, [](auto* field) { field->setFocus(); }));
            return false;
        }
        finishEditing();
    }
    return false;
}
