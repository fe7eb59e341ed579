/*
 * Paints the panel's pictures in code and keeps them by name. pixmapNamed looks in its cache
 * first; on a miss, make picks the drawing for the name and hands a paint function to draw,
 * directly or through tile, which adds the gradient background. The paint functions work in
 * logical units, and draw alone deals with the doubled pixel size.
 */
#include "Classes/Presets/Panel/QXPresetIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kScale = 2.0;
const QColor kAccent(0xF8, 0xA9, 0x2A);
const QColor kPlain(255, 255, 255, 220);

// Ten points, 36 degrees apart, alternate between the outer and inner radius. The radius comes
// from the width alone, so the box should be square.
QPainterPath star(QRectF box)
{
    QPainterPath path;
    const QPointF c = box.center();
    const double outer = box.width() / 2, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        // Angles start at -90 degrees, which is straight up because y grows downwards. For the
        // 16-unit favourite icon the box is 13 wide, so outer is 6.5 and the first tip is at (8,
        // 1.5).
        const double r = i % 2 ? inner : outer, a = -M_PI / 2 + i * M_PI / 5;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? path.lineTo(p) : path.moveTo(p);
    }
    path.closeSubpath();
    return path;
}

QPixmap draw(QSize size, const std::function<void(QPainter&, QRectF)>& paint)
{
    QPixmap pixmap(size * kScale);
    // Set before the painter opens, so painting uses logical units: a 16 x 16 icon has 32 x 32
    // pixels, yet its coordinates run from 0 to 16.
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

// The chooser's fixed entries: a tile with a pictogram.
QPixmap tile(const QColor& top, const QColor& bottom, const std::function<void(QPainter&, QRectF)>& pictogram)
{
    return draw(QSize(130, 90), [&](QPainter& p, QRectF r) {
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        p.fillRect(r, gradient);
        p.setPen(QPen(QColor(255, 255, 255, 230), 2.5));
        p.setBrush(Qt::NoBrush);
        // The pictogram gets a 36-unit square around the tile's centre (65, 45), from (47, 27) to
        // (83, 63). Pen and empty brush are already set, so it comes out as an outline.
        pictogram(p, QRectF(r.center() - QPointF(18, 18), QSizeF(36, 36)));
    });
}

QPixmap make(const QString& name)
{
    // Both states share one drawing, and the suffix picks the colours; the other paired names work
    // the same way.
    if (name == u"favorite" || name == u"favorite_on") {
        const bool on = name.endsWith(u"_on");
        return draw(QSize(16, 16), [on](QPainter& p, QRectF r) {
            p.setPen(QPen(on ? kAccent : kPlain, 1.2));
            p.setBrush(on ? kAccent : QColor(0, 0, 0, 60));
            p.drawPath(star(r.adjusted(1.5, 1.5, -1.5, -1.5)));
        });
    }
    if (name == u"menu")
        return draw(QSize(16, 16), [](QPainter& p, QRectF r) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 110));
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            p.setBrush(kPlain);
            // Three dots 4 units apart around the centre at 8, so at x = 4, 8 and 12.
            for (int i = -1; i <= 1; ++i)
                p.drawEllipse(QPointF(r.center().x() + i * 4, r.center().y()), 1.3, 1.3);
        });
    if (name == u"arrow_down" || name == u"arrow_down_on") {
        const QColor colour = name.endsWith(u"_on") ? kAccent : kPlain;
        return draw(QSize(12, 12), [colour](QPainter& p, QRectF r) {
            p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = r.center();
            p.drawPolyline(QPolygonF({ c + QPointF(-3.5, -1.5), c + QPointF(0, 2), c + QPointF(3.5, -1.5) }));
        });
    }
    if (name == u"delete_preset" || name == u"delete_preset_on") {
        const QColor fill = name.endsWith(u"_on") ? QColor(0xd0, 0x40, 0x30) : QColor(0x70, 0x70, 0x74);
        // The size equals kBadgeSide in QXPresetGroupView.cpp, so the badge fills its button
        // exactly; change both together.
        return draw(QSize(11, 11), [fill](QPainter& p, QRectF r) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(r);
            p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(r.center() + QPointF(-2, -2), r.center() + QPointF(2, 2));
            p.drawLine(r.center() + QPointF(2, -2), r.center() + QPointF(-2, 2));
        });
    }
    if (name == u"overlay_preset")
        return draw(QSize(18, 18), [](QPainter& p, QRectF r) {
            p.setPen(QPen(kPlain, 1.3));
            p.setBrush(Qt::NoBrush);
            // Two 10-unit squares shifted by 4 against each other overlap between 6 and 12 on both
            // axes.
            p.drawRoundedRect(QRectF(r.x() + 2, r.y() + 6, 10, 10), 2, 2);
            p.drawRoundedRect(QRectF(r.x() + 6, r.y() + 2, 10, 10), 2, 2);
        });
    if (name == u"group")
        return draw(QSize(18, 18), [](QPainter& p, QRectF r) {
            p.setPen(Qt::NoPen);
            p.setBrush(kPlain);
            // Squares of 5 at a step of 7 cover 3 to 8 and 10 to 15, leaving an equal margin of 3
            // in the 18-unit icon.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    p.drawRoundedRect(QRectF(r.x() + 3 + x * 7, r.y() + 3 + y * 7, 5, 5), 1, 1);
        });
    if (name == u"all_presets")
        return tile(QColor(0x4a, 0x6f, 0x9c), QColor(0x2c, 0x3e, 0x5a), [](QPainter& p, QRectF r) {
            // 16-unit squares at a step of 20 fill the 36-unit box exactly, with a gap of 4.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    p.drawRoundedRect(QRectF(r.x() + x * 20, r.y() + y * 20, 16, 16), 3, 3);
        });
    if (name == u"favorite_preset")
        return tile(QColor(0xc9, 0x7f, 0x2a), QColor(0x7a, 0x45, 0x16), [](QPainter& p, QRectF r) { p.drawPath(star(r)); });
    if (name == u"custom_preset")
        return tile(QColor(0x5d, 0x8a, 0x5a), QColor(0x33, 0x52, 0x31), [](QPainter& p, QRectF r) {
            p.drawEllipse(QRectF(r.center().x() - 8, r.y(), 16, 16));
            // QPainter counts angles in sixteenths of a degree, so 180 * 16 is the upper half of
            // the ellipse. That half ends 33 units down, inside the 36-unit box.
            p.drawArc(QRectF(r.x() + 2, r.y() + 18, r.width() - 4, 30), 0, 180 * 16);
        });
    if (name == u"get_more_presets")
        return tile(QColor(0x55, 0x55, 0x5c), QColor(0x2e, 0x2e, 0x33), [](QPainter& p, QRectF r) {
            p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        });
    return {};
}

} // namespace

QPixmap qxpreseticons::pixmapNamed(const QString& name)
{
    // Created on the first call, not at program start, because a QPixmap needs a running
    // QGuiApplication. The cache has no lock, so calls belong on the GUI thread.
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    // An unknown name is cached as well, as a null pixmap, so make runs once per name.
    return cache.insert(name, make(name)).value();
}
