/*
 * Draws a push button by hand and works out its preferred size. Setters and the enter and leave
 * handlers store state and schedule a repaint; paintEvent reads that state and layers frame,
 * image, pictogram, title and focus ring, in that order. The pushed flag is kept apart from Qt's
 * own down and checked states, and the three are merged while painting. sizeHint and paintEvent
 * each measure the title and pictogram with the same 6-point gap, so a change to it in one place
 * needs the same change in the other.
 */
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QPainter>
#include <QPainterPath>

QXAbstractButton::QXAbstractButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_fontColor(QColor(0xd6, 0xd6, 0xd6))
    , m_mouseOverFontColor(Qt::white)
    , m_pushedFontColor(Qt::white)
    , m_background(QColor(0x3a, 0x3a, 0x3e))
    , m_hoverBackground(QColor(0x47, 0x47, 0x4c))
    , m_pushedBackground(QColor(0x2a, 0x6f, 0xd6))
{
    setFont(QXFonts::systemFont(11));
    setAttribute(Qt::WA_Hover);
    // Tab can move the focus here but a click does not, so clicking brings up no focus ring.
    setFocusPolicy(Qt::TabFocus);
}

void QXAbstractButton::setPushed(bool pushed)
{
    if (pushed == m_pushed)
        return;
    m_pushed = pushed;
    update();
}

void QXAbstractButton::setBackgroundColors(const QColor& normal, const QColor& hover, const QColor& pushed)
{
    m_background = normal;
    m_hoverBackground = hover;
    m_pushedBackground = pushed;
    update();
}

void QXAbstractButton::setHyperlink(bool hyperlink)
{
    m_hyperlink = hyperlink;
    setCursor(hyperlink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize QXAbstractButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    int height = 22;
    if (!m_image.isNull()) {
        const QSize size = m_image.deviceIndependentSize().toSize();
        width = size.width();
        height = std::max(height, size.height());
    }
    // Widths add up: a 16-point pictogram beside a 30-point title gives 16 + 6 + 30 + 20 = 72. The
    // 20 is padding inside the frame, which a hyperlink does not draw.
    if (!m_pictogram.isNull())
        width += int(m_pictogram.deviceIndependentSize().width()) + (text().isEmpty() ? 0 : 6);
    if (!text().isEmpty())
        width += metrics.horizontalAdvance(text()) + (m_hyperlink ? 0 : 20);
    if (width == 0)
        width = 22;
    // The floor of 44 is for titles without an image: a 10-point title asks for 30 and gets 44. A
    // button showing just a pictogram keeps its own width.
    return QSize(std::max(width, m_image.isNull() && !text().isEmpty() ? 44 : width), height);
}

void QXAbstractButton::enterEvent(QEnterEvent* event)
{
    m_mouseOver = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QXAbstractButton::leaveEvent(QEvent* event)
{
    m_mouseOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void QXAbstractButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool down = isDown() || m_pushed || (isCheckable() && isChecked());
    // This opacity applies to everything painted below until the focus ring sets it back to 1.
    if (!isEnabled())
        painter.setOpacity(0.4);

    // The half-pixel inset centres the 1-wide outline on the pixel grid, so it stays sharp and
    // inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_bordered && !m_hyperlink && m_image.isNull()) {
        QPainterPath path;
        path.addRoundedRect(frame, m_cornerRadius, m_cornerRadius);
        const QColor fill = down ? m_pushedBackground : (m_mouseOver ? m_hoverBackground : m_background);
        painter.fillPath(path, fill);
        painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
        painter.drawPath(path);
    }

    // Without a pushed image the normal one stays in use. sizeHint measures the normal image
    // alone, so a larger pushed image would not widen the button.
    const QPixmap& image = (down && !m_pushedImage.isNull()) ? m_pushedImage : m_image;
    if (!image.isNull()) {
        QSizeF size = image.deviceIndependentSize();
        QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawPixmap(target, image, QRectF(image.rect()));
    }

    const QRectF bounds = m_cell ? m_cell->titleRectForBounds(QRectF(rect())) : QRectF(rect());
    // The vertical offset counts half: an offset of (0, 2) lowers the title by 1 point.
    QRectF content = bounds.translated(m_textOffset.x(), m_textOffset.y() * 0.5);
    if (!m_pictogram.isNull()) {
        const QSizeF size = m_pictogram.deviceIndependentSize();
        const double textWidth = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(text()) + 6;
        // Pictogram and title are centred as one group. At width 100 with a 16-point pictogram and
        // a 30-point title, x = (100 - 16 - 36) / 2 = 24 and the title starts at 46. Setting the
        // left edge replaces any horizontal text offset.
        const double x = (width() - size.width() - textWidth) / 2;
        painter.drawPixmap(QRectF(QPointF(x, (height() - size.height()) / 2), size), m_pictogram,
            QRectF(m_pictogram.rect()));
        content.setLeft(x + size.width() + 6);
    }
    if (!text().isEmpty()) {
        QFont textFont = font();
        textFont.setUnderline(m_hyperlink && m_mouseOver);
        painter.setFont(textFont);
        QColor color = m_fontColor;
        // Later checks win: pushed beats hover, hover beats normal, and an invalid colour leaves
        // the earlier choice standing. A hyperlink then overrides all of them.
        if (m_mouseOver && m_mouseOverFontColor.isValid())
            color = m_mouseOverFontColor;
        if (down && m_pushedFontColor.isValid())
            color = m_pushedFontColor;
        if (m_hyperlink)
            color = m_mouseOver ? m_mouseOverFontColor : QColor(0x5a, 0x9c, 0xf8);
        painter.setPen(color);
        const Qt::Alignment alignment
            = m_pictogram.isNull() ? Qt::AlignCenter : (Qt::AlignVCenter | Qt::AlignLeft);
        painter.drawText(content, alignment, text());
    }
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(0x2a, 0x6f, 0xd6, 160), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    }
}
