// The image view's layer tree on the offscreen platform: what is attached and shown when, at
// each orientation, with rendered pixels checked at known points.
#include "CanvasTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Platform/QXUserDefaults.h"
#include "TestSupport.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The order matters: the values index the four-colour arrays, and the loops over q take q % 2 as
// the column and q < 2 as the top row, so 0 and 1 are the upper pair and 2 and 3 the lower.
enum Quadrant { TL, TR, BL, BR };

// A 200 × 100 image with one colour per quadrant.
std::shared_ptr<QXIPImage> quadrants(const QColor (&colours)[4])
{
    return canvastest::image(200, 100, [&](int x, int y) { return colours[(y < 50 ? 0 : 2) + (x < 100 ? 0 : 1)]; });
}

const QColor lowRes[4] = { QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(200, 200, 0) };
// Brighter versions of the same four hues. Each differs from its low-res partner by at least 55 in
// every channel, so near() with its tolerance of 3 can tell which picture a pixel came from.
const QColor sharp[4] = { QColor(255, 64, 64), QColor(64, 255, 64), QColor(64, 64, 255), QColor(255, 255, 64) };

// A shown window with the view as its child, so the window's destructor deletes the view. A test
// that takes the view out must take over its ownership as well.
struct View {
    QWidget window;
    QXImageView* view;

    explicit View(QSize size = { 400, 300 })
    {
        view = new QXImageView(false, &window);
        view->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
        window.show();
    }
    // Kept apart from the constructor so that a test can pass a picture of its own to
    // configureForImage instead. With the default size the 200 × 100 image is fitted at (400 − 80)
    // / 200 = 1.6, which is 320 × 160 points.
    void configure()
    {
        const auto image = quadrants(lowRes);
        view->configureForImage(image, { 200, 100 }, image, std::nullopt, true, false);
    }
    // The colour on screen at the centre of each quadrant of the shown image (screen order).
    std::array<QColor, 4> screenQuadrants() const
    {
        const QImage shot = view->viewport()->grab().toImage();
        const QRectF visible = view->frameForImageVisiblePart();
        // View coordinates have y upwards, so the edge QRectF calls bottom(), the larger y, is the
        // upper one on screen. For the fitted default image that is y = 230, which becomes 300 −
        // 230 = 70 in the widget.
        const QPointF topLeft = view->widgetPointFromView({ visible.left(), visible.bottom() });
        const QRectF onWidget(topLeft, visible.size());
        std::array<QColor, 4> result;
        for (int q = 0; q < 4; ++q) {
            const QPointF at(onWidget.left() + onWidget.width() * (q % 2 ? 0.75 : 0.25),
                             onWidget.top() + onWidget.height() * (q < 2 ? 0.25 : 0.75));
            result[size_t(q)] = shot.pixelColor(at.toPoint());
        }
        return result;
    }
};

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

TEST(ImageViewLayers, EachOrientationShowsTheLowResImageThenThePreviewOverIt)
{
    // Which stored quadrant each screen quadrant (TL, TR, BL, BR) shows, by EXIF orientation.
    const Quadrant shown[9][4] = {
        {},
        { TL, TR, BL, BR }, { TR, TL, BR, BL }, { BR, BL, TR, TL }, { BL, BR, TL, TR },
        { TL, BL, TR, BR }, { BL, TL, BR, TR }, { BR, TR, BL, TL }, { TR, BR, TL, BL },
    };
    // Row 0 of the table is empty because EXIF orientations start at 1, so the value can index it
    // directly. With orientation 6, for example, the screen's top left shows the stored bottom
    // left, and lowRes gives blue there.
    for (quint64 orientation = 1; orientation <= 8; ++orientation) {
        View v;
        v.configure();
        v.view->setOrientation(orientation);
        EXPECT_TRUE(v.view->isFit());
        const auto before = v.screenQuadrants();
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(near(before[size_t(q)], lowRes[shown[orientation][q]]))
                << "orientation " << orientation << " quadrant " << q << " " << before[size_t(q)].name().toStdString();

        // The controller's preview of the visible region: the whole image at its visible size.
        ASSERT_EQ(v.view->croppedImageSize(), QSizeF(200, 100));
        v.view->setPreviewImage(quadrants(sharp));
        EXPECT_FALSE(v.view->previewLayerHidden());
        EXPECT_TRUE(v.view->croppedImageLayer().isHidden());
        const auto after = v.screenQuadrants();
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(near(after[size_t(q)], sharp[shown[orientation][q]]))
                << "orientation " << orientation << " quadrant " << q << " " << after[size_t(q)].name().toStdString();

        // A tile over the stored bottom-left quadrant (tile rectangles count from the bottom).
        v.view->setPreviewImage(canvastest::solid(100, 50, Qt::white), { 0, 0, 100, 50 });
        const auto tiled = v.screenQuadrants();
        for (int q = 0; q < 4; ++q) {
            // The tile belongs to the stored picture and turns with it: at orientation 6 the white
            // lands in the screen's top left. The other three quadrants must keep the sharp
            // colours, so a tile is merged into the standing preview and does not replace it.
            const QColor expected = shown[orientation][q] == BL ? QColor(Qt::white) : sharp[shown[orientation][q]];
            EXPECT_TRUE(near(tiled[size_t(q)], expected)) << "tile, orientation " << orientation << " quadrant " << q;
        }
    }
}

TEST(ImageViewLayers, ShadowFallsTheSameWayOnScreenWhateverTheOrientation)
{
    // The four orientations that turn without mirroring. The layer's own axes point differently in
    // each, so its shadow offset has to differ for the shadow to fall the same way on screen.
    for (quint64 orientation : { 1, 6, 8, 3 }) {
        View v;
        v.configure();
        v.view->setOrientation(orientation);
        v.view->updateShadow();
        QXLayer& layer = v.view->croppedImageLayer();
        const QTransform toView = layer.transformToRoot();
        const QPointF offset(layer.shadowOffset().width(), layer.shadowOffset().height());
        // An offset is a direction, so the mapped origin is subtracted to drop the translation in
        // the transform.
        const QPointF onScreen = toView.map(offset) - toView.map(QPointF(0, 0));
        EXPECT_NEAR(onScreen.x(), 4, 1e-9) << orientation;
        EXPECT_NEAR(onScreen.y(), -4, 1e-9) << orientation; // right and down (y up)
    }
}

// A preview that arrives during a move drag is kept but not shown, while one that arrives during
// drawing is shown at once. The low-res layer has to stay visible in the first case, or the image
// would vanish.
TEST(ImageViewLayers, PreviewWaitsDuringAMoveDragButShowsWhileDrawing)
{
    View v;
    v.configure();
    const auto preview = quadrants(sharp);
    v.view->setMode(QXImageViewModeMove);
    v.view->setDragging(true);
    v.view->setPreviewImage(preview);
    EXPECT_TRUE(v.view->previewLayerHidden());
    EXPECT_EQ(v.view->previewImage(), preview);
    EXPECT_FALSE(v.view->croppedImageLayer().isHidden());

    v.view->setMode(QXImageViewModeDraw);
    v.view->setDragging(true);
    v.view->setPreviewImage(preview);
    EXPECT_FALSE(v.view->previewLayerHidden());

    // A tile without a whole preview hides it; a zoom hides it until the new region arrives.
    v.view->zoomIn();
    EXPECT_TRUE(v.view->previewLayerHidden());
    // A zoom drops the image as well as hiding the layer, unlike the move drag above, which holds
    // on to it: the old region no longer matches what is visible.
    EXPECT_FALSE(v.view->previewImage());
}

TEST(ImageViewLayers, PreviewStaysBelowTheMaskOverlayAndTheMaskLayersShareOneVisibility)
{
    View v;
    v.configure();
    QXLayer& rotating = v.view->rotatingLayer();
    // Gives the layer's place among the sublayers. A layer that is not attached gives the list's
    // size, so it cannot pass for the last one.
    const auto index = [&](QXLayer& layer) {
        return std::find(rotating.sublayers().begin(), rotating.sublayers().end(), &layer) - rotating.sublayers().begin();
    };
    v.view->setPreviewImage(quadrants(sharp));
    EXPECT_EQ(index(v.view->previewLayer().layer()), qint64(rotating.sublayers().size()) - 1); // on top

    View masked;
    masked.configure();
    masked.view->setShowMask(true);
    // The small mask is shown while there is no full one. Setting the full preview below hides it,
    // and clearing that brings it back without another call here, so the view must keep the small
    // picture.
    masked.view->updateLowResMaskPreviewWithImage(canvastest::solid(50, 25, Qt::red), {});
    EXPECT_FALSE(masked.view->lowResMaskPreviewLayer().isHidden());
    masked.view->setMaskPreview(canvastest::solid(200, 100, Qt::red), {});
    EXPECT_FALSE(masked.view->maskPreviewLayer().isHidden());
    EXPECT_TRUE(masked.view->lowResMaskPreviewLayer().isHidden());
    QXLayer& maskRotating = masked.view->rotatingLayer();
    // The preview arrives after the mask here, so it has to be inserted beneath the mask layer;
    // simply adding it at the end would cover the mask.
    masked.view->setPreviewImage(quadrants(sharp));
    const auto& subs = maskRotating.sublayers();
    const auto at = [&](QXLayer* layer) { return std::find(subs.begin(), subs.end(), layer) - subs.begin(); };
    EXPECT_LT(at(&masked.view->previewLayer().layer()), at(&masked.view->maskPreviewLayer()));

    masked.view->setMaskPreview(nullptr, {});
    EXPECT_TRUE(masked.view->maskPreviewLayer().isHidden());
    EXPECT_FALSE(masked.view->lowResMaskPreviewLayer().isHidden());
    masked.view->setShowMask(false);
    EXPECT_TRUE(masked.view->lowResMaskPreviewLayer().isHidden());
}

TEST(ImageViewLayers, QuickCompareIsPreparedOffTheMainThreadAndReplacesThePreview)
{
    View v;
    v.configure();
    v.view->setPreviewImage(quadrants(sharp));
    v.view->setQuickCompareImage(quadrants(lowRes));
    v.view->setCompareVisible(true);
    EXPECT_TRUE(v.view->previewLayerHidden());
    // The compare layer is attached some time after the call, so a non-null superlayer is the sign
    // that it is ready. The checks after it depend on this wait, and ASSERT ends the test if it
    // times out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return v.view->quickCompareLayer().superlayer() != nullptr; }));
    EXPECT_TRUE(v.view->croppedImageLayer().isHidden());
    v.view->setCompareVisible(false);
    // Hiding needs no wait: the layer is detached within the call, and the preview set earlier
    // comes back without being set again.
    EXPECT_FALSE(v.view->quickCompareLayer().superlayer());
    EXPECT_FALSE(v.view->previewLayerHidden());
}

TEST(ImageViewLayers, TheSecondViewFollowsTheFirst)
{
    QWidget window;
    window.resize(800, 300);
    auto* first = new QXImageView(false, &window);
    auto* second = new QXImageView(false, &window);
    first->setGeometry(0, 0, 400, 300);
    second->setGeometry(400, 0, 400, 300);
    window.show();
    first->setSyncView(second);
    EXPECT_EQ(second->syncView(), first);
    const auto image = quadrants(lowRes);
    for (QXImageView* view : { first, second })
        view->configureForImage(image, { 200, 100 }, image, std::nullopt, true, false);

    first->zoomIn();
    first->zoomIn();
    // The view that was acted on is the sender and its partner is not, which keeps a change from
    // being passed back and forth.
    EXPECT_TRUE(first->isSendingSyncEvents());
    EXPECT_FALSE(second->isSendingSyncEvents());
    EXPECT_EQ(second->croppedImageLayer().oTransform(), first->croppedImageLayer().oTransform());
    EXPECT_EQ(second->imageScale(), first->imageScale());
    EXPECT_FALSE(second->isFit());

    QWheelEvent pan(QPointF(200, 150), QPointF(200, 150), QPoint(30, 20), QPoint(), Qt::NoButton, Qt::NoModifier,
                    Qt::ScrollUpdate, false);
    QApplication::sendEvent(first->viewport(), &pan);
    EXPECT_EQ(second->croppedImageLayer().position(), first->croppedImageLayer().position());
    EXPECT_EQ(second->croppedImageLayer().frame(), first->croppedImageLayer().frame());

    first->setOrientation(6);
    EXPECT_EQ(second->orientation(), 6u);
    EXPECT_TRUE(first->isSendingSyncEvents());
    first->fitToScreenAnimated(false);
    EXPECT_TRUE(second->isFit());
    EXPECT_EQ(second->croppedImageLayer().frame(), first->croppedImageLayer().frame());
}

TEST(ImageViewLayers, BackingScaleTwoAtActualSizePlacesThePreviewWithoutTransform)
{
    View v;
    v.configure();
    v.view->applyBackingScaleFactor(2);
    const auto settled = [&] {
        return testsupport::waitUntil([&] { return !v.view->croppedImageLayer().isAnimating(); });
    };
    v.view->actualSizeShouldBeInCenter(true);
    ASSERT_NEAR(v.view->imageScale(), 1, 1e-12);
    // A preview arriving during the zoom animation is shown when it ends.
    v.view->setPreviewImage(quadrants(sharp));
    EXPECT_TRUE(v.view->previewLayerHidden());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(v.view->previewLayerHidden());
    QXLayer& preview = v.view->previewLayer().layer();
    EXPECT_EQ(preview.transform(), QTransform());
    // One image pixel fills one device pixel, so the 200-pixel preview is drawn 100 points wide by
    // its contents scale of 2 alone, with no resampling by a transform.
    EXPECT_EQ(preview.contentsScale(), 2);
    EXPECT_EQ(preview.frame(), v.view->croppedImageLayer().overlayerFrame());

    // At 1.5 (fractional) the same rule holds where the pixels match; at 2× zoom it is scaled.
    v.view->applyBackingScaleFactor(1.5);
    v.view->zoomToPercentage(200);
    ASSERT_TRUE(settled());
    v.view->setPreviewImage(quadrants(sharp));
    EXPECT_FALSE(v.view->previewLayerHidden());
    // At 200% an image pixel spans two device pixels, so the contents scale can no longer do the
    // job: it goes back to 1 and a transform does the enlarging.
    EXPECT_NE(v.view->previewLayer().layer().transform(), QTransform());
    EXPECT_EQ(v.view->previewLayer().layer().contentsScale(), 1);
}

TEST(ImageViewLayers, LeavingAndResizingKeepTheFittedImageCentred)
{
    View v;
    v.configure();
    v.view->resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(v.view->isFit());
    const QRectF frame = v.view->croppedImageLayer().frame();
    EXPECT_NEAR(frame.center().x(), 300, 1e-9);
    EXPECT_NEAR(frame.center().y(), 250, 1e-9);
    EXPECT_NEAR(frame.width(), 520, 1e-9); // fit: (600 − 80) / 200 points per pixel

    // Taken out of its window, the view lets go of its pictures.
    v.view->setPreviewImage(quadrants(sharp));
    // The window owns the view as its child until setParent(nullptr) on the next line; from then
    // on this pointer is the one owner. Without both steps the view would be leaked or deleted
    // twice.
    std::unique_ptr<QXImageView> taken(v.view);
    taken->setParent(nullptr);
    EXPECT_FALSE(taken->previewImage());
    EXPECT_FALSE(taken->croppedPreview());
    EXPECT_TRUE(taken->croppedImageLayer().contents().isNull());
}

TEST(ImageViewLayers, ASettingChoosesTheFloatPreviewLayer)
{
    auto& defaults = QXUserDefaults::standard();
    // The settings are shared by the process, so the value is kept here and put back below; EXPECT
    // does not stop the test, so a failed check cannot skip that. An unset key counts as true.
    const QVariant saved = defaults.value(QXImageView::UseFloatPreviewLayerKey);
    EXPECT_EQ(QXImageView::shouldUseFloatPreviewLayer(), !saved.isValid() || saved.toBool());
    defaults.setValue(QXImageView::UseFloatPreviewLayerKey, false);
    EXPECT_FALSE(QXImageView::shouldUseFloatPreviewLayer());
    defaults.setValue(QXImageView::UseFloatPreviewLayerKey, true);
    EXPECT_TRUE(QXImageView::shouldUseFloatPreviewLayer());
    defaults.setValue(QXImageView::UseFloatPreviewLayerKey, saved);

    // The float layer shows a working-space preview at each orientation like the bitmap one.
    QWidget window;
    auto* view = new QXImageView(true, &window);
    view->setGeometry(0, 0, 400, 300);
    window.resize(400, 300);
    window.show();
    const auto image = quadrants(lowRes);
    view->configureForImage(image, { 200, 100 }, image, std::nullopt, true, false);
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 200, 100 }, ravx::ColorProfileWorking);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            data->at(x, y) = x < 100 ? ravx::PixelRGB<float> { 1, 1, 1 } : ravx::PixelRGB<float> { 0, 0, 0 };
    view->setPreviewImage(QXIPImage::imageWithImageData(data));
    ASSERT_FALSE(view->previewLayerHidden());
    const QImage shot = view->viewport()->grab().toImage();
    // The image spans x from 40 to 360, so 120 and 280 are the middles of its two halves, and 150
    // is the middle row.
    EXPECT_EQ(shot.pixelColor(120, 150), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(280, 150), QColor(0, 0, 0));
}

TEST(ImageViewLayers, EveryPixelIsPaintedAroundAndUnderAnOpaquePicture)
{
    // A grey picture on a dark background drawn into a magenta image: any pixel the view left
    // unpainted, or blended over the magenta, has red and green apart.
    const auto unpainted = [](const QImage& shot) {
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor p = shot.pixelColor(x, y);
                // The slack of 1 is for rounding. Magenta blended at 10% over grey 40 gives about
                // 61 red against 36 green, so even a faint trace is counted.
                count += std::abs(p.red() - p.green()) > 1 || std::abs(p.blue() - p.green()) > 1;
            }
        return count;
    };
    QImage grey(200, 100, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QImage translucent(200, 100, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(64, 64, 64, 128));
    const struct {
        const char* name;
        double zoom;
        double turnDegrees;
        QImage picture;
    } cases[] = {
        { "fitted", 1, 0, grey },
        { "larger than the view", 4, 0, grey },
        { "turned", 1, 7, grey },
        { "turned the other way, zoomed", 2.5, -31, grey },
        { "translucent", 1, 0, translucent },
    };
    for (const auto& c : cases) {
        View v;
        v.view->setBackgroundBrush(QColor(40, 40, 40));
        const auto image = canvastest::solid(200, 100, QColor(128, 128, 128));
        v.view->configureForImage(image, { 200, 100 }, image, std::nullopt, true, false);
        v.view->scale(c.zoom, false, true);
        QXLayer& shown = v.view->croppedImageLayer();
        shown.setContents(c.picture);
        shown.setTransform(QTransform(shown.transform()).rotate(c.turnDegrees));
        QImage shot(v.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor(255, 0, 255));
        // DrawChildren without DrawWindowBackground keeps Qt from filling the background first, so
        // a pixel the view does not paint keeps its magenta.
        v.view->viewport()->render(&shot, {}, {}, QWidget::DrawChildren);
        EXPECT_EQ(unpainted(shot), 0) << c.name;
        const QPoint centre(shot.width() / 2, shot.height() / 2);
        // Half of 64 over half of the background's 40.
        EXPECT_NEAR(shot.pixelColor(centre).green(), c.picture.hasAlphaChannel() ? 52 : 128, 1)
            << c.name << ": the picture shows";
    }
}
