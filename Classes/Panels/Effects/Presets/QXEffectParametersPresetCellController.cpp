/*
 * Draws a round colour swatch with an optional ring and turns a left click into a callback
 * carrying the cell's index. The cell only ever sets its own mark on a click; clearing the mark on
 * the other cells is left to whoever receives the callback.
 */
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetCellController.h"

#include "Frameworks/QXServices/UI/Common/KRCommon.h"

#include <QMouseEvent>
#include <QPainter>

QXEffectParametersPresetCellController::QXEffectParametersPresetCellController(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void QXEffectParametersPresetCellController::setBackgroundColor(const QColor& color)
{
    m_color = color;
    update();
}

void QXEffectParametersPresetCellController::setMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    update();
}

void QXEffectParametersPresetCellController::selectedAction()
{
    // Marked before the callback, so the receiver has the last word on the mark.
    setMarked(true);
    if (m_selectedCallback)
        m_selectedCallback(m_index);
}

void QXEffectParametersPresetCellController::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the cell cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        selectedAction();
}

void QXEffectParametersPresetCellController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The swatch sits centred with a little air around it.
    const double side = std::min(width(), height()) - 8.0;
    // A 26 by 30 cell gives a side of 18 at (4, 6); the ring below is then 23 across and still
    // fits.
    const QRectF swatch((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(swatch);
    if (m_marked) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(KRCommon::uiPropertiesColorForKey(
                                QStringLiteral("QXEffectParametersPresetsViewControllerMarkColorKey")),
            1.5));
        painter.drawEllipse(swatch.adjusted(-2.5, -2.5, 2.5, 2.5));
    }
}
