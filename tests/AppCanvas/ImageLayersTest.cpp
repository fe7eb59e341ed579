// Geometry of the canvas image layers, headless: a view layer, the rotating layer filling it,
// and an image layer inside, with no widget.
#include "CanvasTestSupport.h"
#include "TestSupport.h"

#include "Classes/Canvas/ImageView/Layers/QXCroppedImageLayer.h"
#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"
#include "Classes/Canvas/ImageView/QXImagePrepareCGImageOperation.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The three levels that the geometry tests need, linked by address, so a Tree stays where it was
// built. Parents are declared before their children and are thus destroyed after them.
struct Tree {
    QXLayer view;
    QXLayer rotating;
    QXCroppedImageLayer cropped;

    Tree(double w, double h, double backingScale = 1)
    {
        view.setBounds({ 0, 0, w, h });
        // Only the outermost layer gets the screen's scale; the image layer's sizes are then
        // expected to follow it.
        view.setContentsScale(backingScale);
        view.addSublayer(&rotating);
        rotating.setFrame(view.bounds());
        rotating.addSublayer(&cropped);
    }
    // An image of `size` pixels at `scale` view points per pixel, placed at `position`.
    void place(QSizeF size, double scale, QPointF position)
    {
        // Size and scale are given in original image terms. The layer's real bounds may be
        // smaller, as the first test below shows for sides over 1700.
        cropped.setOBounds({ QPointF(0, 0), size });
        cropped.setOTransform(QTransform::fromScale(scale, scale));
        cropped.setPosition(position);
    }
};

} // namespace

// The longer side is capped at 1700 and the other shrinks with it, truncated: 1000 × 5100 has the
// factor 1 / 3, so its width becomes 333. A side of exactly 1700 is left alone.
TEST(RestrictedBoundsLayer, CapsTheBackingAndDrawsBackAtOriginalSize)
{
    struct Case {
        QRectF original;
        QRectF real;
    };
    for (const Case& c : { Case { { 0, 0, 3400, 1700 }, { 0, 0, 1700, 850 } },
                           Case { { 0, 0, 1000, 500 }, { 0, 0, 1000, 500 } },
                           Case { { 0, 0, 1700, 1700 }, { 0, 0, 1700, 1700 } },
                           Case { { 0, 0, 1000, 5100 }, { 0, 0, 333, 1700 } } }) {
        QXRestrictedBoundsLayer layer;
        layer.setOBounds(c.original);
        EXPECT_EQ(layer.bounds(), c.real) << c.original.width();
        // The original transform starts as all zeros, so identity has to be set before the frame
        // can have a size.
        layer.setOTransform(QTransform());
        EXPECT_NEAR(layer.frame().width(), c.original.width(), 1e-9);
        // The width must come back exactly, while the height has some slack. Truncation makes the
        // two ratios differ: 1000 / 333 is 3.003, but 5100 / 1700 is 3.
        EXPECT_NEAR(layer.frame().height(), c.original.height(), 1.6);
        EXPECT_NEAR(layer.convertPointToOriginal(layer.bounds().bottomRight()).x(), c.original.width(), 1e-9);
        // QRectF compares approximately, so rounding in the two conversions does not fail the
        // round trip.
        EXPECT_EQ(layer.convertRectFromOriginal(layer.convertRectToOriginal({ 10, 20, 30, 40 })), QRectF(10, 20, 30, 40));
    }
}

TEST(RestrictedBoundsLayer, EmptyBoundsKeepTheTransformAndStartAllZero)
{
    QXRestrictedBoundsLayer layer;
    EXPECT_EQ(layer.oTransform(), QTransform(0, 0, 0, 0, 0, 0));
    const QTransform turn = QTransform().rotateRadians(0.3).scale(2, 2);
    // With empty bounds there is no ratio between original and real size to fold in, so the
    // transform must pass through unchanged.
    EXPECT_EQ(layer.adaptTransform(turn), turn);
    layer.setOTransform(turn);
    EXPECT_EQ(layer.transform(), turn);
}

TEST(CroppedImageLayer, PanningLimitsCentreSmallImagesAndKeepEdgesFortyPointsIn)
{
    Tree tree(800, 600);
    // Smaller than the view: centred on both axes wherever it is put.
    tree.place({ 400, 300 }, 1, { 100, 100 });
    // The requested position has no effect here: the frame starts at (800 − 400) / 2 = 200 and
    // (600 − 300) / 2 = 150.
    tree.cropped.updatePosition({ 50, 590 });
    EXPECT_EQ(tree.cropped.frame(), QRectF(200, 150, 400, 300));
    EXPECT_FALSE(tree.cropped.isImageMoveable());
    EXPECT_EQ(tree.cropped.visibleRegion(), QRectF(0, 0, 400, 300));

    // Larger: dragged far right, its left edge stops 40 points inside; far down likewise.
    tree.place({ 2000, 1000 }, 1, { 400, 300 });
    EXPECT_TRUE(tree.cropped.isImageMoveable());
    tree.cropped.updatePosition({ 5000, 300 });
    EXPECT_DOUBLE_EQ(tree.cropped.frame().left(), 40);
    tree.cropped.updatePosition({ -5000, -5000 });
    // Dragged the other way, the right edge stops at 800 − 40 = 760 and the bottom at 600 − 40 =
    // 560, which puts the top at 560 − 1000 = −440.
    EXPECT_DOUBLE_EQ(tree.cropped.frame().right(), 760);
    EXPECT_DOUBLE_EQ(tree.cropped.frame().top(), -440);
    EXPECT_DOUBLE_EQ(tree.cropped.frame().bottom(), 560);
    // Even an image that can be moved reports no movement for a zero offset.
    EXPECT_FALSE(tree.cropped.canMoveInOffsetDirection({ 0, 0 }));
}

TEST(CroppedImageLayer, VisibleSizeFollowsTheScreenUntilPixelsAreMagnified)
{
    // The expected size is the smaller of two: the image pixels in view, and the screen pixels
    // they cover. At scale 2 the view shows 400 × 300 image pixels on 800 × 600 points, so 400 ×
    // 300 wins; at 0.5 it shows 1600 × 1200, so the screen's 800 × 600 does.
    struct Case {
        double scale; // view points per image pixel
        double backing;
        QSizeF expected;
    };
    // A 4000 × 3000 image centred in an 800 × 600 view.
    for (const Case& c : { Case { 2.0, 1, { 400, 300 } },    // magnified: the region's own size
                           Case { 0.5, 1, { 800, 600 } },    // reduced: the screen's pixels
                           Case { 0.5, 2, { 1600, 1200 } },  // reduced on a 2× screen
                           Case { 0.1, 1, { 400, 300 } } }) { // whole image inside: its screen size
        Tree tree(800, 600, c.backing);
        tree.place({ 4000, 3000 }, c.scale, { 400, 300 });
        EXPECT_EQ(tree.cropped.visibleSize(), c.expected) << c.scale << " at " << c.backing;
        // The size must not exceed the visible image pixels, since more would add no detail.
        EXPECT_LE(tree.cropped.visibleSize().width(), std::ceil(tree.cropped.visibleRegion().width()));
    }
    Tree tree(800, 600);
    tree.place({ 4000, 3000 }, 2.0, { 400, 300 });
    // The image's centre, (2000, 1500), sits at the view's centre, and half of 400 × 300 on each
    // side of it starts the region at (1800, 1350).
    EXPECT_EQ(tree.cropped.visibleRegion(), QRectF(1800, 1350, 400, 300));
    EXPECT_DOUBLE_EQ(tree.cropped.visibleSizeScale(), 2.0);
    EXPECT_EQ(tree.cropped.overlayerFrame(), QRectF(0, 0, 800, 600));
}

TEST(CroppedImageLayer, FitScaleUsesFortyPointMarginsAndStaysPositiveInTinyViews)
{
    // The margins take 80 off each side of the view: 800 / 4000 and 600 / 3000 both give 0.2,
    // which is then multiplied by the backing scale. In the 880 × 1000 view the height would allow
    // 920 / 3000, so the width decides: 0.2 × 1.5 = 0.3.
    struct Case {
        QSizeF view;
        double backing;
        double expected;
    };
    for (const Case& c : { Case { { 880, 680 }, 1, 0.2 }, Case { { 880, 680 }, 2, 0.4 },
                           Case { { 880, 1000 }, 1.5, 0.3 } }) {
        Tree tree(c.view.width(), c.view.height(), c.backing);
        tree.place({ 4000, 3000 }, 1, { 0, 0 });
        EXPECT_DOUBLE_EQ(tree.cropped.fitToContainerScale(), c.expected);
    }
    // Taking 80 off these views leaves a side of −20, 0 or −80. The scale must still be above
    // zero, or the image would vanish or be mirrored.
    for (const QSizeF& tiny : { QSizeF(60, 60), QSizeF(80, 500), QSizeF(0, 0) }) {
        Tree tree(tiny.width(), tiny.height());
        tree.place({ 4000, 3000 }, 1, { 0, 0 });
        EXPECT_GT(tree.cropped.fitToContainerScale(), 0) << tiny.width();
    }
    // Built by hand because Tree holds the other kind of image layer.
    QXLayer view, rotating;
    QXOriginalImageLayer original;
    view.setBounds({ 0, 0, 50, 50 });
    view.addSublayer(&rotating);
    rotating.setFrame(view.bounds());
    rotating.addSublayer(&original);
    EXPECT_EQ(original.fitScale(), 0); // empty bounds
    original.setOBounds({ 0, 0, 100, 100 });
    EXPECT_GT(original.fitScale(), 0);
}

TEST(CroppedImageLayer, AnchorForTheVisibleCentreAndTheVisibleParametersRecord)
{
    Tree tree(800, 600);
    tree.place({ 2000, 1000 }, 1, { 400, 300 });
    EXPECT_EQ(tree.cropped.anchorPointForVisibleCenter(), QPointF(0.5, 0.5));
    // The anchor moves and the position is changed to match, so the frame stays at 400 − 1000 =
    // −600 and 300 − 500 = −200. The anchor for the visible centre depends on what is in view, not
    // on the anchor in use.
    SetAnchorPointAdjustingPosition(tree.cropped, { 0.25, 0.75 });
    EXPECT_EQ(tree.cropped.frame(), QRectF(-600, -200, 2000, 1000)); // did not move
    EXPECT_EQ(tree.cropped.anchorPointForVisibleCenter(), QPointF(0.5, 0.5));

    // Nothing has been recorded yet, so the parameters count as changed. After recording they
    // match until the image is panned, and the reset brings back the default record.
    EXPECT_FALSE(tree.cropped.isParametersNotChange());
    tree.cropped.updatePreviuosParameters();
    EXPECT_TRUE(tree.cropped.isParametersNotChange());
    tree.cropped.updatePosition(tree.cropped.position() + QPointF(10, 0));
    EXPECT_FALSE(tree.cropped.isParametersNotChange());
    tree.cropped.resetPreviuosParameters();
    EXPECT_EQ(tree.cropped.previuosParameters(), QXVisibleParameters {});
}

TEST(CroppedImageLayer, QuarterTurnedRotatingLayerSwapsSidesAndTurnsDragDeltas)
{
    QXLayer view, rotating;
    QXCroppedImageLayer cropped;
    view.setBounds({ 0, 0, 800, 600 });
    view.addSublayer(&rotating);
    // The turn is set before the frame, so that setting the frame works out bounds with swapped
    // sides, 600 × 800, that still fill the 800 × 600 view.
    rotating.setTransform(QTransform(0, -1, 1, 0, 0, 0)); // −π/2
    rotating.setFrame(view.bounds());
    EXPECT_EQ(rotating.bounds().size(), QSizeF(600, 800));
    EXPECT_EQ(rotating.frame(), QRectF(0, 0, 800, 600));
    rotating.addSublayer(&cropped);
    // A drag of the view to the right moves the image right on screen.
    const QPointF d = cropped.adjustedDeltaForDeltaPoint({ 10, 0 });
    // Mapping the origin as well and subtracting it removes any translation, leaving only the
    // turned delta. The y is negated because the delta's vertical axis runs against the layer's.
    const QPointF onScreen = rotating.transformToSuperlayer().map(QPointF(d.x(), -d.y()))
        - rotating.transformToSuperlayer().map(QPointF(0, 0));
    EXPECT_NEAR(onScreen.x(), 10, 1e-9);
    EXPECT_NEAR(onScreen.y(), 0, 1e-9);
}

namespace {
// Counts how often its pixels are asked for. The counter is mutable because image() is const, and
// atomic because the operation reads images from a queue while the test reads the count.
class CountingImage : public QXImageProtocol {
public:
    quint64 imageWidth() const override { return 4; }
    quint64 imageHeight() const override { return 4; }
    QImage image() const override
    {
        ++calls;
        return QImage(4, 4, QImage::Format_RGB32);
    }
    mutable std::atomic<int> calls { 0 };
};
} // namespace

TEST(ImagePrepareOperation, DecodesEachImageAndNothingWhenCancelledFirst)
{
    auto first = std::make_shared<CountingImage>(), second = std::make_shared<CountingImage>();
    QXOperationQueue queue(QStringLiteral("prepare-test"));
    auto operation = QXImagePrepareCGImageOperation::operationWithImages({ first, second });
    std::atomic<bool> completed = false;
    // The block writes to a local by reference, so the test has to wait for it to run before the
    // local goes out of scope.
    operation->setCompletionBlock([&] { completed = true; });
    operation->addToQueue(queue);
    ASSERT_TRUE(operation->waitUntilFinished(5000));
    // The completion block runs after the operation counts as finished.
    EXPECT_TRUE(testsupport::waitUntil([&] { return completed.load(); }));
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);

    auto untouched = std::make_shared<CountingImage>();
    auto cancelled = QXImagePrepareCGImageOperation::operationWithImages({ untouched });
    std::atomic<bool> cancelledCompleted = false;
    cancelled->setCompletionBlock([&] { cancelledCompleted = true; });
    // Cancelled before it is queued, the operation must still finish and run its completion block,
    // so that whoever waits for it is released, but it must not ask for any image.
    cancelled->cancel();
    cancelled->addToQueue(queue);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_TRUE(testsupport::waitUntil([&] { return cancelledCompleted.load(); }));
    EXPECT_EQ(untouched->calls, 0);
}
