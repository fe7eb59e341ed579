// Saves pictures of the canvas (screenshots/canvas-*.png in the build folder) at fit, 100 %
// and 300 %, and at each orientation, so the look can be reviewed without a display.
#include "CanvasTestSupport.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// A picture with something to read at every scale: a sky gradient, a sun, fine lines and a
// large letter that shows which way up it is.
QImage scene(int w, int h)
{
    // A new QImage of this kind has undefined pixels, so the sky has to cover the whole rectangle
    // before anything else is drawn.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.6, QColor(220, 170, 120));
    sky.setColorAt(1, QColor(60, 50, 40));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 230, 150));
    painter.setPen(Qt::NoPen);
    // Placed by fractions of the size: at 1200 by 800 the centre is (900, 240) and the radius 96.
    painter.drawEllipse(QPointF(w * 0.75, h * 0.3), h * 0.12, h * 0.12);
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    // One-pixel strokes every 8 pixels, leaning 4 to the right, in the bottom 15 %: rows 680 to
    // 800 of an 800-pixel picture.
    for (int x = 0; x < w; x += 8)
        painter.drawLine(x, int(h * 0.85), x + 4, h);
    QFont font;
    font.setPixelSize(h / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, w / 2, h), Qt::AlignCenter, QStringLiteral("F"));
    return image;
}

QString screenshotPath(const QString& name)
{
    // The folder sits beside the one holding the test program. mkpath makes it when it is absent;
    // its result is not looked at, so a failure shows up later, when the picture cannot be saved.
    QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.absoluteFilePath(name);
}

// The preview the controller would render: the visible region at its visible size.
std::shared_ptr<QXIPImage> previewFor(QXImageView& view, const QImage& full)
{
    // Both values are read from the view at the moment of the call, so the view must have come to
    // rest. The region is in pixels of the full picture: with a height of 800, a region at y 100
    // and 200 high starts at row 800 - 100 - 200 = 500. Fractions are widened outwards to whole
    // pixels.
    const QRectF region = view.croppedImageRegion();
    const QSizeF size = view.croppedImageSize();
    // Regions count from the bottom; image rows from the top.
    const QRect rows = QRectF(region.x(), full.height() - region.y() - region.height(), region.width(), region.height())
                           .toAlignedRect();
    // Cut first, then scaled, so the preview keeps the detail of the full picture instead of
    // enlarging the low-resolution one.
    return std::make_shared<QXIPImage>(
        full.copy(rows).scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// While the layer animates, its region and size may still change, and a preview cut then would not
// fit the final place. The assertion leaves just this helper: on a timeout no preview is set, the
// failure is recorded, and the calling test carries on.
void settleAndShowPreview(QXImageView& view, const QImage& full)
{
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view.croppedImageLayer().isAnimating(); }));
    view.setPreviewImage(previewFor(view, full));
}

void save(QXImageView& view, const QString& name)
{
    // Grabs the viewport, so the picture holds the canvas area without the view's frame.
    const QImage shot = view.viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotPath(name)));
}

} // namespace

// One view is carried through all the steps, so each picture depends on the zoom and pan left by
// the step before it.
TEST(CanvasScreenshots, SavesFitActualSizeThreeHundredPercentAndEachOrientation)
{
    QXApplicationAppearance::apply();
    const QImage full = scene(1200, 800);
    const QImage lowRes = full.scaled(600, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QWidget window;
    window.resize(640, 480);
    auto* view = new QXImageView(false, &window);
    view->setGeometry(0, 0, 640, 480);
    window.show();
    const auto low = std::make_shared<QXIPImage>(lowRes);
    // The picture is 600 by 400 but the stated size is 1200 by 800. The finer pixels arrive later,
    // through settleAndShowPreview.
    view->configureForImage(low, { 1200, 800 }, low, std::nullopt, true, false);
    settleAndShowPreview(*view, full);
    save(*view, QStringLiteral("canvas-fit.png"));

    view->actualSizeShouldBeInCenter(true);
    settleAndShowPreview(*view, full);
    // The preview just set must be on show, or the 100 % picture would not be showing it.
    EXPECT_FALSE(view->previewLayerHidden());
    save(*view, QStringLiteral("canvas-100.png"));

    view->zoomToPercentage(300);
    // The drag must start from the finished zoom, so the animation has to end before it. Here, in
    // the test body, a timeout ends the test.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->croppedImageLayer().isAnimating(); }));
    // Dragged so that the edge of the sun is in the middle.
    view->panByDragDelta({ -900 + 250, 480 });
    settleAndShowPreview(*view, full);
    save(*view, QStringLiteral("canvas-300.png"));

    // Leaves the 300 % zoom and the drag behind, so the orientations are taken from the fitted
    // view.
    view->fitToScreenAnimated(false);
    // Runs through the eight EXIF orientation values; the number goes into the file name, from
    // canvas-orientation-1.png to canvas-orientation-8.png.
    for (quint64 orientation = 1; orientation <= 8; ++orientation) {
        view->setOrientation(orientation);
        settleAndShowPreview(*view, full);
        save(*view, QStringLiteral("canvas-orientation-%1.png").arg(orientation));
    }
}

TEST(CanvasScreenshots, SavesTheCropOverlayTheTransformPreviewAndTheCursors)
{
    QXApplicationAppearance::apply();
    const QImage full = scene(1200, 800);
    const auto low = std::make_shared<QXIPImage>(full.scaled(600, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QWidget window;
    window.resize(640, 480);
    auto* view = new QXImageView(false, &window);
    view->setGeometry(0, 0, 640, 480);
    window.show();
    view->configureForImage(low, { 1200, 800 }, low, std::nullopt, true, false);
    // Crop mode gets its inputs before it is switched on: the original size, the uncropped picture
    // and the crop itself.
    view->configureForOriginalImageWithSize({ 1200, 800 });
    view->setProcessedNotCroppedLowResImage(low);
    QXTCropDescription crop;
    // 800 by 600 from (200, 100) has its centre at (600, 400), which is also the centre of the
    // image.
    crop.setCropRect({ 200, 100, 800, 600 });
    crop.setRotation(0.12);
    crop.setImageSize({ 1200, 800 });
    view->setCropDescription(crop);
    view->setMode(QXImageViewModeCrop);
    save(*view, QStringLiteral("canvas-crop.png"));
    // The golden-ratio guides and, while the angle changes, the narrow grid.
    view->cropLayer().setGuidesType(QXTCropDescription::GuidesGoldenRatio);
    // The layer is marked for redrawing after its setting changes, so that the grab shows the new
    // guides.
    view->cropLayer().setNeedsDisplay();
    save(*view, QStringLiteral("canvas-crop-golden.png"));
    view->cropLayer().setIsAdjustingRotation(true);
    view->cropLayer().setNeedsDisplay();
    save(*view, QStringLiteral("canvas-crop-narrow.png"));
    view->setMode(QXImageViewModeNormal);
    // Leaving crop mode may animate the layer; the transform picture should start from a view at
    // rest.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->croppedImageLayer().isAnimating(); }));

    // The transformed layer: a square turned by 20° and moved right, at 80 % and in Screen,
    // cut by a round mask over the canvas, over a darkened background.
    QImage picture(600, 400, QImage::Format_ARGB32_Premultiplied);
    // The pixels start undefined. Transparent ones leave just the rectangle visible when the layer
    // is blended.
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is used again; the mask and the
        // background below do the same.
        QPainter p(&picture);
        p.fillRect(QRect(150, 80, 300, 240), QColor(230, 90, 60));
    }
    // One twentieth of the canvas in each direction. The ellipse from (15, 8), 30 by 24, therefore
    // stands for 600 by 480 canvas pixels around the centre (600, 400).
    QImage mask(60, 40, QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter p(&mask);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(15, 8, 30, 24));
    }
    // QImage copies share pixels until one is written to, so painting here leaves the
    // low-resolution picture unchanged. Black at alpha 110 of 255 keeps about 57 % of the
    // brightness.
    QImage background = low->image();
    {
        QPainter p(&background);
        p.fillRect(background.rect(), QColor(0, 0, 0, 110));
    }
    auto layer = std::make_shared<canvastest::FakeImageLayer>();
    layer->picture = { 600, 400 };
    layer->canvas = { 1200, 800 };
    layer->opacity = 0.8;
    layer->mode = std::make_shared<QXBlendMode>(QStringLiteral("Screen"), QStringLiteral("Screen"));
    // Qt applies the leftmost factor first: the picture's centre (300, 200) goes to the origin,
    // the turn is made about it, and the centre then lands on (760, 420). In another order the
    // turn would also swing the picture away from that point.
    layer->transform = QTransform::fromTranslate(-300, -200) * QTransform().rotate(20) * QTransform::fromTranslate(760, 420);
    view->beginTransformModeForLayer(layer, std::make_shared<QXIPImage>(picture),
                                     std::make_shared<QXIPImage>(background), std::make_shared<QXIPImage>(mask));
    save(*view, QStringLiteral("canvas-transform.png"));

    const struct {
        const char* name;
        QCursor cursor;
    } cursors[] = {
        { "brush-plus", qxcursors::brushCursorWithDiameter(60, 40, false, false) },
        { "brush-adjust", qxcursors::brushCursorWithDiameter(120, 60, false, true) },
        { "leftright", qxcursors::leftRightCursor(0.5) },
        { "rotate-top-left", qxcursors::rotationCursorForSide(36 | 2) },
        { "picker", qxcursors::pickerCursor() },
        { "crop-size-36", qxcursors::cursorByAddingSizePopup(qxcursors::leftRightCursor(0), { 800, 600 }, 36) },
    };
    // The name becomes part of the file name, so two entries with the same name would overwrite
    // each other.
    for (const auto& c : cursors) {
        // On grey, so white and black parts both show.
        QImage shot(c.cursor.pixmap().size(), QImage::Format_RGB32);
        shot.fill(QColor(128, 128, 128));
        QPainter p(&shot);
        p.drawPixmap(0, 0, c.cursor.pixmap());
        // Painting must be finished before the image is written out.
        p.end();
        EXPECT_TRUE(shot.save(screenshotPath(QStringLiteral("cursor-%1.png").arg(QLatin1String(c.name)))));
    }
}
