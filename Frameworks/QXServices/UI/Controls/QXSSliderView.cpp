/*
 * Draws a title, a value text and a track with a knob, and turns drags, keys and typed text into
 * one value. User input goes through userChange, which clamps, stores and then reports the value
 * as a gesture that begins, may change and ends; setValue and the range setters store without
 * reporting. Three scales are in play: pixels along the track, the stored value, and the shown
 * value that m_mapper makes of it. positionForValue and valueForPosition join the first two,
 * valueText and valueForText the last two.
 */
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/UI/QXLargeCursor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace {
constexpr double kTrackInset = 7; // half the knob, so the knob never leaves the view
constexpr double kTrackHeight = 3;
constexpr double kKnobSize = 12;
constexpr double kFineDragPace = 0.1;
constexpr double kTypingFieldMinimumWidth = 56;

bool startsANumber(const QString& text)
{
    return text.size() == 1
        && (text.at(0).isDigit() || text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')
            || text.at(0) == QLatin1Char('.') || text.at(0) == QLatin1Char(','));
}

// The field a value is typed in: Return and Escape are its own, leaving the field ends typing.
class QXSliderTypingField : public QLineEdit {
public:
    // Either callback may end in endTyping, which retires this field, so the handlers below call
    // them last.
    QXSliderTypingField(QWidget* parent, std::function<void()> commit, std::function<void()> cancel)
        : QLineEdit(parent)
        , m_commit(std::move(commit))
        , m_cancel(std::move(cancel))
    { }

protected:
    bool event(QEvent* event) override
    {
        // Taken before the window's shortcuts see them.
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Accepting the override makes Qt deliver the key as an ordinary key press, which
                // keyPressEvent then handles.
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_commit();
            return;
        case Qt::Key_Escape:
            m_cancel();
            return;
        default:
            QLineEdit::keyPressEvent(event);
        }
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        // A popup of the field's own (its context menu) keeps the typing going.
        if (event->reason() != Qt::PopupFocusReason)
            m_cancel();
    }

private:
    std::function<void()> m_commit, m_cancel;
};
} // namespace

QXSSliderView::QXSSliderView(QWidget* parent)
    : QWidget(parent)
    , m_titleFont(QXFonts::systemFont(11))
    , m_valueFont(QXFonts::systemFont(11))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

double QXSSliderView::clamped(double value) const
{
    if (std::isnan(value))
        return m_min;
    // Sorted because std::clamp needs its bounds in order, and m_min may lie above m_max, if only
    // between two setter calls.
    return std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
}

// Each bound clamps the value against the other as it stands, so set the range before the value.
// From a range of 0 to 1 and a value of 0.5, a minimum of 10 gives 1, and a maximum of 20 then
// gives 10.
void QXSSliderView::setMinimumValue(double value)
{
    m_min = value;
    m_value = clamped(m_value);
    update();
}

void QXSSliderView::setMaximumValue(double value)
{
    m_max = value;
    m_value = clamped(m_value);
    update();
}

void QXSSliderView::setValue(double value)
{
    const double next = clamped(value);
    if (next == m_value)
        return;
    m_value = next;
    update();
}

QRectF QXSSliderView::trackRect() const
{
    // At height 40 the track's centre is at 31 and the knob spans 25 to 37. The width is held to
    // at least 1 because valueForPosition divides by it.
    const double y = height() - kKnobSize / 2 - 3;
    return QRectF(kTrackInset, y - kTrackHeight / 2, std::max(1.0, width() - 2 * kTrackInset), kTrackHeight);
}

double QXSSliderView::positionForValue(double value) const
{
    const QRectF track = trackRect();
    if (m_max == m_min)
        return track.left();
    const double slope = track.width() / (m_max - m_min);
    // With a view width of 114 the track runs from 7 to 107, so 50 in a range of 0 to 200 lies at
    // 32, and valueForPosition takes 32 back to 50.
    return (clamped(value) - m_min) * slope + track.left();
}

double QXSSliderView::valueForPosition(double x) const
{
    const QRectF track = trackRect();
    const double slope = (m_max - m_min) / track.width();
    return clamped((x - track.left()) * slope + m_min);
}

QRectF QXSSliderView::knobRectFlipped(bool flipped) const
{
    const QRectF track = trackRect();
    const double x = positionForValue(m_value);
    QRectF knob(x - kKnobSize / 2, track.center().y() - kKnobSize / 2, kKnobSize, kKnobSize);
    // Mirrored top to bottom: at height 40 the knob from 25 to 37 becomes 3 to 15.
    if (flipped)
        knob.moveTop(height() - knob.bottom());
    return knob;
}

QString QXSSliderView::valueText() const
{
    if (m_hideAtDefault && m_value == m_default)
        return validateStringValue(QString());
    const double shown = m_mapper ? m_mapper(m_value) : m_value;
    QString text;
    if (m_formatter) {
        if (auto formatted = m_formatter->stringForObjectValue(shown))
            text = *formatted;
    } else {
        // Just the text is rounded: 12.6 reads 13 while m_value keeps 12.6.
        text = QString::number(qRound64(shown));
    }
    return validateStringValue(text);
}

QRectF QXSSliderView::valueTextRect() const
{
    // The same rectangle as the labels in paintEvent; change both together. The result is its
    // right end, used to tell presses on the text and to place the typing field. It is at least 56
    // wide so a short number leaves room to type, unless the labels are narrower.
    const QRectF labels(kTrackInset - 2, 0, width() - 2 * (kTrackInset - 2), height() - kKnobSize - 4);
    const double text = QFontMetricsF(m_valueFont).horizontalAdvance(valueText());
    const double wide = std::min(labels.width(), std::max(kTypingFieldMinimumWidth, text + 8));
    return QRectF(labels.right() - wide, labels.top(), wide, labels.height());
}

double QXSSliderView::unmapped(double shown) const
{
    if (!m_mapper)
        return shown;
    // The mapper only ever grows or only ever shrinks: halve the range down to the value.
    double low = std::min(m_min, m_max), high = std::max(m_min, m_max);
    const bool rising = m_mapper(high) >= m_mapper(low);
    // Each pass keeps the half that holds the shown value. With a mapper that multiplies by 100 on
    // 0 to 1 and 25 shown, the middle 0.5 gives 50, so the high end drops to 0.5, and so on toward
    // 0.25. A value beyond the mapper's reach ends at the nearer end.
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        if ((m_mapper(middle) < shown) == rising)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

std::optional<double> QXSSliderView::valueForText(const QString& text) const
{
    QString typed = text.trimmed();
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto parse = [this](const QString& t, double* out) {
        if (!m_formatter) {
            bool ok = false;
            *out = t.toDouble(&ok);
            return ok;
        }
        QVariant value;
        if (!m_formatter->getObjectValue(&value, t, nullptr))
            return false;
        *out = value.toDouble();
        return true;
    };
    double shown = 0;
    bool ok = parse(typed, &shown);
    if (!ok) {
        // Also a bare number where the format adds a sign or a unit around it.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
        const auto match = number.match(typed);
        // Without a formatter, "50 px" fails as a whole and passes here as 50.
        ok = match.hasMatch() && parse(match.captured(0), &shown);
    }
    if (!ok || !std::isfinite(shown))
        return std::nullopt;
    // Typed text is on the shown scale, so it goes back through the mapper first. A number outside
    // the range lands on the nearest bound rather than being refused.
    return clamped(unmapped(shown));
}

void QXSSliderView::beginTyping(const QString& typed)
{
    if (!isEnabled())
        return;
    if (m_editor && !typed.isEmpty()) {
        // More keys of the same number.
        m_editor->insert(typed);
        return;
    }
    if (!m_editor) {
        m_editor = new QXSliderTypingField(
            this, [this] { commitTyping(); }, [this] { endTyping(); });
        m_editor->setFont(m_valueFont);
        m_editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_editor->setFrame(false);
        m_editor->setStyleSheet(
            QStringLiteral("QLineEdit { background: #1c1c1f; color: #e8e8e8; border: 1px solid #2a6fd6; }"));
    }
    QRectF place = valueTextRect();
    place.setTop(std::max(0.0, place.top() - 1));
    m_editor->setGeometry(place.toAlignedRect());
    // With no first key the field opens on the current value, selected so that typing replaces it.
    // Without a formatter it has six significant digits, more than the rounded label: 12.3456789
    // opens as 12.3457.
    if (typed.isEmpty()) {
        const double shown = m_mapper ? m_mapper(m_value) : m_value;
        const auto formatted = m_formatter ? m_formatter->stringForObjectValue(shown) : std::nullopt;
        m_editor->setText(formatted ? *formatted : QString::number(shown, 'g', 6));
        m_editor->selectAll();
    } else {
        m_editor->setText(typed);
        m_editor->end(false);
    }
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void QXSSliderView::commitTyping()
{
    if (!m_editor)
        return;
    const auto value = valueForText(m_editor->text());
    if (!value) {
        // Refused, loudly; the field stays for another try.
        QXFormatter::beep();
        m_editor->selectAll();
        return;
    }
    // The field goes first, so callbacks find typing over. The end is reported with m_value rather
    // than the typed number, since a callback may have set another value.
    endTyping();
    userChange(*value, Began);
    userChange(m_value, Ended);
}

void QXSSliderView::endTyping()
{
    if (!m_editor)
        return;
    // Cleared before hide, since hiding a focused field makes it lose focus and call back into
    // this method, which then returns at the check above.
    QLineEdit* editor = std::exchange(m_editor, nullptr);
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    // Return and Escape arrive from inside the field's own key handler, so it must live until that
    // has returned.
    editor->deleteLater();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    update();
}

void QXSSliderView::sliderDidChangeValue(double value, State state)
{
    m_state = state;
    if (m_didChange && state != Ended)
        m_didChange(value);
    if (state == Ended && m_didEnd)
        m_didEnd(value);
}

void QXSSliderView::userChange(double value, State state)
{
    const double next = clamped(value);
    const bool changed = next != m_value;
    m_value = next;
    update();
    // Began and Ended are reported even when the value stays the same, so a gesture has both; a
    // Changed without a new value is dropped.
    if (changed || state != Changed)
        sliderDidChangeValue(next, state);
    if (state == Ended)
        m_state = Ended;
}

void QXSSliderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_editor)
        endTyping();
    event->accept();
    // The value text is for typing: a press there leaves the knob where it is until it drags.
    if (valueTextRect().contains(event->position())) {
        // Kept until the pointer has moved the drag distance. A release before that clears it and
        // reports nothing, and a double-click there opens the typing field.
        m_textPress = event->position();
        return;
    }
    beginDrag(event);
}

void QXSSliderView::beginDrag(const QMouseEvent* event)
{
    m_textPress.reset();
    m_dragging = true;
    if (m_slidingCursor)
        QXLargeCursor::setCursor(this, m_slidingCursor->pixmap(), m_slidingCursor->hotSpot());
    m_fineDrag = event->modifiers() & Qt::ShiftModifier;
    // A fine drag starts where the knob is; a plain press puts the knob under the pointer.
    userChange(m_fineDrag ? m_value : valueForPosition(event->position().x()), Began);
    // Taken after userChange, so the anchor holds the clamped value, or what a callback set
    // instead.
    m_dragAnchorX = event->position().x();
    m_dragAnchorValue = m_value;
}

void QXSSliderView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_textPress
        && (event->position() - *m_textPress).manhattanLength() >= QApplication::startDragDistance())
        beginDrag(event);
    if (!m_dragging)
        return;
    const double x = event->position().x();
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    if (fine != m_fineDrag) {
        // The pace changes from here on, without a jump.
        m_fineDrag = fine;
        m_dragAnchorX = x;
        m_dragAnchorValue = m_value;
    }
    const double track = std::max(1.0, trackRect().width());
    const double pace = (m_max - m_min) / track * (m_fineDrag ? kFineDragPace : 1.0);
    // Measured from the anchor, not the last move, so a pointer that overshoots an end must come
    // back to it before the knob moves. With 0 to 200 on a track of 100, 30 pixels from 50 give
    // 110, or 56 with Shift.
    userChange(m_dragAnchorValue + (x - m_dragAnchorX) * pace, Changed);
    if (m_slidingCursor) // the block may have answered a new size
        QXLargeCursor::setCursor(this, m_slidingCursor->pixmap(), m_slidingCursor->hotSpot());
}

void QXSSliderView::mouseReleaseEvent(QMouseEvent* event)
{
    m_textPress.reset();
    if (!m_dragging)
        return;
    m_dragging = false;
    QXLargeCursor::unsetCursor(this);
    userChange(m_value, Ended);
}

// Qt delivers the first click's press and release before this, so outside the value text that
// click has already moved the knob as a gesture of its own.
void QXSSliderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    event->accept();
    if (valueTextRect().contains(event->position())) {
        beginTyping();
        return;
    }
    // Back to the default, as one gesture.
    userChange(m_default, Began);
    userChange(m_default, Ended);
}

void QXSSliderView::keyPressEvent(QKeyEvent* event)
{
    // A hundredth of the range per key, a tenth with Shift: 2 and 20 on 0 to 200. In a reversed
    // range the step is negative, so Left still heads for m_min.
    const double step = (m_max - m_min) / ((event->modifiers() & Qt::ShiftModifier) ? 10.0 : 100.0);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        userChange(m_value - step, Began);
        userChange(m_value, Ended);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        userChange(m_value + step, Began);
        userChange(m_value, Ended);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        beginTyping();
        break;
    default:
        if (isEnabled() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && startsANumber(event->text()))
            beginTyping(event->text());
        else
            QWidget::keyPressEvent(event);
    }
}

void QXSSliderView::wheelEvent(QWheelEvent* event)
{
    // Scrolling a panel must not change the sliders it passes over.
    event->ignore();
}

void QXSSliderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QColor text(0xc8, 0xc8, 0xc8);

    // Title and value on the line above the track.
    const QRectF labels(kTrackInset - 2, 0, width() - 2 * (kTrackInset - 2), height() - kKnobSize - 4);
    painter.setFont(m_titleFont);
    painter.setPen(text);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(m_valueFont);
    painter.setPen(QColor(0xe8, 0xe8, 0xe8));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, valueText());

    const QRectF track = trackRect();
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    if (!m_gradient.isEmpty()) {
        QLinearGradient gradient(track.topLeft(), track.topRight());
        gradient.setStops(m_gradient);
        painter.fillPath(trackPath, gradient);
    } else {
        painter.fillPath(trackPath, QColor(0x1c, 0x1c, 0x1f));
    }
    if (m_gradient.isEmpty() && m_fillEnabled) {
        // The fill runs from m_fillFrom, or else the minimum, to the knob on either side: from 0
        // in a range of -100 to 100, a value of -50 fills the quarter left of the middle.
        const double from = positionForValue(m_fillFrom.value_or(m_min));
        const double to = positionForValue(m_value);
        QRectF fill(std::min(from, to), track.top(), std::abs(to - from), track.height());
        painter.fillRect(fill, QColor(0x8f, 0x8f, 0x95));
    }
    painter.setPen(QPen(QColor(0x6a, 0x6a, 0x70), 1));
    for (double stop : std::as_const(m_stops)) {
        // The half pixel centres the one-wide mark on a pixel column. A stop outside the range is
        // drawn at the nearest end, as positionForValue clamps it.
        const double x = std::round(positionForValue(stop)) + 0.5;
        painter.drawLine(QPointF(x, track.top() - 3), QPointF(x, track.top() - 1));
    }

    const QRectF knob = knobRectFlipped(false);
    painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
    painter.setBrush(m_dragging ? QColor(0xff, 0xff, 0xff) : QColor(0xe6, 0xe6, 0xe6));
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x2a, 0x6f, 0xd6, 180), 1.5));
        painter.drawEllipse(knob.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

void QXSSliderView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_highlighted)
        m_highlighted(true);
}

void QXSSliderView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_highlighted)
        m_highlighted(false);
}
