/*
 * Draws the second cursor as a fixed-size widget that takes no input; placing and showing it is
 * left to its owner.
 */
#include "Companions/Echopin/Overlay/EchopinWindow.h"

#include <QPainter>

EchopinWindow::EchopinWindow()
    : QWidget(nullptr,
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowTransparentForInput
            | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowTitle(QStringLiteral("Echopin"));
    setFixedSize(Side, Side);
}

void EchopinWindow::paintEvent(QPaintEvent*)
{
    // A ring with a cross, light over a dark edge so it reads on any image.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widest pen is 3, half of it outside the path, so an inset of 2.5 leaves 1 pixel free at
    // the border and nothing is clipped.
    const QRectF ring = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    const QPointF centre = QRectF(rect()).center();
    // Dark first, light on top: the 3.0 line shows 0.9 on each side of the 1.2 one.
    for (const auto& [colour, width] : { std::pair { QColor(0, 0, 0, 170), 3.0 }, std::pair { QColor(Qt::white), 1.2 } }) {
        painter.setPen(QPen(colour, width));
        painter.drawEllipse(ring);
        painter.drawLine(QPointF(centre.x(), 5), QPointF(centre.x(), Side - 5));
        painter.drawLine(QPointF(5, centre.y()), QPointF(Side - 5, centre.y()));
    }
}
