/*
 * Draws one row as a check mark, a name and a value, and turns its selected, dimmed and
 * highlighted flags into colours. The flag setters only store a change and leave the looks to
 * validateColors, which works them out from the three flags together. The highlight is handed over
 * by notification: a row the pointer reaches posts to its window, the row that was listening hears
 * it and lets go, and the new row then listens in turn. A click is passed on to the delegate with
 * the row's level.
 */
#include "Classes/Application/MainView/HeaderTools/QXHistoryPopoverCellController.h"

#include "QXCore/Helpers/QXWhileAlive.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

QXHistoryPopoverCellController::QXHistoryPopoverCellController(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    m_selectedCheck = new QLabel(QStringLiteral("✓"), this);
    m_selectedCheck->setFixedWidth(14);
    // Rows line up whether or not they carry the check mark.
    QSizePolicy keep = m_selectedCheck->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_selectedCheck->setSizePolicy(keep);
    m_lblName = new QLabel(this);
    m_lblValue = new QLabel(this);
    m_lblValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_selectedCheck);
    row->addWidget(m_lblName, 1);
    row->addWidget(m_lblValue);
    setFixedHeight(24);
    m_lblName->setText(shownText(m_name));
    m_lblValue->setText(shownText(m_value));
    validateColors();
}

QXHistoryPopoverCellController::~QXHistoryPopoverCellController()
{
    removeObservers();
}

// An empty text becomes one space, so a filled label has no empty text, which is what the early
// returns in setName and setValue test for.
QString QXHistoryPopoverCellController::shownText(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

void QXHistoryPopoverCellController::setName(const QString& name)
{
    if (name == m_name && !m_lblName->text().isEmpty())
        return;
    m_name = name;
    m_lblName->setText(shownText(name));
    // A name cut short by the row shows whole as a tooltip.
    if (m_lblName->fontMetrics().horizontalAdvance(m_lblName->text()) > m_lblName->width())
        m_lblName->setToolTip(m_lblName->text());
}

void QXHistoryPopoverCellController::setValue(const QString& value)
{
    if (value == m_value && !m_lblValue->text().isEmpty())
        return;
    m_value = value;
    m_lblValue->setText(shownText(value));
}

void QXHistoryPopoverCellController::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    validateColors();
}

void QXHistoryPopoverCellController::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    validateColors();
}

void QXHistoryPopoverCellController::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    validateColors();
}

// Each label gets a changed copy of its own palette, which keeps its other colour roles. The
// colour lasts until the next validateColors sets it again from the flags.
void QXHistoryPopoverCellController::setTextColor(const QColor& color)
{
    for (QLabel* label : { m_lblName.data(), m_lblValue.data(), m_selectedCheck.data() }) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, color);
        label->setPalette(colours);
    }
}

// Highlight beats dimming: a dimmed row under the pointer turns white on blue and goes back to
// grey when the highlight leaves. The background is drawn in paintEvent, hence the update.
void QXHistoryPopoverCellController::validateColors()
{
    m_background = m_highlighted ? kHighlightColor : QColor(Qt::transparent);
    setTextColor(m_dimmed && !m_highlighted ? kDimmedTextColor : QColor(Qt::white));
    m_selectedCheck->setVisible(m_selected);
    update();
}

void QXHistoryPopoverCellController::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    refreshSelection();
}

void QXHistoryPopoverCellController::refreshSelection()
{
    // The pointer's position is read live, as it may have left the row by the time this runs.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        setHighlighted(false);
        return;
    }
    const void* windowObject = window();
    QXNotificationCenter::defaultCenter().post(QXHistoryPopoverCellMouseInsideNotification, windowObject,
        { { QXHistoryPopoverCellMouseInsideKey, QVariant::fromValue(static_cast<void*>(this)) } });
    // Drops any earlier subscription, so the row listens at most once however often the pointer
    // returns.
    removeObservers();
    QPointer<QXHistoryPopoverCellController> self(this);
    m_mouseInside = QXNotificationObserver(QXHistoryPopoverCellMouseInsideNotification, windowObject,
        whileAlive(
            self, [](auto* self, const QXNotification& notification) { self->mouseDidEnter(notification); }));
    setHighlighted(true);
}

// The key carries the entered row's address. A post without the key yields a null pointer, which
// equals no row, so it clears the highlight.
void QXHistoryPopoverCellController::mouseDidEnter(const QXNotification& notification)
{
    setHighlighted(notification.userInfo.value(QXHistoryPopoverCellMouseInsideKey).value<void*>() == this);
}

void QXHistoryPopoverCellController::removeObservers()
{
    m_mouseInside.reset();
}

// Letting go outside the row does not count, so a press can be called off by dragging away.
void QXHistoryPopoverCellController::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clickDetected();
}

void QXHistoryPopoverCellController::clickDetected()
{
    // The delegate is a plain pointer the row does not own, so it must stay alive as long as
    // clicks can arrive.
    if (m_delegate)
        m_delegate->didSelectCellWithLevel(m_level);
}

void QXHistoryPopoverCellController::paintEvent(QPaintEvent*)
{
    if (m_background.alpha() > 0)
        QPainter(this).fillRect(rect(), m_background);
}
