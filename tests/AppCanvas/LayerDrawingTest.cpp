// How a layer of the canvas draws: banded fills that paint what one fill paints, and a turned
// layer's prepared picture that follows its contents and shadow.
#include "Classes/Canvas/ImageView/Layers/QXLayer.h"

#include <QGraphicsItem>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Each call returns a fresh, opaque grey picture, so two drawings can be compared pixel for pixel,
// and 40 leaves room for a shadow to show as something darker.
QImage canvas(QSize size = { 300, 300 })
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 40, 40));
    return image;
}

} // namespace

TEST(LayerDrawing, BandedFillsPaintExactlyWhatOneFillPaints)
{
    // Maps y to 300 − y: the "y up" rectangle, 5.5 to 255.5, lands on rows 44.5 to 294.5.
    QTransform flip;
    flip.translate(0, 300);
    flip.scale(1, -1);
    // Maps (x, y) to (300 − y, x), so a rectangle 200 wide and 40.5 high becomes 200 rows tall on
    // the picture.
    QTransform quarter;
    quarter.translate(300, 0);
    quarter.rotate(90);
    const struct {
        const char* name;
        QTransform transform;
        QRectF rect;
    } cases[] = {
        { "one band", {}, { 10, 10, 50, 60 } },
        { "64 rows", {}, { 10, 10, 50, 64 } },
        { "65 rows", {}, { 10, 10, 50, 65 } },
        { "tall, thin", {}, { 20, 3, 1, 290 } },
        { "half-pixel edges", {}, { 10.5, 7.5, 40.5, 200.5 } },
        { "quarter-pixel edges", {}, { 10.25, 7.75, 40.3, 180.6 } },
        { "y up", flip, { 12, 5.5, 30, 250 } },
        { "twice the scale", QTransform::fromScale(2, 2), { 3.25, 1.5, 20, 120.25 } },
        { "quarter turn", quarter, { 10, 20, 200, 40.5 } },
    };
    // Half transparent on purpose: one coat takes the grey from 40 to about 19, a second to about
    // 9, so bands that overlap or leave a gap change the pixels. An opaque colour would hide an
    // overlap.
    const QColor colour(0, 0, 0, 133);
    for (const auto& c : cases) {
        QImage once = canvas(), banded = canvas();
        {
            QPainter painter(&once);
            painter.setTransform(c.transform);
            painter.fillRect(c.rect, colour);
        }
        {
            QPainter painter(&banded);
            painter.setTransform(c.transform);
            QXLayer::fillRectInBands(painter, c.rect, colour);
            EXPECT_EQ(painter.transform(), c.transform) << c.name << ": the painter is left as it was";
        }
        // Compares whole images with no tolerance, so partly covered edge pixels must match too.
        EXPECT_EQ(banded, once) << c.name;
    }
}

TEST(LayerDrawing, ATurnedLayerShowsItsContentsAndShadowAndFollowsTheirChanges)
{
    QXLayer layer;
    layer.setBounds({ 0, 0, 200, 100 });
    layer.setShadowPath(layer.bounds());
    layer.setShadowOpacity(1);
    layer.setShadowRadius(6);
    layer.setShadowOffset({ 0, -6 });
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 30));
    layer.setContents(red);
    // Turned by 10° about the middle of a 300 × 300 picture, y up as on the canvas.
    QTransform turn;
    // The calls apply to a point last first: the layer's middle (100, 50) goes to the origin, is
    // turned, flipped, then moved to (150, 150).
    turn.translate(150, 150);
    turn.scale(1, -1);
    turn.rotate(10);
    turn.translate(-100, -50);
    const auto draw = [&] {
        QImage image = canvas();
        QPainter painter(&image);
        painter.setTransform(turn);
        layer.graphicsItem()->paint(&painter, nullptr, nullptr);
        return image;
    };
    // The middle, a point under the bottom edge (y −3, where the shadow falls) and one far out.
    const QPoint middle = turn.map(QPointF(100, 50)).toPoint();
    // The shadow, moved down by 6, spans y −6 to 94, so −3 is inside it but outside the contents.
    // At −40 the point is 34 beyond its edge, far more than the radius of 6.
    const QPoint below = turn.map(QPointF(100, -3)).toPoint();
    const QPoint far = turn.map(QPointF(100, -40)).toPoint();
    const QImage first = draw();
    EXPECT_EQ(first.pixelColor(middle), QColor(220, 30, 30));
    EXPECT_LT(first.pixelColor(below).red(), 36) << "the shadow darkens the surround";
    EXPECT_EQ(first.pixelColor(far), QColor(40, 40, 40));
    EXPECT_EQ(draw(), first) << "drawn again unchanged";

    QImage blue(200, 100, QImage::Format_RGB32);
    blue.fill(QColor(30, 30, 220));
    // The size stays the same, so only the changed pixels can tell the layer that its prepared
    // picture is stale.
    layer.setContents(blue);
    EXPECT_EQ(draw().pixelColor(middle), QColor(30, 30, 220)) << "new contents show";
    layer.setShadowOpacity(0);
    EXPECT_EQ(draw().pixelColor(below), QColor(40, 40, 40)) << "no shadow once it is off";
}
