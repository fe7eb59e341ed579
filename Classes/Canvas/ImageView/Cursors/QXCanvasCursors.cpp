/*
 * Draws the cursor pictures in code, turns them into cursors and puts them on views. A name leads
 * to a small picture, which is rotated, combined with a size popup or wrapped as it is, with a hot
 * spot that fits the drawing. Setting a cursor ends in a choice between the system's cursor and an
 * application-painted overlay, depending on the picture's size. No picture is cached here, so
 * comparing two cursors may come down to their pixels.
 */
#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"

#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/UI/QXLargeCursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace qxcursors {

namespace {

constexpr double pi = std::numbers::pi;

QImage blank(int w, int h)
{
    // A new QImage of a given size has undefined pixels, so the fill is needed before anything is
    // blended onto it.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A white arrow with a dark outline from `from` to `to`.
void outlinedPath(QPainter& p, const QPainterPath& path)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The wide dark stroke goes first; the 1.5 wide white one on top leaves 1 pixel of dark on
    // either side, which keeps the shape visible on light and dark images.
    p.setPen(QPen(QColor(0, 0, 0, 220), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// The arrow is centred on the origin, so callers move the origin to the picture's middle and can
// rotate about it. With `half` 9 the tips stay within a 24 pixel square at any angle.
QPainterPath doubleArrow(double half)
{
    QPainterPath path;
    path.moveTo(-half, 0);
    path.lineTo(half, 0);
    path.moveTo(-half + 4, -4);
    path.lineTo(-half, 0);
    path.lineTo(-half + 4, 4);
    path.moveTo(half - 4, -4);
    path.lineTo(half, 0);
    path.lineTo(half - 4, 4);
    return path;
}

// A curved double arrow round the corner of a frame, opening towards `angle`.
QImage rotateImage(double angle)
{
    QImage image = blank(24, 24);
    QPainter p(&image);
    p.translate(12, 12);
    p.rotate(-angle * 180 / pi);
    QPainterPath path;
    // The arc runs from -50 to 50 degrees, so its middle faces right at angle 0 and the rotation
    // above carries it to the wanted side.
    path.arcMoveTo(QRectF(-8, -8, 16, 16), -50);
    path.arcTo(QRectF(-8, -8, 16, 16), -50, 100);
    // Both ends are read before the barbs are added, because pointAtPercent measures along the
    // whole path.
    const QPointF a = path.pointAtPercent(0), b = path.pointAtPercent(1);
    path.moveTo(a + QPointF(-4, -1));
    path.lineTo(a);
    path.lineTo(a + QPointF(1, -4));
    path.moveTo(b + QPointF(-4, 1));
    path.lineTo(b);
    path.lineTo(b + QPointF(1, 4));
    outlinedPath(p, path);
    return image;
}

QImage drawnImage(const QString& name)
{
    if (name == QLatin1String("leftright_cursor")) {
        QImage image = blank(24, 24);
        QPainter p(&image);
        p.translate(12, 12);
        outlinedPath(p, doubleArrow(9));
        return image;
    }
    if (name == QLatin1String("cursor-resize-n") || name == QLatin1String("cursor-rescale")) {
        QImage image = blank(24, 24);
        QPainter p(&image);
        p.translate(12, 12);
        // The resize arrow points north; the rescale one along the diagonal.
        p.rotate(name == QLatin1String("cursor-rescale") ? 45 : 90);
        outlinedPath(p, doubleArrow(9));
        return image;
    }
    if (name == QLatin1String("gr_rotate_icon"))
        return rotateImage(0);
    // Angles run counter-clockwise from the right: "top" is a quarter turn, which moves the arc's
    // middle to the upper side of the picture.
    static const struct { const char* name; double angle; } turns[] = {
        { "cursor-rotate-right", 0 }, { "cursor-rotate-top-right", pi / 4 }, { "cursor-rotate-top", pi / 2 },
        { "cursor-rotate-top-left", 3 * pi / 4 }, { "cursor-rotate-left", pi },
        { "cursor-rotate-bottom-left", -3 * pi / 4 }, { "cursor-rotate-bottom", -pi / 2 },
        { "cursor-rotate-bottom-right", -pi / 4 },
    };
    for (const auto& t : turns)
        if (name == QLatin1String(t.name))
            return rotateImage(t.angle);
    if (name == QLatin1String("poly_lasso_cursor")) {
        QImage image = blank(30, 30);
        QPainter p(&image);
        QPainterPath path;
        // The first corner, (15, 15), is also the hot spot that polygonalCursor uses.
        path.moveTo(15, 15);
        path.lineTo(27, 8);
        path.lineTo(24, 26);
        path.lineTo(10, 27);
        path.closeSubpath();
        outlinedPath(p, path);
        return image;
    }
    if (name == QLatin1String("picker_cursor")) {
        QImage image = blank(22, 22);
        QPainter p(&image);
        QPainterPath path;
        // This corner, (2, 20), is the hot spot in pickerCursor; moving one means moving the
        // other.
        path.moveTo(2, 20);
        path.lineTo(5, 13);
        path.lineTo(14, 4);
        path.lineTo(18, 8);
        path.lineTo(9, 17);
        path.closeSubpath();
        outlinedPath(p, path);
        return image;
    }
    if (name == QLatin1String("cropSizePopup")) {
        QImage image = blank(140, 24);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30, 225));
        p.drawRoundedRect(QRectF(0.5, 0.5, 139, 23), 5, 5);
        return image;
    }
    // An unknown name gives a null image.
    return {};
}

QCursor makeCursor(const QImage& image, QPoint hotSpot)
{
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

} // namespace

QImage imageNamed(const QString& name)
{
    return drawnImage(name);
}

QImage brushCursorImage(double diameter, double softness, int type)
{
    // The picture is a whole number of pixels wide and at least 1, so a diameter of 0.3 still
    // gives a valid image.
    const int d = std::max(1, int(std::lround(diameter)));
    const double D = d;
    QImage image = blank(d, d);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, int(0.7 * 255)), 1.5));
        p.setBrush(QColor(255, 255, 255, int(0.15 * 255)));
        p.drawEllipse(QRectF(1, 1, D - 2, D - 2));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, int(0.7 * 255)), 1.5));
        // The dark ring lies one pixel inside the white one, so that one of them stands out on any
        // background.
        p.drawEllipse(QRectF(2, 2, D - 4, D - 4));
        // The sign or arrows are drawn only in rings wider than 20 pixels.
        if (D > 20) {
            const double c = std::floor(float(D / 2));
            // Without antialiasing the bars, placed on whole pixels, keep sharp edges.
            p.setRenderHint(QPainter::Antialiasing, false);
            if (type == BrushMinus || type == BrushPlus) {
                const QColor white(255, 255, 255, int(0.7 * 255)), black(0, 0, 0, int(0.7 * 255));
                if (type == BrushPlus)
                    p.fillRect(QRectF(c - 1, c - 3, 3, 7), white);
                // Both white bars must be down before the black ones, or this one would cover the
                // middle of the black upright. Each black bar is one pixel smaller on every side:
                // at c = 12 the white spans 9 to 16 across and the black 10 to 15.
                p.fillRect(QRectF(c - 3, c - 1, 7, 3), white);
                if (type == BrushPlus)
                    p.fillRect(QRectF(c, c - 2, 1, 5), black);
                p.fillRect(QRectF(c - 2, c, 5, 1), black);
            } else if (type == BrushAdjust) {
                const QImage arrows = imageNamed(QStringLiteral("leftright_cursor"));
                p.drawImage(QPointF(std::floor((D - arrows.width()) / 2), std::floor((D - arrows.height()) / 2)), arrows);
            }
            p.setRenderHint(QPainter::Antialiasing);
        }
        // The inner ring shrinks with softness, to half the diameter at 100. For D = 40 and
        // softness 50, r is 30 and o is 6, so the ellipse spans 6 to 34 and stays centred on 20.
        // When r is 2 or less there is no room and the ring is left out.
        const double r = (1 - 0.005 * softness) * D;
        if (r - 2 > 0) {
            const double o = (D - r) / 2 + 1;
            p.setPen(QPen(QColor::fromRgbF(0.9739f, 0.3586f, 0.0382f, 0.5f), 1));
            p.drawEllipse(QRectF(o, o, r - 2, r - 2));
        }
    }
    if (type != BrushAdjust)
        return image;
    // The adjust cursor sits in the middle of a fixed 400 pixel square, so its picture size and
    // hot spot (200, 200) stay the same while the diameter changes. A 40 pixel brush is drawn at
    // offset 180.
    QImage adjust = blank(400, 400);
    QPainter p(&adjust);
    p.drawImage(QPointF(std::round(float((400 - D) / 2)), std::round(float((400 - D) / 2))), image);
    return adjust;
}

QCursor brushCursorWithDiameter(double diameter, double softness, int type)
{
    const QImage image = brushCursorImage(diameter, softness, type);
    // The hot spot is the middle, with halves rounded up: a 25 pixel ring gets 13.
    return makeCursor(image, QPoint(int(std::lround(float(image.width() / 2.0))), int(std::lround(float(image.height() / 2.0)))));
}

QCursor brushCursorWithDiameter(double diameter, double softness, bool erase, bool showsAdjustArrows)
{
    // The adjust arrows win over `erase`, which then has no effect.
    return brushCursorWithDiameter(diameter, softness, showsAdjustArrows ? BrushAdjust : erase ? BrushMinus : BrushPlus);
}

QCursor cursorWithImageName(const QString& name, double radians)
{
    const QImage source = imageNamed(name);
    const int w = source.width(), h = source.height();
    // The canvas keeps the source's size at every angle, so the hot spot stays in the middle, but
    // a drawing must leave room for its corners to turn.
    QImage image = blank(w, h);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(w / 2.0, h / 2.0);
        // Angles turn counter-clockwise, as in the y-up geometry they come from.
        p.rotate(-radians * 180 / pi);
        p.drawImage(QRectF(-w / 2.0, -h / 2.0, w, h), source);
    }
    return makeCursor(image, QPoint(w / 2, h / 2));
}

QCursor leftRightCursor(double radians) { return cursorWithImageName(QStringLiteral("leftright_cursor"), radians); }
QCursor rotationCursor(double radians) { return cursorWithImageName(QStringLiteral("gr_rotate_icon"), radians); }
// The stored arrow is vertical, so a quarter turn is taken off: 0 radians gives a horizontal
// arrow.
QCursor resizingCursor(double radians) { return cursorWithImageName(QStringLiteral("cursor-resize-n"), radians - pi / 2); }
// The stored arrow runs from top left to bottom right; the added quarter turn makes 0 radians run
// from bottom left to top right.
QCursor rescalingCursor(double radians) { return cursorWithImageName(QStringLiteral("cursor-rescale"), radians + pi / 2); }

QCursor rotationCursorWithImageName(const QString& name)
{
    const QImage image = imageNamed(name);
    return makeCursor(image, QPoint(image.width() / 2, image.height() / 2));
}

QCursor rotationCursorForSide(quint64 side)
{
    using namespace QXCropSide;
    const bool l = side & kLeft, r = side & kRight, t = side & kTop, b = side & kBottom;
    // Corners come before single edges, since a corner has both bits set and would otherwise match
    // one edge. Side 10, rotation with right, picks the right-hand picture; side 2 has no edge and
    // falls through to the arrow.
    const char* name = r && t ? "cursor-rotate-top-right"
        : l && t              ? "cursor-rotate-top-left"
        : l && b              ? "cursor-rotate-bottom-left"
        : r && b              ? "cursor-rotate-bottom-right"
        : t                   ? "cursor-rotate-top"
        : l                   ? "cursor-rotate-left"
        : r                   ? "cursor-rotate-right"
        : b                   ? "cursor-rotate-bottom"
                              : nullptr;
    return name ? rotationCursorWithImageName(QString::fromLatin1(name)) : QCursor(Qt::ArrowCursor);
}

QCursor polygonalCursor() { return makeCursor(imageNamed(QStringLiteral("poly_lasso_cursor")), QPoint(15, 15)); }
QCursor pickerCursor() { return makeCursor(imageNamed(QStringLiteral("picker_cursor")), QPoint(2, 20)); }

QImage popupWithSize(const QSizeF& size)
{
    QImage image = imageNamed(QStringLiteral("cropSizePopup"));
    QPainter p(&image);
    const QFont font = QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QString w = QCoreApplication::translate("QXCropSizePopup", "W:");
    const QString h = QCoreApplication::translate("QXCropSizePopup", "H:");
    const QString wv = QString::asprintf(" %.0f", size.width()), hv = QString::asprintf(" %.0f", size.height());
    // Baseline from the bottom in the y-up original; the same distance from the top here.
    const double y = std::floor((image.height() - metrics.height()) / 2) + 3 + metrics.ascent();
    // Each value starts where its label's measured width ends, so translated labels of another
    // length still fit against it. The second pair starts at 78, just past the middle of the 140
    // pixel popup.
    double x = 16;
    p.setPen(QColor(0x9f, 0x9f, 0x9f));
    p.drawText(QPointF(x, y), w);
    x += metrics.horizontalAdvance(w);
    p.setPen(Qt::white);
    p.drawText(QPointF(x, y), wv);
    x = std::floor(image.width() / 2.0 + 8);
    p.setPen(QColor(0x9f, 0x9f, 0x9f));
    p.drawText(QPointF(x, y), h);
    x += metrics.horizontalAdvance(h);
    p.setPen(Qt::white);
    p.drawText(QPointF(x, y), hv);
    return image;
}

QCursor cursorByAddingSizePopup(const QCursor& cursor, const QSizeF& size, quint64 side)
{
    if (side == 0 || side == 2 || side == 64)
        return cursor;
    const QImage popup = popupWithSize(size);
    const QImage image = cursor.pixmap().toImage();
    const QSizeF P = popup.size(), C = image.size();
    // The canvas leaves room for a popup on every side of the cursor, which keeps the cursor
    // central wherever the popup goes. A 24 by 24 cursor with the 140 by 24 popup gives 304 by 72
    // and the hot spot (152, 36).
    const QSizeF S(2 * P.width() + C.width(), 2 * P.height() + C.height());
    using namespace QXCropSide;
    // With those sizes, dragging the right edge puts the popup at x = 0, left of the cursor, and
    // the left edge puts it at 164, where the cursor ends. With neither it is centred at 82.
    const double px = side & kRight ? 0 : side & kLeft ? std::floor((S.width() + C.width()) / 2) : std::floor((S.width() - P.width()) / 2);
    // y-up in the original: "below" is the bottom of the image here.
    const double pyUp = side & kTop ? 0 : side & kBottom ? std::floor((S.height() + C.height()) / 2) : std::floor((S.height() - P.height()) / 2);
    const double py = S.height() - pyUp - P.height();
    QImage out = blank(int(S.width()), int(S.height()));
    {
        QPainter p(&out);
        p.drawImage(QPointF(px, py), popup);
        p.drawImage(QPointF(std::floor(P.width()), std::floor(P.height())), image);
    }
    // The hot spot of `cursor` is not read: the middle of its picture becomes the new one, so this
    // suits cursors whose hot spot is central.
    return makeCursor(out, QPoint(int(S.width()) / 2, int(S.height()) / 2));
}

bool sameCursor(const QCursor& a, const QCursor& b)
{
    if (a.shape() != b.shape())
        return false;
    // Shapes other than bitmaps have no picture of their own to compare, so an equal shape is
    // enough.
    if (a.shape() != Qt::BitmapCursor)
        return true;
    if (a.hotSpot() != b.hotSpot())
        return false;
    // One picture shared: no pixels to compare.
    const QPixmap pa = a.pixmap(), pb = b.pixmap();
    // Cursors drawn separately have different keys even when they look alike; the pixel comparison
    // then decides.
    return pa.cacheKey() == pb.cacheKey() || pa.toImage() == pb.toImage();
}

void setCursorForView(QWidget* view, const QCursor& cursor)
{
    if (!view)
        return;
    // A cursor with a standard shape leaves the pixmap null and so goes straight to the system.
    const QPixmap pixmap = cursor.shape() == Qt::BitmapCursor ? cursor.pixmap() : QPixmap();
    const int limit = QXLargeCursor::systemCursorSizeLimit();
    if (!pixmap.isNull() && (pixmap.width() > limit || pixmap.height() > limit)) {
        QXLargeCursor::setCursor(view, pixmap, cursor.hotSpot());
        return;
    }
    // An overlay left from an earlier large cursor is removed first, or it would remain along with
    // the new cursor.
    if (QXLargeCursor::overlayForView(view))
        QXLargeCursor::unsetCursor(view);
    view->setCursor(cursor);
}

bool qxSetForView(const QCursor& cursor, QWidget* view, const QPointF& globalPosition)
{
    // topLevelAt answers null where none of the application's windows lies under the point, which
    // also counts as not being the view's window.
    if (!view || QApplication::topLevelAt(globalPosition.toPoint()) != view->window())
        return false;
    setCursorForView(view, cursor);
    return true;
}

} // namespace qxcursors
