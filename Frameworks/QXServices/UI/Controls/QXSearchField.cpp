/*
 * Draws a dark line edit whose search button and text move together between the middle and the
 * left edge. Text and focus changes run applyLook, which sets the alignment and requests a
 * repaint; paintEvent then works out the button's place anew from the same condition. The
 * placeholder goes through showPlaceholder, which treats it as a localisation key while that
 * setting is on.
 */
#include "Frameworks/QXServices/UI/Controls/QXSearchField.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QFontMetricsF>
#include <QPainter>

QXSearchField::QXSearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setFont(QXFonts::systemFont(11));
    setFrame(false);
    // The left margin of 22 clears the button, which ends at 4 + 16 = 20 in the left-aligned look.
    setTextMargins(22, 0, 6, 0);
    setMinimumHeight(24);
    setStyleSheet(QStringLiteral(
        "QLineEdit { background: #161618; color: #e6e6e6; border: 1px solid #2c2c30; border-radius: 12px;"
        " selection-background-color: #2a6fd6; }"
        "QLineEdit:focus { border: 1px solid #3d7be0; }"));
    m_cell.awakeFromNib(this);
    connect(this, &QLineEdit::textChanged, this, [this] { applyLook(); });
    applyLook();
}

bool QXSearchField::showsCenteredLook() const
{
    return m_cell.isCenteredLook() && text().isEmpty() && !hasFocus();
}

void QXSearchField::applyLook()
{
    setAlignment(showsCenteredLook() ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    update();
}

QRectF QXSearchField::searchButtonRect() const
{
    const double textWidth
        = showsCenteredLook() ? QFontMetricsF(font()).horizontalAdvance(placeholderText()) : 0;
    return m_cell.searchButtonRectForBounds(QRectF(rect()), textWidth);
}

void QXSearchField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    applyLook();
}

void QXSearchField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    applyLook();
}

void QXSearchField::setLocalizePlaceholder(bool on)
{
    m_localize = on;
    showPlaceholder();
}

void QXSearchField::setPlaceholderString(const QString& placeholder)
{
    // A null string keeps the current placeholder; an empty but non-null one replaces it.
    if (!placeholder.isNull())
        m_placeholder = placeholder;
    showPlaceholder();
}

void QXSearchField::showPlaceholder()
{
    setPlaceholderText(
        m_localize ? QXSLocalization::localizedStringForKey(m_placeholder, QString()) : m_placeholder);
}

void QXSearchField::paintEvent(QPaintEvent* event)
{
    // The base class has to paint first, or its background would cover the button.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    m_cell.drawSearchButton(painter, searchButtonRect());
}
