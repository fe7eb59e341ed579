// Crop display: the overlay's state read back as a crop description and a description put
// into the overlay, and the transform display's layers.
#include "CanvasTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "QXCore/Helpers/RTRect.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Counts the calls so that a test can tell a deferred notification from an immediate one, and one
// from several.
struct CropRecorder : QXImageViewDelegate {
    int modified = 0;
    bool imageViewDidModifyCropDescription(QXImageView&, const QXTCropDescription&) override
    {
        ++modified;
        return true;
    }
};

// A shown 880 × 680 view set up for an original of the given size. The view is a child of the
// window, which deletes it, so the raw pointer needs no cleanup.
struct Canvas {
    QWidget window;
    QXImageView* view;
    CropRecorder delegate;
    explicit Canvas(QSizeF size)
    {
        view = new QXImageView(false, &window);
        view->setDelegate(&delegate);
        view->setGeometry(0, 0, 880, 680);
        window.resize(880, 680);
        window.show();
        // The picture has a tenth of the original's sides, 400 × 300 for 4000 × 3000. The full
        // size is passed beside it, so crops are still counted in original pixels.
        auto image = canvastest::solid(int(size.width() / 10), int(size.height() / 10), Qt::gray);
        view->configureForImage(image, size, nullptr, std::nullopt, true, false);
        view->configureForOriginalImageWithSize(size);
    }
};

// The rectangle is in pixels of the image, unlike the overlay's relative rectangle, which runs
// from 0 to 1.
QXTCropDescription crop(QRectF rect, QSizeF image, QSizeF ratio = QXAspectRatioFreeform)
{
    QXTCropDescription d;
    d.setCropRect(rect);
    d.setImageSize(image);
    d.setAspectRatio(ratio);
    return d;
}

} // namespace

TEST(CropDisplay, OverlayReadsBackAsPixelsRoundedInward)
{
    Canvas c({ 4000, 3000 });
    c.view->setCropDescription(crop({ 0, 0, 4000, 3000 }, { 4000, 3000 }));
    const struct {
        QRectF relative;
        QRectF pixels;
    } cases[] = {
        { { 0, 0, 1, 1 }, { 0, 0, 4000, 3000 } },
        // 0.10001·4000 = 400.04 → 401 up; 0.5·4000 − a bit = 1999.6 → 1999 down.
        { { 0.10001, 0.2, 0.4999, 0.5 }, { 401, 600, 1999, 1500 } },
    };
    for (const auto& k : cases) {
        // Writing to the overlay directly bypasses setCropDescription, so the description read
        // next has to be worked out from the overlay.
        c.view->cropLayer().setRelativeRect(k.relative);
        const auto d = c.view->cropDescription();
        ASSERT_TRUE(d);
        // Origin and size are rounded separately. The exact right edge is 400.04 + 1999.6 =
        // 2399.64, yet 401 + 1999 gives 2400; rounding the edges themselves would give a width of
        // 1998.
        EXPECT_EQ(d->cropRect(), k.pixels);
        EXPECT_EQ(d->imageSize(), QSizeF(4000, 3000));
    }
}

TEST(CropDisplay, OriginalAndTransposedRatiosFollowTheCropShape)
{
    Canvas c({ 4000, 3000 });
    c.view->setCropDescription(crop({ 0, 0, 4000, 3000 }, { 4000, 3000 }));
    // Each ratio is tried with both shapes, so one check per round expects the opposite of what
    // was set.
    for (const QSizeF given : { QXAspectRatioOriginal, QXAspectRatioTransposed }) {
        c.view->cropLayer().setAspectRatio(given);
        c.view->cropLayer().setRelativeRect({ 0, 0, 0.25, 1 }); // portrait 1000 × 3000
        EXPECT_EQ(c.view->cropDescription()->aspectRatio(), QXAspectRatioTransposed);
        c.view->cropLayer().setRelativeRect({ 0, 0, 1, 0.5 }); // landscape 4000 × 1500
        EXPECT_EQ(c.view->cropDescription()->aspectRatio(), QXAspectRatioOriginal);
    }
    // A ratio with fixed numbers comes back as set, whatever was chosen by shape before.
    c.view->cropLayer().setAspectRatio(QXAspectRatio16x9);
    EXPECT_EQ(c.view->cropDescription()->aspectRatio(), QXAspectRatio16x9);
}

// Each description is compared with the crop the previous step left, so the order matters: 800 ×
// 1200 changes just the width because the step before ended at 1200 × 1200. Against the first 1000
// square both sides would differ.
TEST(CropDisplay, SettingADescriptionHoldsTheSideThatDidNotChange)
{
    // Under a fixed 1:1 ratio the kept dimension decides the square.
    Canvas c({ 4000, 3000 });
    c.view->setCropDescription(crop({ 1000, 1000, 1000, 1000 }, { 4000, 3000 }, QXAspectRatio1x1));
    EXPECT_EQ(c.view->cropDescription()->cropRect(), QRectF(1000, 1000, 1000, 1000));
    // Only the height changed (zone 9): the height is kept.
    c.view->setCropDescription(crop({ 1000, 1000, 1000, 1200 }, { 4000, 3000 }, QXAspectRatio1x1));
    // Just the size is checked, leaving open which point the square grows from.
    EXPECT_EQ(c.view->cropDescription()->cropRect().size(), QSizeF(1200, 1200));
    // Only the width changed (zone 8): the width is kept.
    c.view->setCropDescription(crop({ 1000, 1000, 800, 1200 }, { 4000, 3000 }, QXAspectRatio1x1));
    EXPECT_EQ(c.view->cropDescription()->cropRect().size(), QSizeF(800, 800));
    // Moved only (zone 10).
    c.view->setCropDescription(crop({ 1500, 1000, 800, 800 }, { 4000, 3000 }, QXAspectRatio1x1));
    EXPECT_EQ(c.view->cropDescription()->cropRect(), QRectF(1500, 1000, 800, 800));
}

TEST(CropDisplay, DescriptionsAreGrownToTheMinimumAndKeptInTheImage)
{
    Canvas c({ 400, 300 });
    // The request itself fits, but 50 pixels from x = 380 would reach 430, so the crop must also
    // move left, to 350 or less.
    c.view->setCropDescription(crop({ 380, 10, 10, 10 }, { 400, 300 }));
    const QRectF r = c.view->cropDescription()->cropRect();
    EXPECT_GE(r.width(), 50);
    EXPECT_GE(r.height(), 50);
    EXPECT_LE(r.right(), 400);
    EXPECT_GE(r.left(), 0);
}

TEST(CropDisplay, DelegateHearsOfASetDescriptionAfterTheEvent)
{
    Canvas c({ 400, 300 });
    c.view->setCropDescription(crop({ 0, 0, 200, 200 }, { 400, 300 }));
    // The call is queued, not made inside setCropDescription, so nothing is counted until events
    // are processed.
    EXPECT_EQ(c.delegate.modified, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.delegate.modified, 1);
}

TEST(CropDisplay, NoPlacementBeforeTheOriginalBoundsAreKnown)
{
    QWidget window;
    // Declared after the window so that it is destroyed first and leaves its parent; the other way
    // round, the window would delete an object on the stack.
    QXImageView view(false, &window);
    const QXTCropDescription d = crop({ 10, 10, 100, 100 }, { 400, 300 });
    view.setCropDescription(d);
    // Neither configure call was made, so the overlay keeps its full frame instead of taking the
    // crop.
    EXPECT_EQ(view.cropLayer().relativeRect(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(view.cropDescription(), d); // kept as given until the overlay can take it
}

TEST(TransformDisplay, LayersLiveUntilTheImageAfterTheTransform)
{
    Canvas c({ 400, 300 });
    auto picture = canvastest::solid(40, 30, Qt::white);
    c.view->beginTransformModeForLayer(std::make_shared<canvastest::FakeImageLayer>(), picture,
                                       canvastest::solid(40, 30, Qt::darkGray), nullptr);
    QXRestrictedBoundsLayer* background = c.view->transformedImageBackgroundLayer();
    // Stops the test here on null, as the pointer is dereferenced below.
    ASSERT_TRUE(background);
    EXPECT_EQ(background->superlayer(), &c.view->croppedImageLayer());
    EXPECT_EQ(background->oBounds(), c.view->croppedImageLayer().oBounds());
    ASSERT_EQ(background->sublayers().size(), 1u);
    EXPECT_EQ(background->sublayers()[0], c.view->transformedImageMaskLayer());
    EXPECT_EQ(c.view->transformedImageMaskLayer()->oBounds(), background->oBounds());
    EXPECT_TRUE(c.view->previewLayerHidden());

    // A preview arriving meanwhile does not cover the transformed picture.
    c.view->setProcessedCroppedLowRes(picture, false);
    EXPECT_TRUE(c.view->transformedImageBackgroundLayer());
    // The same picture as before, so the flag alone makes the difference: true ends the transform
    // display, false leaves its layers in place.
    c.view->setProcessedCroppedLowRes(picture, true);
    EXPECT_FALSE(c.view->transformedImageBackgroundLayer());
}
