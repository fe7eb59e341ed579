#include "MaskTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using masktest::makeParent;

namespace {

QVariantMap dated(double date)
{
    return { { QXLayerMask::kIDKey, QXLayerMask::kBrushAtPointID }, { "date", date } };
}

// What the preview closures of one stroke received, in order.
struct Previews {
    struct Call {
        char kind;
        std::shared_ptr<QXIPImage> image;
        QRectF updateRect;
    };
    std::vector<Call> calls;

    void install(QXLayerMask& mask)
    {
        mask.setUpdateMaskPreviewCallback([this](auto image, QRectF, QSizeF, QRectF r) {
            calls.push_back({ 'm', image, r });
        });
        mask.setUpdatePreviewCallback([this](auto image, QRectF, QSizeF, QRectF r) {
            calls.push_back({ 'i', image, r });
        });
    }
    const Call* last(char kind) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
};

// Renders the document once for the region and takes the working mask, as the canvas's mask
// preview does, so the working mask shows that region at that size; forgets earlier changes.
void prepareWorkingMask(masktest::TestMaskParent& parent, const QRectF& roi, const QSizeF& size)
{
    parent.queue->addOperationAndWait([&] {
        ASSERT_TRUE(parent.mask->processImageForRoi(roi, size, QRectF()));
        ASSERT_TRUE(parent.layer->workingMask());
        parent.layer->getWorkingMaskUpdateRect();
        parent.layer->getMaskPreviewUpdateRect();
    });
}

// The mask set to show `roi` at `size`, as the canvas sets it for a stroke, its previews
// recorded and its working mask prepared for that region.
void showRegion(masktest::TestMaskParent& parent, Previews& previews, const QRectF& roi, const QSizeF& size)
{
    parent.mask->setRoi(roi);
    parent.mask->setSize(size);
    previews.install(*parent.mask);
    prepareWorkingMask(parent, roi, size);
}

void dab(QXLayerMask& mask, QPointF point, double radius)
{
    mask.beginStroke();
    mask.updateAtRelativePoint(point, radius, 100, 0);
    mask.endStroke();
}

} // namespace

TEST(QXLayerMaskBatching, ABatchTakesAtMostATenthOfASecondOfPoints)
{
    QVariantList queue { dated(0.00), dated(0.05), dated(0.09), dated(0.12), dated(0.22), dated(0.25) };
    EXPECT_EQ(QXLayerMask::takeStrokeBatch(queue).size(), 3);
    EXPECT_EQ(queue.size(), 3);
    EXPECT_EQ(QXLayerMask::takeStrokeBatch(queue).size(), 2); // 0.12 and 0.22, a tenth apart
    EXPECT_EQ(QXLayerMask::takeStrokeBatch(queue).size(), 1);
    EXPECT_TRUE(QXLayerMask::takeStrokeBatch(queue).isEmpty());
}

TEST(QXLayerMaskBatching, PointsArrivingDuringABatchFormTheNextOne)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    mask.beginStroke();
    std::atomic<bool> release { false };
    parent->queue->addOperation([&] {
        while (!release)
            std::this_thread::yield();
    });
    mask.updateAtRelativePoint({ 0.2, 0.5 }, 0.05, 100, 0, 10.0); // its batch waits behind the blocker
    mask.updateAtRelativePoint({ 0.8, 0.5 }, 0.05, 100, 0, 10.01);
    EXPECT_EQ(mask.strokeStack().size(), 1); // one batch at a time: this point waits
    release = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return mask.strokeStack().isEmpty(); }));
    mask.endStroke();
    const auto engine = parent->engineMask();
    ASSERT_TRUE(engine);
    EXPECT_GT(engine->at(int(0.2 * 64), 24), 0.9f);
    EXPECT_GT(engine->at(int(0.8 * 64), 24), 0.9f);
}

TEST(QXLayerMaskPreviews, UpdateRectanglesHaveTheirOriginAtTheBottomLeft)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    Previews previews;
    showRegion(*parent, previews, QRectF(0, 0, 64, 48), QSizeF(64, 48));

    // A dab near the top left of the picture: high up, counted from the bottom.
    dab(mask, { 0.25, 0.75 }, 0.05);
    parent->settle();
    const auto* m = previews.last('m');
    const auto* i = previews.last('i');
    ASSERT_TRUE(m && i);
    EXPECT_EQ(previews.calls.front().kind, 'm'); // the mask preview comes first
    EXPECT_FALSE(m->updateRect.isEmpty());
    EXPECT_LT(m->updateRect.width(), 20);
    EXPECT_TRUE(m->updateRect.contains(QPointF(16, 36))) << m->updateRect.x() << "," << m->updateRect.y();
    EXPECT_TRUE(i->updateRect.contains(QPointF(16, 36)));
    EXPECT_FALSE(i->updateRect.contains(QPointF(16, 12)));
    ASSERT_TRUE(m->image && i->image);
    EXPECT_TRUE(m->image->isMask());

    // A change of the whole preview: the empty rectangle.
    previews.calls.clear();
    dab(mask, { 0.5, 0.5 }, 3.0);
    parent->settle();
    ASSERT_TRUE(previews.last('m') && previews.last('i'));
    EXPECT_TRUE(previews.last('m')->updateRect.isNull());
    EXPECT_TRUE(previews.last('i')->updateRect.isNull());
}

// The canvas asks for no mask preview while the mask is hidden, so nothing but the stroke itself
// prepares the working mask: each point still gives its partial preview, whether the layer was
// rendered for the region before or never.
TEST(QXLayerMaskPreviews, EachPointOfAStrokeGivesAPreviewWithoutAMaskPreviewFirst)
{
    for (const bool renderedBefore : { false, true }) {
        SCOPED_TRACE(renderedBefore ? "rendered for the region before" : "never rendered");
        const auto parent = makeParent();
        parent->createEngineMask(0.0f);
        QXLayerMask& mask = *parent->mask;
        const QRectF roi(0, 0, 64, 48);
        const QSizeF size(64, 48);
        if (renderedBefore)
            parent->queue->addOperationAndWait([&] { ASSERT_TRUE(mask.processImageForRoi(roi, size, QRectF())); });
        mask.setRoi(roi);
        mask.setSize(size);
        Previews previews;
        mask.setUpdatePreviewCallback([&](auto image, QRectF, QSizeF, QRectF r) {
            previews.calls.push_back({ 'i', image, r });
        });
        mask.beginStroke();
        for (const double x : { 0.25, 0.75 }) {
            previews.calls.clear();
            mask.updateAtRelativePoint({ x, 0.5 }, 0.05, 100, 0);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !previews.calls.empty(); })) << "no preview for the point at " << x;
            const auto& shown = previews.calls.back();
            ASSERT_TRUE(shown.image);
            EXPECT_FALSE(shown.updateRect.isEmpty()) << "a part of the preview, not all of it";
            EXPECT_TRUE(shown.updateRect.contains(QPointF(x * 64, 24)));
        }
        mask.endStroke();
        parent->settle();
    }
}

// The canvas asks for its region at a size the engine rounds to whole pixels of the same
// shape (64 × 48 asked at 40 × 31 renders 40 × 30): a stroke still redraws only its part,
// counted in the rows of the picture rendered, and that picture equals a whole render.
TEST(QXLayerMaskPreviews, ARegionRenderedAtItsRoundedSizeStillRedrawsOnlyTheDab)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    const QRectF roi(0, 0, 64, 48);
    const QSizeF size(40, 31);
    Previews previews;
    showRegion(*parent, previews, roi, size);

    dab(mask, { 0.25, 0.75 }, 0.05);
    parent->settle();
    const auto* i = previews.last('i');
    ASSERT_TRUE(i && i->image);
    EXPECT_EQ(i->image->size(), QSizeF(40, 30));
    EXPECT_FALSE(i->updateRect.isEmpty()) << "a part of the preview, not all of it";
    EXPECT_LT(i->updateRect.width(), 20);
    EXPECT_TRUE(i->updateRect.contains(QPointF(10, 22.5))) << i->updateRect.x() << "," << i->updateRect.y();
    EXPECT_FALSE(i->updateRect.contains(QPointF(10, 7.5)));
    // The mask preview keeps to its own rows: shown whole when the sizes differ.
    ASSERT_TRUE(previews.last('m'));
    EXPECT_TRUE(previews.last('m')->updateRect.isNull());

    const QImage partial = i->image->image();
    std::shared_ptr<QXIPImage> whole;
    parent->queue->addOperationAndWait([&] { whole = mask.processImageForRoi(roi, size, QRectF()); });
    ASSERT_TRUE(whole);
    EXPECT_EQ(partial, whole->image()) << "the partly redrawn picture is the picture";
}

TEST(QXLayerMaskPreviews, AnotherRegionOrNoChangeGivesNoPartialRedraw)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    Previews previews;
    previews.install(mask);
    prepareWorkingMask(*parent, QRectF(0, 0, 64, 48), QSizeF(64, 48));
    mask.setRoi(QRectF(0, 0, 64, 48));
    mask.setSize(QSizeF(64, 48));
    mask.beginStroke();
    // The view zoomed in during the stroke: the bottom-left quarter, which the working mask does not show.
    mask.setRoi(QRectF(0, 0, 32, 24));
    mask.setSize(QSizeF(32, 24));
    mask.updateAtRelativePoint({ 0.25, 0.25 }, 0.05, 100, 0);
    mask.endStroke();
    parent->settle();
    ASSERT_TRUE(previews.last('m') && previews.last('i'));
    EXPECT_TRUE(previews.last('m')->updateRect.isNull());
    EXPECT_TRUE(previews.last('i')->updateRect.isNull());

    // Erasing an empty mask changes nothing: no previews, no report.
    previews.calls.clear();
    const auto a = QXLayerMask::create(parent); // a fresh mask over the same layer, whose raster is now wiped
    parent->createEngineMask(0.0f);
    parent->didChanges.clear();
    previews.install(*a);
    a->setRoi(QRectF(0, 0, 64, 48));
    a->setSize(QSizeF(64, 48));
    a->setEraseMode(true);
    a->beginStroke();
    a->updateAtRelativePoint({ 0.5, 0.5 }, 0.1, 100, 0);
    parent->settle();
    EXPECT_TRUE(previews.calls.empty());
    EXPECT_TRUE(parent->didChanges.empty());
    a->cancelStroke();
    parent->settle();
}

TEST(QXLayerMaskPreviews, WithoutAnEngineMaskPreviewsHaveNoData)
{
    const auto parent = makeParent();
    std::shared_ptr<QXIPImage> lowRes, maskPreview;
    QRectF rect(1, 1, 1, 1);
    parent->queue->addOperationAndWait([&] {
        lowRes = parent->mask->obtainLowResMaskPreviewUpdate(&rect);
        maskPreview = parent->mask->obtainMaskPreviewForRoi(QRectF(0, 0, 64, 48), QSizeF(30, 20), QRectF());
        EXPECT_FALSE(parent->mask->processImageForRoi(QRectF(0, 0, 64, 48), QSizeF(0, 0), QRectF()));
    });
    ASSERT_TRUE(lowRes && maskPreview);
    EXPECT_EQ(lowRes->size(), QSizeF(500, 500));
    EXPECT_TRUE(rect.isNull());
    EXPECT_EQ(maskPreview->size(), QSizeF(30, 20));
}

TEST(QXLayerMaskBatching, ABatchCancelledWithTheQueueDoesNotStopTheStroke)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    mask.beginStroke();
    parent->queue->setSuspended(true);
    mask.updateAtRelativePoint({ 0.2, 0.5 }, 0.05, 100, 0, 10.0);
    parent->queue->cancelAllOperations(); // as the processor does when it drops its work
    parent->queue->setSuspended(false);
    mask.updateAtRelativePoint({ 0.8, 0.5 }, 0.05, 100, 0, 11.0);
    mask.endStroke();
    const auto engine = parent->engineMask();
    ASSERT_TRUE(engine);
    EXPECT_GT(engine->at(int(0.8 * 64), 24), 0.9f);
}
