/*
 * Paints the mask tools' pictures with QPainter instead of loading them. imageNamed() looks a name
 * up in its cache; on a miss drawn() picks the painting function by name and the result is stored,
 * null pixmaps included, so a repeated unknown name costs one lookup. The pixmaps start in
 * canvas(), which is why the coordinates below are in points. The cache has no lock, so calls must
 * stay on one thread.
 */
#include "Classes/Masks/QXMaskArtwork.h"

#include <QHash>
#include <QPainter>
#include <QRadialGradient>

namespace qxmaskartwork {
namespace {

constexpr qreal kScale = 2;

QPixmap canvas(QSizeF points)
{
    // 22 points become 44 pixels. The ratio is set before a painter opens, so drawing works in
    // points, and the fill is needed because a new pixmap starts with undefined contents.
    QPixmap pixmap((points * kScale).toSize());
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap handle(double side, double ringWidth)
{
    QPixmap pixmap = canvas(QSizeF(side, side));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the strokes inside the pixmap: with side 22 and ring 1.5 the ellipse starts
    // at 1.5, and the 2.5-wide dark pen reaches out to 0.25.
    const QRectF ring(ringWidth, ringWidth, side - 2 * ringWidth, side - 2 * ringWidth);
    p.setPen(QPen(QColor(0, 0, 0, 90), ringWidth + 1));
    p.drawEllipse(ring);
    p.setPen(QPen(Qt::white, ringWidth));
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(ring);
    return pixmap;
}

QPixmap moveThumb()
{
    QPixmap pixmap = handle(22, 1.5);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.2));
    // Four small arrows: the centre moves the gradient.
    p.drawLine(QPointF(11, 5), QPointF(11, 17));
    p.drawLine(QPointF(5, 11), QPointF(17, 11));
    return pixmap;
}

QPixmap cell(bool pushed)
{
    QPixmap pixmap = canvas(QSizeF(44, 44));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, 44, 44), pushed ? QColor(0x4a, 0x4a, 0x50) : QColor(0x2e, 0x2e, 0x32));
    p.setPen(QPen(pushed ? QColor(0xfb, 0xaa, 0x33) : QColor(0x1c, 0x1c, 0x1f), 1));
    // Half a point in, so the 1-point pen covers the outermost point of the cell and is not cut by
    // the pixmap's edge.
    p.drawRect(QRectF(0.5, 0.5, 43, 43));
    return pixmap;
}

// A preset's brush: its size by row, its hardness and opacity by column (br_1 … br_18).
QPixmap presetPictogram(int number)
{
    // br_9 gives index 8, so row 1 and column 2: radius 10, softness 75, full opacity.
    const int index = number - 1;
    const int row = index / 6, column = index % 6;
    static const double kRadius[3] = { 6, 10, 15 };
    static const double kSoftness[6] = { 0, 25, 75, 0, 25, 75 };
    const double radius = kRadius[row];
    const double alpha = column < 3 ? 1.0 : 0.5;
    QPixmap pixmap = canvas(QSizeF(44, 44));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(QPointF(22, 22), radius);
    QColor solid = Qt::white;
    solid.setAlphaF(float(alpha));
    QColor clear = solid;
    clear.setAlphaF(0);
    gradient.setColorAt(0, solid);
    // The centre colour holds up to this fraction of the radius: softness 75 gives 0.25, so 2.5
    // points of a radius of 10, then it fades to clear.
    gradient.setColorAt(std::max(0.0, 1 - kSoftness[column] / 100), solid);
    gradient.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(QPointF(22, 22), radius, radius);
    return pixmap;
}

QPixmap zoneOn()
{
    QPixmap pixmap = canvas(QSizeF(24, 20));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xfb, 0xaa, 0x33), 2));
    p.drawRoundedRect(QRectF(1, 1, 22, 18), 2, 2);
    return pixmap;
}

QPixmap drawn(const QString& name)
{
    if (name == QLatin1String("move_thumb"))
        return moveThumb();
    if (name == QLatin1String("control_sm"))
        return handle(11, 1.5);
    if (name == QLatin1String("control_center"))
        return handle(15, 2);
    if (name == QLatin1String("brush_opt_cell"))
        return cell(false);
    if (name == QLatin1String("brush_opt_cell_on"))
        return cell(true);
    if (name == QLatin1String("luminosity_zone_on"))
        return zoneOn();
    if (name.startsWith(QLatin1String("br_"))) {
        bool ok = false;
        const int number = name.mid(3).toInt(&ok);
        // The range guards the table lookups in presetPictogram(); br_0 and br_19 fall through to
        // the null pixmap.
        if (ok && number >= 1 && number <= 18)
            return presetPictogram(number);
    }
    return {};
}

} // namespace

QPixmap imageNamed(const QString& name)
{
    // The controls ask on every paint of a drag: each picture is drawn once. Never freed, so
    // no pixmap outlives the application's teardown.
    static auto* const cache = new QHash<QString, QPixmap>();
    const auto found = cache->constFind(name);
    if (found != cache->constEnd())
        return *found;
    return *cache->insert(name, drawn(name));
}

} // namespace qxmaskartwork
