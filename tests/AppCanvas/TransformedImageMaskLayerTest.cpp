// The transformed layer's live picture: placement by the model layer's transform and crop, its
// blend mode's filter, the mask and the re-placement on a transform change — read from the
// layers and from the pixels the view paints.
#include "CanvasTestSupport.h"

#include "Classes/Canvas/ImageView/Layers/QXTransformedImageMaskLayer.h"
#include "Classes/Canvas/ImageView/QXImageView.h"

#include <QGraphicsEffect>
#include <QGraphicsItem>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using canvastest::FakeImageLayer;

std::shared_ptr<QXBlendMode> blend(const char* identifier)
{
    return std::make_shared<QXBlendMode>(QString::fromLatin1(identifier), QString::fromLatin1(identifier));
}

// A 400 × 300 canvas at 100 % in a view of its size, so a canvas pixel is a widget pixel.
struct TransformCanvas {
    QWidget window;
    QXImageView* view;
    explicit TransformCanvas()
    {
        view = new QXImageView(false, &window);
        view->setGeometry(0, 0, 400, 300);
        window.resize(400, 300);
        window.show();
        view->configureForImage(canvastest::solid(400, 300, Qt::black), { 400, 300 }, nullptr, std::nullopt, true, false);
        view->zoomToPercentage(100);
    }
    // The colour painted at canvas pixel (x, y from the bottom).
    QColor at(const QImage& shot, double x, double y) const
    {
        const QPointF widget = view->widgetPointFromView(view->transformPointFromCroppedImageCoordinateSystem({ x, y }));
        return shot.pixelColor(widget.toPoint());
    }
    QImage shot() const { return view->viewport()->grab().toImage(); }
};

} // namespace

TEST(TransformedImageMaskLayer, BlendModesMapToTheirFiltersAndNormalHasNone)
{
    const struct {
        const char* mode;
        const char* filter;
    } cases[] = {
        { "Normal", "" },          { "Foo", "" },           { "Multiply", "CIMultiplyBlendMode" },
        { "Screen", "CIScreenBlendMode" }, { "ColorBurn", "CIColorBurnBlendMode" }, { "Subtract", "CISubtractBlendMode" },
        { "Hue", "CIHueBlendMode" }, { "Luminosity", "CILuminosityBlendMode" }, { "Color", "CIColorBlendMode" },
        { "Difference", "CIDifferenceBlendMode" },
    };
    for (const auto& c : cases) {
        auto layer = std::make_shared<FakeImageLayer>();
        layer->mode = blend(c.mode);
        QXTransformedImageMaskLayer preview(layer, nullptr, canvastest::solid(20, 10, Qt::white));
        EXPECT_EQ(preview.compositingFilter(), QString::fromLatin1(c.filter)) << c.mode;
    }
    // A model layer gone before the preview was made: no filter either.
    QXTransformedImageMaskLayer orphan(nullptr, nullptr, nullptr);
    EXPECT_TRUE(orphan.compositingFilter().isEmpty());
}

TEST(TransformedImageMaskLayer, PlacesThePictureByTransformAndCropOnlyOnceItHasBounds)
{
    auto layer = std::make_shared<FakeImageLayer>();
    layer->picture = { 200, 100 };
    layer->opacity = 0.4;
    QXTransformedImageMaskLayer preview(layer, nullptr, canvastest::solid(20, 10, Qt::white));
    QXRestrictedBoundsLayer& picture = preview.transformedImagePreviewLayer();
    EXPECT_EQ(picture.oBounds(), QRectF(0, 0, 200, 100));
    EXPECT_DOUBLE_EQ(picture.opacity(), 0.4);
    // Zero bounds: not placed.
    EXPECT_EQ(picture.position(), QPointF(0, 0));
    EXPECT_EQ(picture.oTransform(), QTransform(0, 0, 0, 0, 0, 0));

    // Identity: the picture's anchor maps to itself.
    preview.setOBounds({ 0, 0, 400, 300 });
    preview.setFrame({ 0, 0, 400, 300 });
    EXPECT_EQ(picture.position(), QPointF(100, 50));
    EXPECT_EQ(preview.convertPointFromLayer({ 0, 0 }, &picture), QPointF(0, 0));

    // Moved and turned a quarter: picture (0, 0) lands at (300, 50), (200, 0) at (300, 250).
    layer->setAffineTransform(QTransform().rotate(90) * QTransform::fromTranslate(300, 50));
    EXPECT_TRUE(picture.animationKeys().isEmpty());
    const QPointF origin = preview.convertPointFromLayer(picture.convertPointFromOriginal({ 0, 0 }), &picture);
    const QPointF corner = preview.convertPointFromLayer(picture.convertPointFromOriginal({ 200, 0 }), &picture);
    EXPECT_NEAR(origin.x(), 300, 1e-6);
    EXPECT_NEAR(origin.y(), 50, 1e-6);
    EXPECT_NEAR(corner.x(), 300, 1e-6);
    EXPECT_NEAR(corner.y(), 250, 1e-6);

    // A crop of (100, 50, 200, 100), unturned: the cropped canvas starts at the crop's corner.
    QXTCropDescription crop;
    crop.setCropRect({ 100, 50, 200, 100 });
    crop.setImageSize({ 400, 300 });
    layer->crop = crop;
    layer->setAffineTransform(QTransform::fromTranslate(150, 60));
    const QPointF cropped = preview.convertPointFromLayer(picture.convertPointFromOriginal({ 0, 0 }), &picture);
    EXPECT_NEAR(cropped.x(), 50, 1e-6);
    EXPECT_NEAR(cropped.y(), 10, 1e-6);

    // Without a transform the picture is stretched onto the canvas, as the render places it.
    layer->crop.reset();
    layer->setAffineTransform(std::nullopt);
    const QPointF far = preview.convertPointFromLayer(picture.convertPointFromOriginal({ 200, 100 }), &picture);
    EXPECT_NEAR(far.x(), 400, 1e-6);
    EXPECT_NEAR(far.y(), 300, 1e-6);
}

TEST(TransformedImageMaskLayer, ABackingReducedByItsCapKeepsThePlacementInOriginalPixels)
{
    // A 3400 × 1700 canvas is held at half size; the picture still lands on original pixels.
    auto layer = std::make_shared<FakeImageLayer>();
    layer->picture = { 1000, 500 };
    layer->canvas = { 3400, 1700 };
    QXTransformedImageMaskLayer preview(layer, nullptr, nullptr);
    preview.setOBounds({ 0, 0, 3400, 1700 });
    preview.setFrame(preview.bounds());
    layer->setAffineTransform(QTransform::fromScale(2, 2) * QTransform::fromTranslate(1000, 400));
    QXRestrictedBoundsLayer& picture = preview.transformedImagePreviewLayer();
    const QPointF far = preview.convertPointToOriginal(
        preview.convertPointFromLayer(picture.convertPointFromOriginal({ 1000, 500 }), &picture));
    EXPECT_NEAR(far.x(), 3000, 1e-6);
    EXPECT_NEAR(far.y(), 1400, 1e-6);
}

TEST(TransformedImageMaskLayer, PaintsThroughMaskAmountAndBlendMode)
{
    // A 200 × 100 picture at (100, 100) over a grey background; the mask (over the whole
    // canvas, alpha as the engine's mask pictures carry it) hides the canvas's left half.
    QImage mask(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            mask.setPixel(x, y, qRgba(255, 0, 0, x < 20 ? 0 : 255));
    const struct {
        const char* mode;
        double amount;
        QColor picture;
        int expected; // red channel of the visible part
    } cases[] = {
        { "Normal", 1.0, QColor(40, 40, 40), 40 },
        { "Normal", 0.5, QColor(40, 40, 40), 120 },      // (200 + 40) / 2
        { "Multiply", 1.0, QColor(128, 128, 128), 100 }, // 200 × 128 / 255
        { "Screen", 1.0, QColor(128, 128, 128), 228 },   // 255 − 55 × 127 / 255
        { "Subtract", 1.0, QColor(50, 50, 50), 150 },    // through the engine
    };
    for (const auto& c : cases) {
        TransformCanvas canvas;
        auto layer = std::make_shared<FakeImageLayer>();
        layer->mode = blend(c.mode);
        layer->opacity = c.amount;
        layer->transform = QTransform::fromTranslate(100, 100);
        canvas.view->beginTransformModeForLayer(layer, canvastest::solid(20, 10, c.picture),
                                                canvastest::solid(40, 30, QColor(200, 200, 200)),
                                                std::make_shared<QXIPImage>(mask));
        const QImage shot = canvas.shot();
        EXPECT_NEAR(canvas.at(shot, 250, 150).red(), c.expected, 3) << c.mode << " " << c.amount;
        EXPECT_NEAR(canvas.at(shot, 150, 150).red(), 200, 1) << c.mode << ": the mask hides the left half";
        EXPECT_NEAR(canvas.at(shot, 250, 250).red(), 200, 1) << c.mode << ": the background around the picture";
    }
}

TEST(TransformedImageMaskLayer, ANormalPictureNothingCutsPaintsAsTheCutWould)
{
    // A detailed picture turned and reduced, over a detailed background; without a mask, or
    // with one opaque all over, it is drawn straight onto the view: the same pixels as the cut.
    const auto picture = canvastest::image(90, 60, [](int x, int y) { return QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256); });
    const auto background = canvastest::image(40, 30, [](int x, int y) { return QColor((x * 11) % 256, 90, (y * 7) % 256); });
    QImage opaque(40, 30, QImage::Format_ARGB32);
    opaque.fill(qRgba(255, 255, 255, 255));
    QImage grey(40, 30, QImage::Format_RGB32);
    grey.fill(qRgb(255, 255, 255));
    QImage holed = opaque;
    holed.setPixel(20, 15, qRgba(255, 255, 255, 0));
    const struct {
        const char* name;
        std::shared_ptr<QXIPImage> mask;
        const char* mode;
        double amount;
        QPointF at;
        bool drawnApart;
    } cases[] = {
        { "no mask", nullptr, "Normal", 1.0, { 120.3, 40.6 }, false },
        { "no mask, half amount", nullptr, "Normal", 0.5, { 120.3, 40.6 }, false },
        { "opaque mask", std::make_shared<QXIPImage>(opaque), "Normal", 0.7, { 120.3, 40.6 }, false },
        { "opaque mask, over the canvas's corner", std::make_shared<QXIPImage>(opaque), "Normal", 1.0, { 330.4, 250.7 }, false },
        { "white grey mask", std::make_shared<QXIPImage>(grey), "Normal", 1.0, { 120.3, 40.6 }, false },
        { "one hidden pixel", std::make_shared<QXIPImage>(holed), "Normal", 1.0, { 120.3, 40.6 }, true },
        { "multiply", nullptr, "Multiply", 1.0, { 120.3, 40.6 }, true },
    };
    for (const auto& c : cases) {
        TransformCanvas canvas;
        auto layer = std::make_shared<FakeImageLayer>();
        layer->mode = blend(c.mode);
        layer->opacity = c.amount;
        layer->transform = QTransform().rotate(17).scale(0.83, 0.61) * QTransform::fromTranslate(c.at.x(), c.at.y());
        canvas.view->beginTransformModeForLayer(layer, picture, background, c.mask);
        QGraphicsEffect* effect = canvas.view->transformedImageMaskLayer()->graphicsItem()->graphicsEffect();
        ASSERT_TRUE(effect) << c.name;
        EXPECT_EQ(effect->isEnabled(), c.drawnApart) << c.name;
        const QImage shown = canvas.shot();
        effect->setEnabled(true);
        EXPECT_TRUE(shown == canvas.shot()) << c.name;
    }
}

TEST(TransformedImageMaskLayer, FollowsTheModelLayerUntilTheImageAfterTheTransform)
{
    TransformCanvas canvas;
    auto layer = std::make_shared<FakeImageLayer>();
    layer->transform = QTransform::fromTranslate(0, 0);
    canvas.view->beginTransformModeForLayer(layer, canvastest::solid(20, 10, Qt::white),
                                            canvastest::solid(40, 30, Qt::darkGray), nullptr);
    EXPECT_EQ(canvas.at(canvas.shot(), 300, 150), QColor(Qt::darkGray));
    layer->setAffineTransform(QTransform::fromTranslate(200, 100));
    EXPECT_EQ(canvas.at(canvas.shot(), 300, 150), QColor(Qt::white));

    ASSERT_TRUE(canvas.view->transformedImageMaskLayer());
    canvas.view->setProcessedCroppedLowRes(canvastest::solid(40, 30, Qt::black), true);
    EXPECT_FALSE(canvas.view->transformedImageMaskLayer());
    EXPECT_FALSE(canvas.view->transformedImageBackgroundLayer());
    layer->setAffineTransform(QTransform::fromTranslate(10, 10)); // nobody listens any more
    EXPECT_EQ(canvas.at(canvas.shot(), 300, 150), QColor(Qt::black));
}
