/*
 * Paints the panel's small pictures with QPainter on first request and hands out the cached pixmap
 * after that. The lookup picks a pen from the name's suffix, then matches the name against the
 * known constants and draws inline or through a helper. The helpers take the pen as already set
 * and work in logical units of a 14-unit square. The cache is a static hash without a lock and
 * holds QPixmaps, so calls belong on the GUI thread.
 */
#include "Classes/Layers/QXLayerPictograms.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace qxlayers {

namespace {

const QColor kInk(200, 204, 210);
const QColor kHover(255, 255, 255);
const QColor kAccent(QStringLiteral("#FDB841"));

void drawEye(QPainter& painter, qreal side, bool open)
{
    QPainterPath lid;
    lid.moveTo(1.5, side / 2.0);
    // A shut lid is one curve sagging below the middle: at side 14 its control point lies at y =
    // 10, so the line dips from 7 to 8.5.
    lid.quadTo(side / 2.0, open ? 1.5 : side / 2.0 + 3.0, side - 1.5, side / 2.0);
    if (open)
        lid.quadTo(side / 2.0, side - 1.5, 1.5, side / 2.0);
    painter.drawPath(lid);
    if (open) {
        painter.setBrush(painter.pen().color());
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), 1.8, 1.8);
    }
}

void drawBrush(QPainter& painter, qreal side)
{
    painter.drawLine(QPointF(side - 2.5, 2.5), QPointF(side / 2.0, side / 2.0 + 0.5));
    painter.setBrush(painter.pen().color());
    painter.drawEllipse(QPointF(side / 2.0 - 2.0, side / 2.0 + 2.5), 2.2, 2.2);
}

void drawStack(QPainter& painter, qreal side, bool plus)
{
    painter.drawRect(QRectF(2.5, 4.5, side - 7, side - 7));
    painter.drawPolyline(QPolygonF({ QPointF(4.5, 2.5), QPointF(side - 2.5, 2.5), QPointF(side - 2.5, side - 4.5) }));
    if (plus) {
        // Centre of the front sheet, not of the picture: (6, 8) at side 14.
        const QPointF c(2.5 + (side - 7) / 2.0, 4.5 + (side - 7) / 2.0);
        painter.drawLine(c - QPointF(2, 0), c + QPointF(2, 0));
        painter.drawLine(c - QPointF(0, 2), c + QPointF(0, 2));
    }
}

} // namespace

QPixmap pictogram(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    if (name.isEmpty())
        return {};
    if (const auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    constexpr qreal kScale = 2.0;
    constexpr int kSide = 14;
    QPixmap image(int(kSide * kScale), int(kSide * kScale));
    // The ratio has to be set before the painter opens: 28 device pixels then count as 14 units,
    // which all the coordinates below assume.
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool over = name.endsWith(QLatin1String("_over")) || name.endsWith(QLatin1String("_hover"))
        || name.endsWith(QLatin1String("_selected"));
    painter.setPen(QPen(over ? kHover : kInk, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (name == kLayerOn || name == kLayerOnOver) {
        drawEye(painter, kSide, true);
    } else if (name == kLayerOff || name == kLayerOffOver) {
        drawEye(painter, kSide, false);
    } else if (name == kBrushOn) {
        // The name of the active brush carries none of the suffixes tested above, so its accent
        // pen replaces the plain one here.
        painter.setPen(QPen(kAccent, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawBrush(painter, kSide);
    } else if (name == kBrush || name == kBrushOver) {
        drawBrush(painter, kSide);
    } else if (name == kAdjustmentIcon || name == kAdjustmentIconHover) {
        painter.drawEllipse(QRectF(2.5, 2.5, kSide - 5, kSide - 5));
        QPainterPath half;
        half.moveTo(kSide / 2.0, 2.5);
        // Qt counts angles counter-clockwise from three o'clock, so 90 plus a sweep of 180 runs
        // from the top over the left side to the bottom, and the left half gets filled.
        half.arcTo(QRectF(2.5, 2.5, kSide - 5, kSide - 5), 90, 180);
        painter.setBrush(painter.pen().color());
        painter.drawPath(half);
    } else if (name == kCustomIcon || name == kCustomIconHover) {
        painter.drawRect(QRectF(2.0, 3.0, kSide - 4, kSide - 6));
        painter.drawPolyline(QPolygonF({ QPointF(3, kSide - 4.0), QPointF(6.5, 7), QPointF(9, 9.5),
            QPointF(10.5, 8), QPointF(kSide - 2.5, kSide - 4.0) }));
    } else if (name == kStampedIcon || name == kStampedIconSelected) {
        drawStack(painter, kSide, true);
    } else if (name == kLayerSettings) {
        for (int row = 0; row < 3; ++row) {
            const qreal y = 3.5 + row * 3.5;
            painter.drawLine(QPointF(2.5, y), QPointF(kSide - 2.5, y));
            painter.setBrush(painter.pen().color());
            painter.drawEllipse(QPointF(row == 1 ? 9.0 : 5.0, y), 1.3, 1.3);
        }
    } else {
        // Leaves before the insert, so unknown names never enter the cache.
        return {};
    }
    painter.end();
    cache.insert(name, image);
    return image;
}

} // namespace qxlayers
