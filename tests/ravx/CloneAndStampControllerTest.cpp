/*
 * Exercises the clone-and-stamp brush through its controller: strokes, opacity and feather, the
 * process mask, erasing, cancelling, the hover preview and incremental redraws. Positions are
 * relative to the canvas, and the distance from stamp point to clone point decides which source
 * pixel each painted pixel receives. Paint changes the full result and also gathers update
 * rectangles, which a caller reads and hands back to fetch only what changed. Reading a rectangle
 * empties it, so tests read it once beforehand to discard what the first render left.
 */
#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "ravx/clone/CloneAndStampController.h"

#include <cmath>

using namespace ravx;

namespace {

// The sides differ so that swapped axes show up; brush radii are fractions of the shorter one,
// 160.
constexpr int W = 200, H = 160;

// The relative point whose dab is centred on pixel (x, y).
_Point<float> at(int x, int y) { return { (float(x) + 0.5f) / float(W), (float(y) + 0.5f) / float(H) }; }

// Half-open like the rectangle itself: the right and bottom edges lie outside.
bool inside(int x, int y, const _Rect<int>& r) { return x >= r.x && y >= r.y && x < r.right() && y < r.bottom(); }

// Sets a source offset of (-70, -20): pixel (120, 80) is painted from (50, 60). The image is
// declared before the controller because members are initialised in that order and the controller
// is built from it.
struct Fixture {
    std::shared_ptr<RGBImageData> image = ravxtest::patternImage(W, H);
    CloneAndStampController controller { image };
    Fixture()
    {
        controller.setClonePoint({ 50, 60 });
        controller.setStampPoint({ 120, 80 });
    }
};

// Radius 16 px (a tenth of the shorter side).
const BrushSetting kHard { 0.1f, 1.0f, 0.0f };

} // namespace

TEST(CloneAndStampController, StrokeCopiesSourcePixelsWithinTheBrushAndNothingElse)
{
    Fixture f;
    f.controller.beginStroke();
    ASSERT_TRUE(f.controller.paint(at(120, 80), kHard));
    f.controller.endStroke();
    const auto result = f.controller.getFullResult(false);
    ASSERT_EQ(result->size(), f.image->size());
    int copied = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Distances run between pixel centres, and the dab is centred on (120.5, 80.5). The
            // ring between 14.5 and 16.5 px is the brush's edge, where neither source nor original
            // is demanded.
            const double d = std::hypot(x + 0.5 - 120.5, y + 0.5 - 80.5);
            if (d <= 14.5) {
                // The hard core carries the source offset (clone − stamp) exactly.
                EXPECT_EQ(result->at(x, y), f.image->at(x - 70, y - 20)) << x << "," << y;
                ++copied;
            } else if (d >= 16.5) {
                EXPECT_EQ(result->at(x, y), f.image->at(x, y)) << x << "," << y;
            }
        }
    // A disc of radius 14.5 covers about 660 pixels; the count makes sure the comparison above
    // really ran over a dab.
    EXPECT_GT(copied, 600);
    // The unedited image stays as it was.
    EXPECT_EQ(*f.controller.originalImage(), *ravxtest::patternImage(W, H));
}

TEST(CloneAndStampController, OpacityAndFeatherBlendTowardsTheSource)
{
    Fixture f;
    // Painting without beginStroke works as a stroke of its own.
    ASSERT_TRUE(f.controller.paint(at(120, 80), { 0.1f, 0.5f, 0.0f }));
    const auto half = f.controller.getFullResult(false);
    const auto expectHalf = [&](int x, int y) {
        const auto o = f.image->at(x, y), s = f.image->at(x - 70, y - 20), v = half->at(x, y);
        EXPECT_NEAR(v.r, 0.5f * (o.r + s.r), 1e-6f);
        EXPECT_NEAR(v.g, 0.5f * (o.g + s.g), 1e-6f);
        EXPECT_NEAR(v.b, 0.5f * (o.b + s.b), 1e-6f);
    };
    expectHalf(120, 80);
    // About 11 px from the centre, still in the hard core, so the opacity must be the same as in
    // the middle.
    expectHalf(110, 75);

    // A feathered dab: the source in the middle, then less and less of it towards the edge.
    Fixture soft;
    ASSERT_TRUE(soft.controller.paint(at(120, 80), { 0.1f, 1.0f, 1.0f }));
    const auto r = soft.controller.getFullResult(false);
    const auto weight = [&](int x) {
        const float o = soft.image->at(x, 80).r, s = soft.image->at(x - 70, 60).r;
        // Solves result = o + w * (s - o) for w, the share of the source.
        return (r->at(x, 80).r - o) / (s - o); // red rises left to right, so s ≠ o
    };
    // The samples lie 0, 6, 10 and 14 px from the centre of a 16 px brush, so the share has to
    // fall at each step and still be above zero at the last.
    EXPECT_NEAR(weight(120), 1.0f, 0.02f);
    EXPECT_GT(weight(126), weight(130));
    EXPECT_GT(weight(130), weight(134));
    EXPECT_GT(weight(134), 0.0f);
    EXPECT_LT(weight(134), 0.5f);
}

TEST(CloneAndStampController, StrokeCoversEachPixelOnceAndReadsItsSourceAsItBegan)
{
    // Two dabs at one point in one stroke are one dab; in two strokes they add up.
    Fixture one, two;
    const BrushSetting half { 0.1f, 0.5f, 0.0f };
    one.controller.beginStroke();
    one.controller.paint(at(120, 80), half);
    one.controller.paint(at(120, 80), half);
    one.controller.endStroke();
    two.controller.paint(at(120, 80), half);
    two.controller.paint(at(120, 80), half);
    const float o = one.image->at(120, 80).r, s = one.image->at(50, 60).r;
    // Within a stroke the coverage of a pixel does not add up, so half opacity stays 0.5. Two
    // strokes leave 0.5 * 0.5 of the original, a share of 0.75: with o = 0.6 and s = 0.2 the
    // results are 0.4 and 0.3.
    EXPECT_NEAR(one.controller.getFullResult(false)->at(120, 80).r, o + (s - o) * 0.5f, 1e-6f);
    EXPECT_NEAR(two.controller.getFullResult(false)->at(120, 80).r, o + (s - o) * 0.75f, 1e-6f);

    // A stroke running over its own source copies what was there before it, not what it
    // painted a moment earlier.
    Fixture f;
    // The source lies 5 px left of the stamp while the brush radius is 8 px, so every dab overlaps
    // its own source. Reading painted pixels would smear the start of the stroke along the row.
    f.controller.setClonePoint({ 95, 80 });
    f.controller.setStampPoint({ 100, 80 });
    f.controller.beginStroke();
    for (int x = 100; x <= 160; x += 2)
        f.controller.paint(at(x, 80), { 0.05f, 1.0f, 0.0f });
    f.controller.endStroke();
    const auto result = f.controller.getFullResult(false);
    for (int x = 100; x <= 160; ++x)
        EXPECT_EQ(result->at(x, 80), f.image->at(x - 5, 80)) << x;
}

TEST(CloneAndStampController, ProcessMaskKeepsPaintInsideTheImage)
{
    Fixture f;
    auto mask = std::make_shared<MaskImage>(_Size<int> { W, H }, 1.0f);
    // The mask is 1 where painting is allowed; this clears the left part up to, but not including,
    // x = 120.
    mask->fill(0.0f, { 0, 0, 120, H }); // no image left of x = 120
    f.controller.setProcessMask(mask);
    f.controller.setClonePoint({ 150, 80 });
    f.controller.setStampPoint({ 120, 80 });
    ASSERT_TRUE(f.controller.paint(at(120, 80), kHard));
    const auto result = f.controller.getFullResult(false);
    for (int y = 70; y < 90; ++y) {
        // This half of the dab lies in the cleared part and must keep the original.
        for (int x = 104; x < 120; ++x)
            EXPECT_EQ(result->at(x, y), f.image->at(x, y)) << x << "," << y;
        // The other half reads from 30 px to the right, x = 150 to 163, where the mask allows both
        // source and target.
        for (int x = 120; x < 134; ++x)
            if (std::hypot(x - 120, y - 80) <= 14) {
                EXPECT_EQ(result->at(x, y), f.image->at(x + 30, y)) << x << "," << y;
            }
    }
    // Nor is anything copied from outside the image: a source there paints nothing.
    f.controller.setClonePoint({ 40, 80 });
    // The target is allowed, but its source spans about x = 24 to 56, entirely in the cleared
    // part, so paint reports that nothing changed.
    f.controller.setStampPoint({ 160, 80 });
    EXPECT_FALSE(f.controller.paint(at(160, 80), kHard));

    // A mask of another size is taken at the canvas size.
    Fixture g;
    // All zero, so after resizing no pixel may be painted; the failing paint below shows that the
    // resized mask is in use.
    g.controller.setProcessMask(std::make_shared<MaskImage>(_Size<int> { 20, 16 }, 0.0f));
    ASSERT_TRUE(g.controller.processMask());
    EXPECT_EQ(g.controller.processMask()->size(), (_Size<int> { W, H }));
    EXPECT_FALSE(g.controller.paint(at(120, 80), kHard));
}

TEST(CloneAndStampController, EraseModeAndCancelBringTheUneditedImageBack)
{
    Fixture f;
    f.controller.paint(at(120, 80), kHard);
    f.controller.paint(at(160, 130), kHard);
    f.controller.setBrushMode(BrushModeErase);
    EXPECT_EQ(f.controller.getBrushMode(), BrushModeErase);
    // A radius of 24 px covers the 16 px dab with its edge. The corners of the window checked
    // below are about 20 px from the centre, inside the eraser's hard core.
    ASSERT_TRUE(f.controller.paint(at(120, 80), { 0.15f, 1.0f, 0.0f }));
    const auto erased = f.controller.getFullResult(false);
    for (int y = 66; y < 95; ++y)
        for (int x = 106; x < 135; ++x)
            EXPECT_EQ(erased->at(x, y), f.image->at(x, y));
    EXPECT_NE(erased->at(160, 130), f.image->at(160, 130)); // the other dab stays

    f.controller.setBrushMode(BrushModePaint);
    // Taken after the erasing, so the cancel must return to the state before this stroke, not to
    // the unedited image.
    const auto before = f.controller.getFullResult(false);
    f.controller.beginStroke();
    f.controller.paint(at(150, 40), kHard);
    f.controller.paint(at(160, 40), kHard);
    // Cancelling takes back both dabs of the open stroke, not just the last one.
    EXPECT_TRUE(f.controller.cancelStroke());
    EXPECT_EQ(*f.controller.getFullResult(false), *before);
}

TEST(CloneAndStampController, PreviewShowsTheDabWithoutPaintingIt)
{
    Fixture f;
    const _Rect<float> region { 0, 0, float(W), float(H) };
    const auto plain = f.controller.getLastResult(region, { W, H }, RectZero);
    // A separate copy, since comparing the result with itself later could not reveal a write into
    // it.
    const auto plainCopy = plain->copy(RectZero);
    f.controller.getWorkingImageUpdateRect();

    f.controller.preview(at(120, 80), kHard);
    const _Rect<int> rect = f.controller.getWorkingImageUpdateRect();
    EXPECT_TRUE(inside(120, 80, rect));
    const auto shown = f.controller.getLastResult(region, { W, H }, rect);
    EXPECT_EQ(shown->at(120, 80), f.image->at(50, 60));
    EXPECT_EQ(*plain, *plainCopy); // a result handed out is never written again
    // The argument decides whether the hover dab is included: false gives the painted picture
    // alone, true adds the preview.
    EXPECT_EQ(*f.controller.getFullResult(false), *f.image);
    EXPECT_EQ(f.controller.getFullResult(true)->at(120, 80), f.image->at(50, 60));

    f.controller.cancelPreview();
    // Removing the preview has to report its area again, or the old dab would stay visible in the
    // view.
    EXPECT_EQ(*f.controller.getLastResult(region, { W, H }, f.controller.getWorkingImageUpdateRect()), *f.image);

    // A dab replaces the previewed one; painting then never keeps the preview.
    f.controller.preview(at(40, 40), kHard);
    f.controller.paint(at(120, 80), kHard);
    const auto painted = f.controller.getFullResult(true);
    EXPECT_EQ(painted->at(40, 40), f.image->at(40, 40));
    EXPECT_EQ(painted->at(120, 80), f.image->at(50, 60));
}

TEST(CloneAndStampController, ResultsChangeOnlyInsideTheReportedUpdateRectangles)
{
    struct Case {
        _Rect<float> region;
        _Size<int> size;
    };
    // The same edit seen at full size, at half size and enlarged twice, each with both dabs in
    // view. Region is in image pixels, size and the update rectangle in pixels of the output.
    for (const Case& c : { Case { { 0, 0, float(W), float(H) }, { W, H } }, Case { { 20, 10, 120, 100 }, { 60, 50 } },
                           Case { { 90, 60, 40, 40 }, { 80, 80 } } }) {
        Fixture f;
        const auto before = f.controller.getLastResult(c.region, c.size, RectZero);
        ASSERT_EQ(before->size(), c.size);
        f.controller.getWorkingImageUpdateRect();
        f.controller.beginStroke();
        ASSERT_TRUE(f.controller.paint(at(112, 80), kHard));
        ASSERT_TRUE(f.controller.paint(at(120, 84), kHard));
        f.controller.endStroke();
        const _Rect<int> rect = f.controller.getWorkingImageUpdateRect();
        ASSERT_FALSE(rect.isEmpty());
        EXPECT_TRUE(f.controller.getWorkingImageUpdateRect().isEmpty()); // reading empties it
        const auto after = f.controller.getLastResult(c.region, c.size, rect);
        // The piecewise result equals a fresh render of the whole view.
        CloneAndStampController fresh(f.controller.getFullResult(false));
        EXPECT_LE(ravxtest::maxDifference(*after, *fresh.getLastResult(c.region, c.size, RectZero)), 1e-6f);
        int changed = 0;
        for (int y = 0; y < c.size.height; ++y)
            for (int x = 0; x < c.size.width; ++x)
                if (!(after->at(x, y) == before->at(x, y))) {
                    // A changed pixel outside the rectangle would be left stale on screen. The
                    // rectangle may be larger than the change, so unchanged pixels inside it are
                    // accepted.
                    EXPECT_TRUE(inside(x, y, rect)) << x << "," << y;
                    ++changed;
                }
        // Without a visible change the loop above would prove nothing.
        EXPECT_GT(changed, 0);
    }
}

TEST(CloneAndStampController, AResultLetGoIsWrittenAgainAndEveryResultIsWhole)
{
    // The canvas holds the shown result while the next is made, then lets it go: results
    // alternate between two buffers, each brought up to date where it lagged.
    Fixture f;
    const _Rect<float> region { 20, 10, 160, 140 };
    const _Size<int> size { 120, 105 };
    auto held = f.controller.getLastResult(region, size, RectZero);
    f.controller.getWorkingImageUpdateRect();
    // Kept only to compare addresses; they do not own the buffers and are not read through.
    const RGBImageData* buffers[2] = { held.get(), nullptr };
    const int xs[] = { 60, 90, 120, 150, 100, 70 };
    for (int step = 0; step < 6; ++step) {
        const auto heldCopy = held->copy(RectZero);
        ASSERT_TRUE(f.controller.paint(at(xs[step], 40 + 15 * step), kHard));
        const auto next = f.controller.getLastResult(region, size, f.controller.getWorkingImageUpdateRect());
        EXPECT_EQ(*held, *heldCopy) << step << ": a result held is never written";
        // The reused buffer also misses the dab of the step before, which the current rectangle
        // does not cover. Comparing with a full render shows that this gap was filled as well.
        CloneAndStampController fresh(f.controller.getFullResult(false));
        EXPECT_LE(ravxtest::maxDifference(*next, *fresh.getLastResult(region, size, RectZero)), 1e-6f) << step;
        if (step == 0)
            buffers[1] = next.get();
        else
            EXPECT_EQ(next.get(), buffers[(step + 1) % 2]) << step << ": no fresh buffer";
        // Drops the last reference to the older result, which frees its buffer for the next step.
        held = next;
    }
}

TEST(CloneAndStampController, PreviewFollowsThePaintInsideItsUpdateRectangle)
{
    Fixture f;
    // getPreview is the whole picture at a size of its own, with its own update rectangle; it is
    // not the hover dab of preview(). Here 200 by 160 is scaled by 2.5.
    EXPECT_EQ(f.controller.getPreviewSize(), (_Size<int> { 500, 400 }));
    const auto before = f.controller.getPreview();
    ASSERT_EQ(before->size(), (_Size<int> { 500, 400 }));
    const auto beforeCopy = before->copy(RectZero);
    f.controller.getPreviewUpdateRect();
    f.controller.paint(at(120, 80), kHard);
    const _Rect<int> rect = f.controller.getPreviewUpdateRect();
    // The dab's centre (120.5, 80.5) times 2.5 is (301.25, 201.25), which falls in pixel (301,
    // 201).
    EXPECT_TRUE(inside(301, 201, rect));
    // The dab is about 80 px across here, some 6400 pixels; the limit of 20000 rules out reporting
    // the whole picture.
    EXPECT_LT(rect.width * rect.height, 500 * 400 / 10);
    const auto after = f.controller.getPreview();
    EXPECT_EQ(*before, *beforeCopy);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 500; ++x)
            if (!(after->at(x, y) == before->at(x, y))) {
                EXPECT_TRUE(inside(x, y, rect)) << x << "," << y;
            }
    EXPECT_NE(after->at(301, 201), before->at(301, 201));
}

TEST(CloneAndStampController, BadInputPaintsNothing)
{
    Fixture f;
    const float nan = std::nanf("");
    EXPECT_FALSE(f.controller.paint({ nan, 0.5f }, kHard));
    EXPECT_FALSE(f.controller.paint({ 0.5f, 0.5f }, { nan, 1.0f, 0.0f }));
    // Finite, but far beyond the integer range once scaled to pixels, so it has to be rejected
    // before any conversion.
    EXPECT_FALSE(f.controller.paint({ 1e30f, -1e30f }, kHard));
    EXPECT_FALSE(f.controller.paint({ 0.5f, 0.5f }, { 0.1f, 0.0f, 0.0f })); // no opacity
    EXPECT_EQ(*f.controller.getFullResult(false), *f.image);
    EXPECT_TRUE(f.controller.getWorkingImageUpdateRect().isEmpty());

    // Without an image the canvas is empty: painting reports false and the getters return null.
    CloneAndStampController empty(nullptr);
    EXPECT_EQ(empty.getCanvasSize(), SizeZero);
    EXPECT_FALSE(empty.paint({ 0.5f, 0.5f }, kHard));
    EXPECT_EQ(empty.getLastResult({}, SizeZero, RectZero), nullptr);
    EXPECT_EQ(empty.getPreview(), nullptr);
}
