/*
 * Exercises what a mask records and announces while it is edited, then the smaller pieces it
 * relies on. The log tests paint, drag gradients, clear, fill and invert, and compare the entry
 * IDs, the raster name and some pixels after each step. The report tests follow a change from the
 * mask up to its layer, and check that a clear counts as pending work of the shared dispatch group
 * until it has reported. The last tests cover polygon filling, arithmetic between mask buffers and
 * the group's own notification. Many edits finish on a queue, so tests settle or wait before they
 * read reports.
 */
#include "MaskTestSupport.h"

#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Masks/QXDodgeBurnDispatchGroup.h"
#include "TestSupport.h"
#include "ravx/processor/BaseBrushController.h"

#include <gtest/gtest.h>

#include <atomic>

using masktest::ids;
using masktest::makeParent;

namespace {

QStringList L(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list.append(QString::fromLatin1(n));
    return list;
}

} // namespace

// The log is read straight after endStroke with no settling in between: by the time that call
// returns, every point must be in the log and none left in the stroke queue.
TEST(QXLayerMaskLog, AStrokeLogsItsBeginItsPointsAndItsEnd)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    mask.setBrushMode(ravx::BrushModeErase);
    mask.beginStroke();
    mask.updateAtRelativePoint({ 0.1, 0.2 }, 0.05, 80, 50);
    mask.updateAtRelativePoint({ 0.3, 0.4 }, 0.05, 80, 50);
    mask.updateAtRelativePoint({ 0.5, 0.6 }, 0.05, 80, 50);
    mask.endStroke();

    const QVariantList log = mask.historyBrushStack();
    EXPECT_EQ(ids(log), L({ "BeginStroke", "BrushAtPoint", "BrushAtPoint", "BrushAtPoint", "EndStroke" }));
    EXPECT_EQ(log[0].toMap().value("brushMode").toLongLong(), 1);
    const QVariantMap point = log[2].toMap();
    // The coordinate passes through a float, so the log holds double(0.3f), about 0.30000001.
    // Comparing with plain 0.3 would fail, while 80 survives the conversion unchanged and needs no
    // cast.
    EXPECT_EQ(point.value("relativePointX").toDouble(), double(0.3f)); // single precision, kept exactly
    EXPECT_EQ(point.value("relativePointY").toDouble(), double(0.4f));
    EXPECT_EQ(point.value("relativeBrushRadius").toDouble(), double(0.05f));
    EXPECT_EQ(point.value("opacity").toDouble(), 80.0);
    EXPECT_FALSE(point.contains("date"));
    EXPECT_TRUE(mask.strokeStack().isEmpty());
    EXPECT_TRUE(mask.brushController()); // kept until editing finishes
}

TEST(QXLayerMaskLog, ACancelledStrokeLeavesNeitherLogNorQueueNorPixels)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    mask.beginStroke();
    mask.updateAtRelativePoint({ 0.5, 0.5 }, 0.1, 100, 0);
    mask.endStroke();
    const QVariantList before = mask.historyBrushStack();
    // The baseline for the cancel: the second stroke must leave both this picture and the log
    // above exactly as they are, the first stroke included.
    const auto painted = parent->engineMask();

    parent->queue->setSuspended(true); // points wait in the stroke queue
    mask.beginStroke();
    mask.updateAtRelativePoint({ 0.2, 0.2 }, 0.1, 100, 0, 0.0);
    // Dated a full second after the first point, so it cannot join that point's batch and still
    // waits in the stroke queue.
    mask.updateAtRelativePoint({ 0.8, 0.8 }, 0.1, 100, 0, 1.0); // a later batch: still queued here
    EXPECT_FALSE(mask.strokeStack().isEmpty());
    // Resumed before the cancel, so the first batch may or may not have been painted by the time
    // cancelStroke runs; the outcome must be the same either way.
    parent->queue->setSuspended(false);
    mask.cancelStroke();

    EXPECT_FALSE(mask.strokeInProgress());
    EXPECT_EQ(mask.historyBrushStack(), before);
    EXPECT_TRUE(mask.strokeStack().isEmpty());
    // Unlike endStroke, which keeps the controller for further strokes, a cancel drops it.
    EXPECT_FALSE(mask.brushController());
    const auto after = parent->engineMask();
    ASSERT_TRUE(after && painted);
    EXPECT_EQ(*after, *painted);

    // The next stroke starts clean: only its own point is painted and logged.
    mask.beginStroke();
    mask.updateAtRelativePoint({ 0.5, 0.5 }, 0.1, 100, 0);
    mask.endStroke();
    EXPECT_EQ(
        ids(mask.historyBrushStack()).mid(before.size()), L({ "BeginStroke", "BrushAtPoint", "EndStroke" }));
}

// While the fourth argument is true the gradient only follows the drag. The log gets its three
// entries when applyGradient commits, however many positions were shown before.
TEST(QXLayerMaskLog, ADraggedGradientLogsOnlyItsCommittedCall)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    parent->nextPass();
    for (int i = 0; i < 10; ++i)
        mask.generateGradientWithBlend(0.2, { 0.1 * i, 0.5 }, 15.0, true, false);
    EXPECT_TRUE(mask.historyBrushStack().isEmpty()); // nothing until committed
    EXPECT_TRUE(mask.isGradientStroke());
    // The values expected below come from this call: x 0.4, rotation 30 and blend 0.3, not the
    // last dragged 0.9, 15 and 0.2. Its final argument is the one logged as gradientSubtract.
    mask.generateGradientWithBlend(0.3, { 0.4, 0.6 }, 30.0, false, true);
    mask.applyGradient();
    parent->settle();

    const QVariantList log = mask.historyBrushStack();
    ASSERT_EQ(ids(log), L({ "BeginStroke", "DrawGradientID", "EndStroke" }));
    const QVariantMap gradient = log[1].toMap();
    EXPECT_EQ(gradient.value("relativePointX").toDouble(), double(0.4f));
    EXPECT_EQ(gradient.value("gradientRotation").toDouble(), 30.0);
    EXPECT_EQ(gradient.value("gradientBlend").toDouble(), double(0.3f));
    EXPECT_EQ(gradient.value("gradientSubtract").toBool(), true);
    EXPECT_EQ(parent->stepNames(), L({ "Layer: Brush Stroke" }));

    // For the radial form the last argument marks the drag and the one before it is the invert
    // flag, unlike the order in the linear call.
    mask.generateRadialGradientWithPoint({ 0.5, 0.5 }, 10, 0.1, 0.3, 1.5, true, true);
    mask.generateRadialGradientWithPoint({ 0.5, 0.5 }, 10, 0.1, 0.3, 1.5, true, false);
    mask.applyGradient();
    EXPECT_EQ(
        ids(mask.historyBrushStack()).mid(3), L({ "BeginStroke", "DrawRadialGradientID", "EndStroke" }));
    // Entries 0 to 2 belong to the linear gradient and entry 3 is the new BeginStroke, so the
    // radial gradient is entry 4.
    EXPECT_EQ(mask.historyBrushStack()[4].toMap().value("gradientIsInvert").toBool(), true);
}

// Clear and fill overwrite every pixel, so earlier entries and the raster no longer matter and
// both are dropped. An invert depends on the pixels beneath it and must keep them.
TEST(QXLayerMaskLog, ClearAndFillStartTheLogAfreshInvertAppends)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    // Gives the mask a raster name first; otherwise the checks that an invert keeps it and a clear
    // drops it would prove nothing.
    ASSERT_TRUE(mask.saveMaskForce(true));
    const QString raster = mask.historyMaskName();
    ASSERT_FALSE(raster.isEmpty());

    mask.invertMask();
    EXPECT_EQ(mask.historyMaskName(), raster); // an invert applies on top of the raster
    EXPECT_EQ(ids(mask.historyBrushStack()), L({ "InvertMask" }));
    EXPECT_TRUE(mask.paintingStarted());
    auto engine = parent->engineMask();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->at(3, 3), 1.0f);

    parent->nextPass();
    // Painting right after the clear, within the same pass: the log starts with the clear.
    mask.clearMaskWithNextDelete(false);
    EXPECT_TRUE(mask.historyMaskName().isEmpty());
    EXPECT_FALSE(mask.historyMaskPtr());
    mask.beginStroke();
    mask.updateAtRelativePoint({ 0.5, 0.5 }, 0.1, 100, 0);
    mask.endStroke();
    EXPECT_EQ(ids(mask.historyBrushStack()), L({ "ClearMask", "BeginStroke", "BrushAtPoint", "EndStroke" }));
    EXPECT_TRUE(mask.historyMaskName().isEmpty());
    engine = parent->engineMask();
    ASSERT_TRUE(engine);
    // This corner was 1 after the invert, so 0 shows the clear took effect, while (32, 24), the
    // centre of the 64 × 48 canvas, shows the dab painted after it.
    EXPECT_EQ(engine->at(3, 3), 0.0f);
    EXPECT_GT(engine->at(32, 24), 0.5f);

    parent->nextPass();
    mask.fillMask();
    parent->settle();
    EXPECT_EQ(ids(mask.historyBrushStack()), L({ "FillMask" }));
    EXPECT_TRUE(mask.historyMaskName().isEmpty());
    engine = parent->engineMask();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->at(60, 40), 1.0f);
    parent->nextPass();
    // The stroke adds no step of its own: it was made in the same pass as the clear, whose name
    // stands for both.
    EXPECT_EQ(
        parent->stepNames(), L({ "Layer: Mask Inverted", "Layer: Mask Cleared", "Layer: Mask Filled" }));
}

// One change is seen in three places: by observers of the mask, by observers of the layer, and in
// the layer's own change report. Only the report carries the extra
// kQXLayerMaskDidChangeNotification key; the posted info stays as the caller gave it.
TEST(QXLayerMaskReports, ChangesClimbToTheLayerAndAreAnnounced)
{
    const auto parent = makeParent();
    parent->createEngineMask(0.0f);
    QXLayerMask& mask = *parent->mask;
    int maskPosts = 0, layerPosts = 0;
    QVariantMap layerInfo;
    auto& center = QXNotificationCenter::defaultCenter();
    const auto a = center.addObserver(
        kQXLayerMaskDidChangeNotification, &mask, [&](const QXNotification&) { ++maskPosts; });
    const auto b
        = center.addObserver(kQXLayerMaskDidChangeNotification, parent.get(), [&](const QXNotification& n) {
              ++layerPosts;
              layerInfo = n.userInfo;
          });
    mask.updateMaskDeleted(true);
    parent->settle();
    EXPECT_EQ(maskPosts, 1);
    EXPECT_EQ(layerPosts, 1);
    EXPECT_EQ(layerInfo, (QVariantMap { { "kQXLayerMaskDeleted", true } })); // the caller's info alone
    ASSERT_FALSE(parent->didChanges.empty());
    EXPECT_EQ(parent->didChanges.back(),
        (QVariantMap { { "kQXLayerMaskDeleted", true }, { "kQXLayerMaskDidChangeNotification", true } }));

    parent->didChanges.clear();
    mask.setDensity(50);
    parent->settle();
    ASSERT_FALSE(parent->didChanges.empty());
    EXPECT_TRUE(parent->didChanges.back().value("kQXLayerMaskSettingsDidChange").toBool());
    // Both observers write to locals of this test by reference, so they must not outlive it.
    center.removeObserver(a);
    center.removeObserver(b);
}

// The extra enter keeps the group from emptying before the clear has joined it. After the matching
// leave only the clear's own work holds the group, so the block can run only once that is done.
TEST(QXLayerMaskReports, ClearIsInsideTheSharedDispatchGroup)
{
    const auto parent = makeParent();
    parent->createEngineMask(1.0f);
    bool notified = false;
    size_t reportsWhenNotified = 0;
    QXDodgeBurnDispatchGroup::shared().enter(); // hold the group while the clear runs
    QXDodgeBurnDispatchGroup::shared().notifyOnQueue(nullptr, [&] {
        notified = true;
        // Counted inside the block, because a count taken after the wait could include reports
        // that came later than the notification.
        reportsWhenNotified = parent->didChanges.size();
    });
    parent->mask->clearMaskWithNextDelete(true);
    QXDodgeBurnDispatchGroup::shared().leave();
    ASSERT_TRUE(testsupport::waitUntil([&] { return notified; }));
    ASSERT_GE(reportsWhenNotified, 1u); // the clear had reported before the group emptied
    EXPECT_EQ(parent->didChanges.front().value("kQXLayerMaskDeleted").toBool(), true);
    EXPECT_EQ(parent->didChanges.front().value("kQXLayerMaskDidChangeNotification").toBool(), false);
    EXPECT_FALSE(parent->mask->paintingStarted()); // deleting is not painting
}

TEST(QXLayerMaskPolygon, FillsThePixelsThePathHolds)
{
    const auto parent = makeParent();
    QPainterPath path;
    // The right and bottom edges, x = 6 and y = 4, are exclusive: 4 columns by 3 rows give the 12
    // pixels counted below.
    path.addRect(QRectF(2, 1, 4, 3)); // columns 2..5, rows 1..3
    std::shared_ptr<QXIPMask> made;
    parent->mask->generatePolygon(path, QSizeF(8, 6), QRectF(), [&](std::shared_ptr<QXIPMask> m) {
        made = m;
        return false;
    });
    ASSERT_TRUE(made && made->hasCompleteBuffer());
    const std::vector<float>& v = *made->buffer();
    int inside = 0;
    for (float value : v)
        inside += value == 1.0f;
    EXPECT_EQ(inside, 12);
    // Values lie row by row, 8 to a row. Indexes 10 and 29 are the first and last pixels inside; 2
    // lies just above the rectangle and 14 just right of it.
    EXPECT_EQ(v[1 * 8 + 2], 1.0f);
    EXPECT_EQ(v[3 * 8 + 5], 1.0f);
    EXPECT_EQ(v[0 * 8 + 2], 0.0f);
    EXPECT_EQ(v[1 * 8 + 6], 0.0f);
}

TEST(QXIPMaskArithmetic, UnionAndIntersectClampAndRefuseOtherSizes)
{
    const QXIPMask a(QSizeF(2, 1), std::vector<float> { 0.7f, 0.6f });
    const QXIPMask b(QSizeF(2, 1), std::vector<float> { 0.6f, 0.7f });
    const auto u = a.unionMask(b);
    ASSERT_TRUE(u);
    // Union adds and caps at 1: 0.7 + 0.6 = 1.3 becomes 1. Taking the larger value would give 0.7.
    EXPECT_EQ(*u->buffer(), (std::vector<float> { 1.0f, 1.0f }));
    const auto i = a.intersectMask(b);
    ASSERT_TRUE(i);
    // The expected values are those of a subtraction floored at 0: 0.7 - 0.6 = 0.1, and 0.6 - 0.7
    // becomes 0. The order of the operands therefore matters.
    EXPECT_NEAR((*i->buffer())[0], 0.1f, 1e-6f);
    EXPECT_EQ((*i->buffer())[1], 0.0f);

    const QXIPMask wide(QSizeF(3, 1), std::vector<float> { 1, 1, 1 });
    // Claims 2 × 2 but holds two values, so it is refused even when combined with itself, where
    // the sizes agree.
    const QXIPMask shortBuffer(QSizeF(2, 2), std::vector<float> { 1, 1 });
    const QXIPMask none(QSizeF(2, 1), std::nullopt);
    EXPECT_FALSE(a.unionMask(wide));
    EXPECT_FALSE(wide.unionMask(a));
    EXPECT_FALSE(a.intersectMask(wide));
    EXPECT_FALSE(shortBuffer.unionMask(shortBuffer));
    EXPECT_FALSE(a.unionMask(none));
    EXPECT_FALSE(a.intersectMask(none));
    const auto fromNothing = none.intersectMask(wide); // no receiver buffer: zeros of the other's size
    ASSERT_TRUE(fromNothing);
    EXPECT_EQ(*fromNothing->buffer(), (std::vector<float> { 0, 0, 0 }));
    EXPECT_EQ(*a.createEmptyMask()->buffer(), (std::vector<float> { 0, 0 }));
}

// Uses a group of its own, so work pending in the shared one cannot delay the notification.
TEST(QXDodgeBurnDispatchGroupTest, NotifiesOnTheGivenQueueOnceTheWorkIsDone)
{
    QXDodgeBurnDispatchGroup group;
    QXOperationQueue queue(QXOperationQueue::queueName(QStringLiteral("dodge-burn-test")));
    std::atomic<bool> ran { false };
    std::atomic<bool> onQueue { false };
    group.enter();
    group.notifyOnQueue(&queue, [&] {
        // Set before `ran`, so once the waiting test sees `ran` it can rely on this value.
        onQueue = queue.isCurrent();
        ran = true;
    });
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(ran); // still pending
    group.leave();
    ASSERT_TRUE(testsupport::waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(&QXDodgeBurnDispatchGroup::shared(), &QXDodgeBurnDispatchGroup::shared());
}
