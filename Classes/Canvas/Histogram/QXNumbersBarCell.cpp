/*
 * Paints one numbered zone and tracks its two states, selected and under the pointer. Each setter
 * stores its value and schedules a repaint, and paintEvent builds the whole cell in an off-screen
 * picture from those values. A press flips the selection and then tells the delegate, while
 * crossing the cell's edge runs the callback as long as the cell is unselected and visible.
 */
#include "Classes/Canvas/Histogram/QXNumbersBarCell.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

QXNumbersBarCell::QXNumbersBarCell(QWidget* parent)
    : QWidget(parent)
{
    resize(kWidth, kHeight);
}

QColor QXNumbersBarCell::selectionColor()
{
    return QColor::fromRgbF(1, 137 / 255.0f, 24 / 255.0f);
}

void QXNumbersBarCell::setNumber(qint64 number)
{
    m_number = number;
    update();
}

void QXNumbersBarCell::setBackgroundIntensity(double intensity)
{
    m_backgroundIntensity = intensity;
    update();
}

void QXNumbersBarCell::setCellEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void QXNumbersBarCell::paintEvent(QPaintEvent*)
{
    const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    // Sized in device pixels but drawn in logical ones: at a ratio of 2 the 19 by 14 cell gets a
    // 38 by 28 picture.
    QImage picture((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        const QRectF bounds(rect());
        painter.fillRect(bounds,
            QColor::fromRgbF(
                float(m_backgroundIntensity), float(m_backgroundIntensity), float(m_backgroundIntensity)));
        // SourceIn weighs the new colour by the alpha already there. The grey fill is opaque, so
        // the orange replaces it completely.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (m_enabled) {
            painter.fillRect(bounds, selectionColor());
        } else if (m_mouseOver) {
            painter.setPen(QPen(selectionColor(), 2));
            painter.setBrush(Qt::NoBrush);
            // Inset by one so that the pen, two wide and centred on the line, stays inside the
            // cell.
            painter.drawRect(bounds.adjusted(1, 1, -1, -1));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        QFont font = painter.font();
        font.setPointSizeF(10);
        painter.setFont(font);
        // The number contrasts with the grey: zone 5 (0.5) gets light text, zone 6 (0.6) dark.
        // Selection does not change this.
        const float grey = m_backgroundIntensity < 0.6 ? 0.9f : 0.2f;
        painter.setPen(QColor::fromRgbF(grey, grey, grey));
        const QString text = QString::number(m_number);
        const QFontMetricsF metrics(font);
        const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
        const QPointF origin(std::floor((bounds.width() - textSize.width()) / 2),
            std::floor((bounds.height() - textSize.height()) / 2));
        painter.drawText(QRectF(origin, textSize), Qt::AlignLeft | Qt::AlignTop, text);
    }
    QPainter(this).drawImage(QPointF(0, 0), picture);
}

void QXNumbersBarCell::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Flip first, notify second: the delegate counts the selected cells and must see the new
    // state.
    setCellEnabled(!m_enabled);
    if (m_delegate)
        m_delegate->cellStateDidChage(this);
}

void QXNumbersBarCell::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QXNumbersBarCell::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setMouseOver(true);
}

void QXNumbersBarCell::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setMouseOver(false);
}

void QXNumbersBarCell::setMouseOver(bool over)
{
    m_mouseOver = over;
    update();
    // Runs on leaving as well as on entering.
    if (!m_enabled && !visibleRegion().isEmpty() && m_callback)
        m_callback();
}
