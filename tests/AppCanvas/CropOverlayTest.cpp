// The crop overlay's geometry and drawing without a view: a rotating layer, the original image
// layer fitted in it, and the crop layer over both.
#include "Classes/Canvas/ImageView/Crop/QXCropLayer.h"
#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"
#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct Overlay {
    QXLayer rotating;
    QXOriginalImageLayer original;
    QXCropLayer crop;

    // `view` points holding an image of `image` pixels; the crop at `relative`.
    Overlay(const QSizeF& view, const QSizeF& image, const QRectF& relative = { 0, 0, 1, 1 })
    {
        rotating.setBounds(QRectF(QPointF(), view));
        original.setOBounds(QRectF(QPointF(), image));
        rotating.addSublayer(&original);
        crop.setFrame(rotating.bounds());
        rotating.addSublayer(&crop);
        crop.setOriginalImageLayer(&original);
        crop.setRelativeRect(relative);
        crop.saveRotationAndRelativeRect();
    }
    ~Overlay()
    {
        crop.removeFromSuperlayer();
        original.removeFromSuperlayer();
    }

    QXTCropDescription drag(const QPointF& from, const QPointF& to)
    {
        crop.setActiveSide(QXCropSide::sideForPoint(from, crop.boundsInOriginalImageLayer(original)));
        crop.setStartDragLocation(from);
        crop.setPrevDragLocation(from);
        crop.saveRotationAndRelativeRect();
        return crop.dragForLocation(to, original);
    }
};

QPointF onCircle(const QPointF& centre, double radius, double degreesClockwiseFromUp)
{
    const double a = degreesClockwiseFromUp * std::numbers::pi / 180;
    return centre + QPointF(radius * std::sin(a), radius * std::cos(a));
}

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

} // namespace

TEST(CropOverlay, ASideMovesTwiceThePointersWayAtTheFitScale)
{
    // 2000 × 1000 pixels in 1080 × 1000 points: fit scale 0.5; the crop is the middle quarter.
    Overlay o({ 1080, 1000 }, { 2000, 1000 }, { 0.25, 0.25, 0.5, 0.5 });
    ASSERT_DOUBLE_EQ(o.original.fitScale(), 0.5);
    const QRectF frame = o.crop.boundsInOriginalImageLayer(o.original);
    EXPECT_EQ(frame, QRectF(290, 375, 500, 250));
    // The right edge 10 points further right: 40 pixels more, the left side fixed.
    const QXTCropDescription wider = o.drag({ 785, 500 }, { 795, 500 });
    EXPECT_EQ(o.crop.activeSide(), QXCropSide::kRight);
    EXPECT_EQ(wider.cropRect(), QRectF(500, 250, 1040, 500));
    // The left edge dragged far across: the crop stops at 50 pixels, the right side fixed.
    const QXTCropDescription narrow = o.drag({ 295, 500 }, { 900, 500 });
    EXPECT_EQ(narrow.cropRect().width(), 50);
    EXPECT_EQ(narrow.cropRect().right(), 1500);
    // Inside: the image follows the pointer under the frame.
    const QXTCropDescription moved = o.drag({ 540, 500 }, { 520, 500 });
    EXPECT_EQ(moved.cropRect(), QRectF(540, 250, 1000, 500));
    // Far outside: nothing changes.
    EXPECT_EQ(o.drag({ 540, 900 }, { 600, 990 }).cropRect(), QRectF(500, 250, 1000, 500));
}

TEST(CropOverlay, TurningStaysWithinFortyFiveDegreesAndGoesOnFromThere)
{
    Overlay o({ 1080, 1000 }, { 2000, 1000 }, { 0.25, 0.25, 0.5, 0.5 });
    const QPointF c = o.crop.boundsInOriginalImageLayer(o.original).center();
    const QPointF start = onCircle(c, 155, 0); // 30 points above the top: turn
    o.drag(start, start);
    EXPECT_EQ(o.crop.activeSide(), QXCropSide::kRotation | QXCropSide::kTop);
    // The pointer turns 60°: the frame half of it.
    const QPointF p60 = onCircle(c, 155, 60);
    QXTCropDescription d = o.crop.dragForLocation(p60, o.original);
    o.crop.setPrevDragLocation(p60);
    EXPECT_NEAR(degrees(o.crop.rotation()), 30, 0.01);
    EXPECT_TRUE(d.isAdjustingRotation());
    // Another 60° would pass 45°: the angle stays.
    const QPointF p120 = onCircle(c, 155, 120);
    o.crop.dragForLocation(p120, o.original);
    o.crop.setPrevDragLocation(p120);
    EXPECT_NEAR(degrees(o.crop.rotation()), 30, 0.01);
    // Back by 60° goes on from the kept angle.
    d = o.crop.dragForLocation(p60, o.original);
    EXPECT_NEAR(degrees(o.crop.rotation()), 0, 0.01);
    EXPECT_NEAR(d.rotation(), 0, 1e-6);
    // And the other way, to −20°.
    o.crop.setPrevDragLocation(p60);
    d = o.crop.dragForLocation(onCircle(c, 155, 20), o.original);
    EXPECT_NEAR(degrees(d.rotation()), -20, 0.01);
}

TEST(CropOverlay, OriginalFollowsTheCropsOrientation)
{
    Overlay o({ 1080, 1000 }, { 2000, 1000 }, { 0.4, 0.1, 0.1, 0.8 }); // 200 × 800: portrait
    o.crop.setAspectRatio(QXAspectRatioOriginal);
    const QPointF c = o.crop.boundsInOriginalImageLayer(o.original).center();
    EXPECT_EQ(o.drag(c, c + QPointF(1, 0)).aspectRatio(), QXAspectRatioTransposed);
    o.crop.setRelativeRect({ 0.25, 0.25, 0.5, 0.5 });
    EXPECT_EQ(o.drag(c, c + QPointF(1, 0)).aspectRatio(), QXAspectRatioOriginal);
}

TEST(CropOverlay, HandleLengths)
{
    const struct {
        double side, length;
    } cases[] = { { 60, 10 }, { 30, 6 }, { 84, 16 }, { 500, 16 }, { 47, 6 }, { 48, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ(QXCropLayer::handleLength(c.side), c.length) << c.side;
}

namespace {

// The overlay drawn into an image the size of the layer, y up as on the canvas.
QImage draw(Overlay& o)
{
    const QRectF b = o.crop.bounds();
    QImage image(b.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(0, b.height());
    painter.scale(1, -1);
    o.crop.drawGrid(painter, o.original);
    return image;
}

// Columns of one pixel row inside the frame where a light line is drawn.
QList<int> lightColumns(const QImage& image, int row, int from, int to)
{
    QList<int> columns;
    for (int x = from; x <= to; ++x) {
        const QColor c = image.pixelColor(x, row);
        if (c.alpha() > 60 && c.red() > 200)
            columns << x;
    }
    return columns;
}

} // namespace

TEST(CropOverlay, DrawsTheDimmedSurroundTheClearFrameAndTheGuides)
{
    // A 300 × 200 image at fit scale 1 in 380 × 300 points: the frame is (40, 50, 300, 200).
    Overlay o({ 380, 300 }, { 300, 200 });
    ASSERT_DOUBLE_EQ(o.original.fitScale(), 1);
    ASSERT_EQ(o.crop.boundsInOriginalImageLayer(o.original), QRectF(40, 50, 300, 200));
    const double phase = o.crop.dashPhase();
    QImage thirds = draw(o);
    EXPECT_EQ(o.crop.dashPhase(), phase + 1) << "the dashes march";
    EXPECT_NEAR(thirds.pixelColor(10, 10).alphaF(), QXCropLayer::kDimAlpha, 0.01);
    EXPECT_EQ(thirds.pixelColor(10, 10).red(), 0);
    EXPECT_EQ(thirds.pixelColor(190, 140).alpha(), 0) << "the frame is clear";
    // Line rectangle (40, 50, 299, 199): thirds at 40 + 299/3 and 40 + 2·299/3.
    const int row = 300 - 150; // y 150 from the bottom, between the horizontal guides
    EXPECT_EQ(lightColumns(thirds, row, 45, 335), (QList<int> { 139, 239 }));

    o.crop.setGuidesType(QXTCropDescription::GuidesGoldenRatio);
    // 0.375 and 0.625 of 299, not 0.382.
    EXPECT_EQ(lightColumns(draw(o), row, 45, 335), (QList<int> { 152, 226 }));

    o.crop.setIsAdjustingRotation(true);
    // The narrow grid: every 40 points from the centre's ±20.
    const QList<int> narrow { 50, 90, 130, 170, 210, 250, 290, 330 };
    EXPECT_EQ(lightColumns(draw(o), row, 45, 335), narrow);
    // Unchanged, the guides come from the picture kept of them; any change draws them again.
    EXPECT_EQ(lightColumns(draw(o), row, 45, 335), narrow);
    EXPECT_EQ(lightColumns(draw(o), row, 45, 335), narrow);
    o.crop.setIsAdjustingRotation(false);
    EXPECT_EQ(lightColumns(draw(o), row, 45, 335), (QList<int> { 152, 226 }));
    o.crop.setGuidesType(QXTCropDescription::GuidesRuleOfThirds);
    EXPECT_EQ(lightColumns(draw(o), row, 45, 335), (QList<int> { 139, 239 }));
    // Inside the dashed frame (whose dashes march), the kept guides are those drawn directly,
    // but for a code value where lines cross.
    const QImage kept = draw(o);
    int worst = 0;
    for (int y = 54; y <= 246; ++y)
        for (int x = 44; x <= 336; ++x) {
            const QColor a = kept.pixelColor(x, y), b = thirds.pixelColor(x, y);
            worst = std::max({ worst, std::abs(a.alpha() - b.alpha()), std::abs(a.red() - b.red()) });
        }
    EXPECT_LE(worst, 1);
    // The frame a third narrower: the guides follow it.
    o.crop.setRelativeRect({ 0, 0, 2.0 / 3, 1 });
    o.crop.saveRotationAndRelativeRect();
    EXPECT_NE(lightColumns(draw(o), row, 45, 335), (QList<int> { 139, 239 }));
}
