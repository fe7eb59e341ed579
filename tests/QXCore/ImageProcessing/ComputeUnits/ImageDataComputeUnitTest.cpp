/*
 * Checks how the compute units turn a source picture into a working image, a preview and a
 * thumbnail for given transform settings. The usual path is to build a unit on a picture, hand it
 * settings, then ask for a rendition, which is made on request and kept until new settings or
 * changed pixels make it stale. Alongside the pixels a unit collects update rectangles, and
 * reading one clears it, so several tests read once just to empty it before the step they measure.
 * The later tests cover mask units, which start from a size instead of a picture, and the process
 * mask that appears when a transform leaves canvas bare.
 */
#include "QXCore/ImageProcessing/ComputeUnits/ImageDataComputeUnit.h"
#include "QXCore/ImageProcessing/ComputeUnits/ImageComputeUnit.h"
#include "QXCore/ImageProcessing/ComputeUnits/MaskComputeUnit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ravx;

namespace {

// With only a canvas given, roi and output stay empty, which is enough for the size and
// transformed image tests. Tests that need a crop, a transform or another mode set those fields on
// the returned value.
ImageTransformSettings settingsFor(_Size<int> canvas, _Rect<float> roi = {}, _Size<int> output = {})
{
    ImageTransformSettings s;
    s.canvasSize = canvas;
    s.roi = roi;
    s.outputSize = output;
    return s;
}

// A smooth RGB picture whose every pixel differs, so misplaced pixels show.
std::shared_ptr<RGBImageData> picture(int w, int h)
{
    auto data = std::make_shared<RGBImageData>(_Size<int> { w, h });
    // Red depends only on x and green only on y, so each red and green pair belongs to one
    // position, while blue is constant. Both stay below 1, since the last column gives (w - 1) /
    // w.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data->at(x, y) = { float(x) / float(w), float(y) / float(h), 0.5f };
    return data;
}

// Returns the largest difference in a single channel, not an average, so one wrong pixel is enough
// to show. The loop runs over the pixels of a, so b must be at least as large.
float maxDifference(const RGBImageData& a, const RGBImageData& b)
{
    float d = 0.0f;
    for (size_t i = 0; i < a.pixelCount() * 3; ++i)
        d = std::max(d, std::fabs(a.floats()[i] - b.floats()[i]));
    return d;
}

} // namespace

TEST(ImageDataComputeUnitSizes, ThumbnailAndPreviewFollowTheCanvasOrItsCrop)
{
    struct Case {
        _Size<int> canvas;
        _Rect<int> crop;
        _Size<int> thumbnail, preview;
    };
    // The thumbnail follows the width: a quarter of it, rounded down and capped at 120, with the
    // height scaled to match. The preview instead brings the longer side to 500. The 600 by 800
    // crop shows the difference: width 120 gives height 160, while the preview is 375 by 500.
    const Case cases[] = {
        { { 4000, 3000 }, {}, { 120, 90 }, { 500, 375 } },
        { { 100, 50 }, {}, { 25, 13 }, { 500, 250 } }, // 12.5 rounds up; small canvases scale up
        { { 3, 3 }, {}, { 0, 0 }, { 500, 500 } }, // a quarter of 3 is 0: no thumbnail
        { { 479, 100 }, {}, { 119, 25 }, { 500, 104 } }, // a quarter, below the cap
        { { 484, 100 }, {}, { 120, 25 }, { 500, 103 } }, // capped at 120, never 121
        { { 4000, 3000 }, { 100, 100, 800, 600 }, { 120, 90 }, { 500, 375 } },
        { { 4000, 3000 }, { 0, 0, 600, 800 }, { 120, 160 }, { 375, 500 } },
        { { 0, 0 }, {}, { 0, 0 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        auto s = settingsFor(c.canvas);
        s.crop.rect = c.crop;
        RGBImageDataComputeUnit unit(picture(8, 8));
        unit.setTransform(s);
        EXPECT_EQ(unit.getThumbnailSize(), c.thumbnail) << c.canvas.width << "×" << c.canvas.height;
        EXPECT_EQ(unit.getPreviewSize(), c.preview) << c.canvas.width << "×" << c.canvas.height;
        // A non-empty crop takes the place of the canvas. The expected regions start at 0, 0 even
        // for the crop placed at 100, 100, so they are relative to the crop's own corner.
        const _Size<int> extent = c.crop.isEmpty() ? c.canvas : c.crop.size();
        const _Rect<float> whole { 0, 0, float(extent.width), float(extent.height) };
        EXPECT_EQ(unit.getThumbnailRoi(), whole);
        EXPECT_EQ(unit.getPreviewRoi(), whole);
    }
}

TEST(ImageDataComputeUnitSizes, ImageRectForRectGrowsByAPixelAndClipsToTheOutput)
{
    struct Case {
        _Rect<int> rect;
        _Rect<float> roi;
        _Size<int> size;
        _Rect<int> expected;
    };
    // In the first case 1000 units map to 500 pixels, so 10 to 30 becomes 5 to 15. The result
    // starts one pixel earlier, at 4, and still ends at 15, hence a size of 11. In the last case
    // the region's origin is subtracted first: 150 - 100 is 50, halved to 25, and the result
    // starts at 24.
    const Case cases[] = {
        { { 10, 10, 20, 20 }, { 0, 0, 1000, 1000 }, { 500, 500 }, { 4, 4, 11, 11 } },
        { { 2000, 2000, 10, 10 }, { 0, 0, 1000, 1000 }, { 500, 500 }, RectZero }, // outside the region
        { { 990, 500, 50, 10 }, { 0, 0, 1000, 1000 }, { 500, 500 },
            { 494, 249, 6, 6 } }, // at the right border
        { { 0, 0, 10, 10 }, { 100, 100, 200, 200 }, { 200, 200 }, RectZero },
        { { 150, 150, 10, 10 }, { 100, 100, 200, 200 }, { 100, 100 }, { 24, 24, 6, 6 } },
    };
    RGBImageDataComputeUnit unit(picture(8, 8));
    for (const Case& c : cases)
        EXPECT_EQ(unit.imageRectForRect(c.rect, c.roi, c.size), c.expected) << c.rect.x << "," << c.rect.y;
}

TEST(ImageDataComputeUnitUpdates, MarksGrowToTheBoundingBoxAndAreHandedOutOnce)
{
    RGBImageDataComputeUnit unit(picture(8, 8));
    unit.markWorkingImageUpdatedInRect({ 0, 0, 10, 10 });
    unit.markWorkingImageUpdatedInRect({ 20, 5, 10, 10 });
    // The marks span 0 to 10 and 20 to 30 across, 0 to 10 and 5 to 15 down. Their union is 30 by
    // 15 and includes the gap between them, which nobody marked.
    EXPECT_EQ(unit.getWorkingImageUpdateRect(), (_Rect<int> { 0, 0, 30, 15 }));
    EXPECT_EQ(unit.getWorkingImageUpdateRect(), RectZero);
    unit.markPreviewUpdatedInRect({ 3, 4, 5, 6 });
    EXPECT_EQ(unit.getPreviewUpdateRect(), (_Rect<int> { 3, 4, 5, 6 }));
    EXPECT_EQ(unit.getPreviewUpdateRect(), RectZero);
}

TEST(ImageDataComputeUnitUpdates, NewRenditionsAreWhollyPending)
{
    RGBImageDataComputeUnit unit(picture(64, 48));
    unit.setTransform(settingsFor({ 64, 48 }, { 0, 0, 64, 48 }, { 32, 24 }));
    // Asking for the image renders it, and the pending rectangle read afterwards covers all of it.
    // A caller that copies only pending parts thus gets the full first rendition.
    ASSERT_TRUE(unit.workingImage());
    EXPECT_EQ(unit.workingImage()->size(), (_Size<int> { 32, 24 }));
    EXPECT_EQ(unit.getWorkingImageUpdateRect(), (_Rect<int> { 0, 0, 32, 24 }));
    ASSERT_TRUE(unit.preview());
    EXPECT_EQ(unit.preview()->size(), (_Size<int> { 500, 375 }));
    EXPECT_EQ(unit.getPreviewUpdateRect(), (_Rect<int> { 0, 0, 500, 375 }));
}

TEST(ImageDataComputeUnitUpdates, SettingsDropOnlyWhatTheyMakeStale)
{
    RGBImageDataComputeUnit unit(picture(64, 48));
    unit.setTransform(settingsFor({ 64, 48 }, { 0, 0, 64, 48 }, { 32, 24 }));
    // Holding on to these results lets the checks below tell a kept rendition from a remade one by
    // comparing pointers.
    const auto working = unit.workingImage();
    const auto preview = unit.preview();
    const auto thumbnail = unit.thumbnail();
    ASSERT_TRUE(working && preview && thumbnail);

    // A new region: the working image is remade, preview and thumbnail stay.
    unit.setTransform(settingsFor({ 64, 48 }, { 16, 12, 32, 24 }, { 32, 24 }));
    // The has... calls only report what is there, while workingImage() makes a missing image. They
    // must therefore come before it, or the drop would go unseen.
    EXPECT_FALSE(unit.hasWorkingImage());
    EXPECT_TRUE(unit.hasThumbnail());
    EXPECT_EQ(unit.preview(), preview);
    EXPECT_NE(unit.workingImage(), working);

    // A new output size only: the kept working image is resized, not re-rendered.
    const auto before = unit.workingImage();
    // Empties the rectangle left by the render above. Without this the zero check after the resize
    // would see the old mark and fail.
    unit.getWorkingImageUpdateRect();
    unit.setTransform(settingsFor({ 64, 48 }, { 16, 12, 32, 24 }, { 16, 12 }));
    ASSERT_TRUE(unit.hasWorkingImage());
    EXPECT_EQ(unit.workingImage()->size(), (_Size<int> { 16, 12 }));
    EXPECT_EQ(unit.getWorkingImageUpdateRect(), RectZero);

    // A new transform: everything goes.
    auto turned = settingsFor({ 64, 48 }, { 16, 12, 32, 24 }, { 16, 12 });
    // Canvas, region and output size equal the previous settings, so the mode alone accounts for
    // the three renditions being dropped.
    turned.transformMode = 1;
    unit.setTransform(turned);
    EXPECT_FALSE(unit.hasWorkingImage());
    EXPECT_FALSE(unit.hasThumbnail());
    EXPECT_FALSE(unit.hasPreview());
}

TEST(ImageDataComputeUnitUpdates, PiecewiseUpdateMatchesAFreshRendition)
{
    auto source = picture(64, 48);
    auto s = settingsFor({ 64, 48 }, { 8, 8, 48, 32 }, { 24, 16 });
    s.transformMode = 1; // the general road, as a turned or moved layer takes
    RGBImageDataComputeUnit unit(source);
    unit.setTransform(s);
    ASSERT_TRUE(unit.workingImage());
    ASSERT_TRUE(unit.thumbnail());
    // The first render marked the whole image as pending. Clearing that here leaves the later
    // reading with only what the piecewise update marks.
    unit.getWorkingImageUpdateRect();

    const _Rect<int> changed { 20, 20, 6, 4 };
    // The pixels change first and the unit is told afterwards, because the update renders from the
    // picture it is handed.
    source->fill({ 1.0f, 0.0f, 1.0f }, changed);
    unit.updateWorkingImage(source, changed);
    const _Rect<int> pending = unit.getWorkingImageUpdateRect();
    EXPECT_EQ(pending, unit.workingRectForRect(changed));
    EXPECT_FALSE(pending.isEmpty());
    EXPECT_FALSE(unit.hasThumbnail());

    RGBImageDataComputeUnit fresh(source);
    fresh.setTransform(s);
    // The comparison covers the whole image, not just the pending part. An update rectangle too
    // small for the resampling would leave old colours around its edge and show up here.
    EXPECT_LT(maxDifference(*unit.workingImage(), *fresh.workingImage()), 1e-6f);
}

TEST(ImageDataComputeUnitUpdates, UpdatesOutsideTheRegionOrOfAnotherSize)
{
    auto source = picture(64, 48);
    RGBImageDataComputeUnit unit(source);
    // The region is the top left 32 by 24 of the source, so the rectangle at 50, 40 used below
    // lies wholly outside it.
    unit.setTransform(settingsFor({ 64, 48 }, { 0, 0, 32, 24 }, { 32, 24 }));
    ASSERT_TRUE(unit.workingImage() && unit.preview() && unit.thumbnail());
    unit.getWorkingImageUpdateRect();
    unit.getPreviewUpdateRect();

    // Maps to nothing in the working image: nothing pending, but the thumbnail is stale.
    unit.updateWorkingImage(source, { 50, 40, 4, 4 });
    EXPECT_EQ(unit.getWorkingImageUpdateRect(), RectZero);
    EXPECT_FALSE(unit.hasThumbnail());

    // A rectangle reaching outside the source, or an image of another size: ignored.
    ASSERT_TRUE(unit.thumbnail());
    // 60 + 10 is 70, past the source width of 64. The rectangle is refused as a whole, not clipped
    // to the part that fits.
    unit.updateWorkingImage(source, { 60, 40, 10, 4 });
    unit.updateWorkingImage(picture(10, 10), { 0, 0, 2, 2 });
    EXPECT_TRUE(unit.hasThumbnail());
    unit.updatePreview(source, { 60, 40, 10, 4 });
    EXPECT_EQ(unit.getPreviewUpdateRect(), RectZero);

    // Without a source the unit adopts a copy of the image and renders nothing.
    RGBImageDataComputeUnit empty(nullptr);
    empty.updateWorkingImage(source, { 0, 0, 2, 2 });
    ASSERT_TRUE(empty.image());
    // A different pointer with equal pixels proves the copy, so later edits to source do not reach
    // this unit.
    EXPECT_NE(empty.image(), source);
    EXPECT_EQ(*empty.image(), *source);
    EXPECT_EQ(empty.getWorkingImageUpdateRect(), RectZero);
}

TEST(ImageDataComputeUnitTransformedImage, FillsTheCanvasAndCutsTheCentre)
{
    auto source = picture(1000, 500);
    RGBImageDataComputeUnit unit(source);
    unit.setTransform(settingsFor({ 500, 500 }));
    unit.createTransformedImage();
    const auto transformed = unit.transformedImage();
    ASSERT_TRUE(transformed);
    EXPECT_EQ(transformed->size(), (_Size<int> { 500, 500 }));
    // Filling a 500 by 500 canvas from 1000 by 500 needs the larger of the scales 0.5 and 1, so
    // nothing is resampled. The 500 surplus columns are split evenly, which puts the cut at x =
    // 250, and the pixels can be compared exactly.
    EXPECT_EQ(*transformed, *source->copy({ 250, 0, 500, 500 }));

    // Same size: the source itself, shared.
    RGBImageDataComputeUnit same(source);
    same.setTransform(settingsFor({ 1000, 500 }));
    EXPECT_EQ(same.transformedImage(), source);

    // Nothing to make: a message and no image.
    RGBImageDataComputeUnit zero(source);
    zero.setTransform(settingsFor({ 0, 500 }));
    // Capturing has to start before the call, since the message is written while the image is
    // being made.
    testing::internal::CaptureStderr();
    zero.createTransformedImage();
    EXPECT_FALSE(zero.transformedImage());
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("Can't create transformed image"), std::string::npos);
}

TEST(ImageDataComputeUnitMasks, MaskUnitsStartFilledAndShareTheirSource)
{
    // A mask unit built from a size makes its own source. Checking the last pixel, 39, 19, shows
    // the fill of 1 reaches the far corner.
    MaskComputeUnit unit(_Size<int> { 40, 20 });
    ASSERT_TRUE(unit.image());
    EXPECT_EQ(unit.image()->size(), (_Size<int> { 40, 20 }));
    EXPECT_EQ(unit.image()->at(39, 19), 1.0f);
    unit.setTransform(settingsFor({ 40, 20 }, { 0, 0, 40, 20 }, { 80, 40 }));
    const auto working = unit.workingImage();
    ASSERT_TRUE(working);
    EXPECT_EQ(working->size(), (_Size<int> { 80, 40 })); // resampled up through the general road
    // Resampling a constant mask must give the same constant, so only rounding error is allowed
    // for.
    EXPECT_NEAR(working->at(40, 20), 1.0f, 1e-5f);

    MaskComputeUnit copy(unit);
    // The copy takes over the source pointer and the settings but not the rendered working image,
    // which it has to make for itself.
    EXPECT_EQ(copy.image(), unit.image());
    EXPECT_EQ(copy.imageTransformSettings().outputSize, (_Size<int> { 80, 40 }));
    EXPECT_FALSE(copy.hasWorkingImage());
}

TEST(ImageComputeUnitProcessMask, OnlyWhileTheCanvasReachesOutsideTheImage)
{
    auto image = Image::create(picture(100, 100));
    ImageComputeUnit unit(image);
    auto s = settingsFor({ 100, 100 }, { 0, 0, 100, 100 }, { 50, 50 });
    // A turn of 0.5 radians is about 29 degrees. A square turned like that cannot cover another of
    // its own size, so some of the canvas stays bare and a process mask is needed.
    s.transform.m11 = std::cos(0.5f);
    s.transform.m21 = -std::sin(0.5f);
    s.transform.m12 = std::sin(0.5f);
    s.transform.m22 = std::cos(0.5f);
    EXPECT_FALSE(unit.needProcessMaskForTransformSettings(s)); // mode 0 ignores the transform
    unit.setTransform(s);
    EXPECT_FALSE(unit.getWorkingProcessMask());

    s.transformMode = 1;
    EXPECT_TRUE(unit.needProcessMaskForTransformSettings(s));
    unit.setTransform(s);
    const auto processMask = unit.getWorkingProcessMask();
    ASSERT_TRUE(processMask);
    EXPECT_EQ(processMask->size(), (_Size<int> { 50, 50 }));
    EXPECT_NEAR(processMask->at(25, 25), 1.0f, 1e-5f); // the centre is covered
    EXPECT_EQ(processMask->at(49, 0), 0.0f); // the turned-away corner is not
    EXPECT_TRUE(unit.getProcessMaskPreview());

    // The mode stays 1 and only the transform goes back to identity. The mask must go too, so the
    // need for it depends on coverage and not on the mode alone.
    s.transform = AffineTransform::makeIdentity();
    unit.setTransform(s);
    EXPECT_FALSE(unit.getWorkingProcessMask());
    EXPECT_EQ(unit.getLoadState(), ImageLoadStateFull);
    EXPECT_EQ(unit.distortionCorrectionType(), 0);
}
