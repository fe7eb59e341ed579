/*
 * Draws the small pictures of the filter rows with QPainter and keeps each finished one for the
 * next call. pictogram picks size, ink and strokes by name and pushed state and passes the strokes
 * to drawnPictogram, which paints them on a transparent pixmap. The cache is a static hash without
 * a lock, so calls belong on the GUI thread, as QPixmap itself does.
 */
#include "Classes/Panels/Effects/AdjustList/QXAdjustListPictograms.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace qxadjustlist {

QPixmap drawnPictogram(int side, const std::function<void(QPainter&)>& draw)
{
    constexpr qreal kScale = 2.0;
    QPixmap image(int(side * kScale), int(side * kScale));
    // A side of 14 gives 28 × 28 pixels; with the ratio set before the painter opens, `draw` still
    // works in 14-point coordinates.
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

QPixmap pictogram(const QString& name, bool pushed)
{
    static QHash<QString, QPixmap> cache;
    const QString key = name + (pushed ? QStringLiteral("@on") : QString());
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const bool small = name == kArrowSmallPictogram;
    const int side = small ? 8 : 14;
    const QPixmap image = drawnPictogram(side, [&](QPainter& painter) {
        const QColor ink = pushed ? QColor(QStringLiteral("#FDB841")) : QColor(200, 204, 210);
        painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF box(1.5, 1.5, side - 3, side - 3);
        if (name == kEnablePictogram) {
            // A power sign: an open ring and its bar.
            painter.drawArc(box.adjusted(1, 1, -1, -1), 120 * 16, 300 * 16);
            // The arc runs counter-clockwise from 120° over 300° to 60°, in sixteenths of a
            // degree, so its gap lies around this bar.
            painter.drawLine(QPointF(side / 2.0, 1.5), QPointF(side / 2.0, side / 2.0));
        } else if (name == kBrushPictogram) {
            QPainterPath tip;
            tip.moveTo(side - 2.5, 2.5);
            tip.lineTo(side / 2.0, side / 2.0 + 0.5);
            painter.drawPath(tip);
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(side / 2.0 - 2.0, side / 2.0 + 2.5), 2.2, 2.2);
        } else if (name == kExpandPictogram) {
            // A chevron: down while expanded (pushed), right while collapsed.
            QPainterPath chevron;
            if (pushed) {
                chevron.moveTo(3.5, side / 2.0 - 2);
                chevron.lineTo(side / 2.0, side / 2.0 + 2);
                chevron.lineTo(side - 3.5, side / 2.0 - 2);
            } else {
                chevron.moveTo(side / 2.0 - 2, 3.5);
                chevron.lineTo(side / 2.0 + 2, side / 2.0);
                chevron.lineTo(side / 2.0 - 2, side - 3.5);
            }
            painter.drawPath(chevron);
        } else if (small) {
            QPainterPath arrow;
            arrow.moveTo(1.5, 2.5);
            arrow.lineTo(side / 2.0, side - 2.5);
            arrow.lineTo(side - 1.5, 2.5);
            painter.drawPath(arrow);
        }
    });
    // A name no branch knows is cached as well, as a blank 14-point picture.
    cache.insert(key, image);
    return image;
}

} // namespace qxadjustlist
