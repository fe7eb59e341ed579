#include "Frameworks/QXServices/UI/Controls/QXSearchField.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QPainter>

QXSearchField::QXSearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setFont(QXFonts::systemFont(11));
    setFrame(false);
    setTextMargins(22, 0, 6, 0);
    setMinimumHeight(24);
    setStyleSheet(QStringLiteral(
        "QLineEdit { background: #161618; color: #e6e6e6; border: 1px solid #2c2c30; border-radius: 12px;"
        " selection-background-color: #2a6fd6; }"
        "QLineEdit:focus { border: 1px solid #3d7be0; }"));
}

void QXSearchField::setLocalizePlaceholder(bool on)
{
    m_localize = on;
    showPlaceholder();
}

void QXSearchField::setPlaceholderString(const QString& placeholder)
{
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
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8a, 0x8a, 0x90), 1.4));
    const QPointF centre(12, height() / 2.0 - 1);
    painter.drawEllipse(centre, 4.2, 4.2);
    painter.drawLine(centre + QPointF(3.1, 3.1), centre + QPointF(6, 6));
}
