/*
 * Checks the clone and stamp processor: coordinate conversions, recording and batching of strokes,
 * delivery of results, previews, and undo and redo through a history manager. Strokes are recorded
 * on a brush stack and painted on the processor's queue, while results come back on the main
 * thread, so the tests call settle before they look at pixels or counters. Most painted images are
 * compared with expectedImage, which paints the same strokes on a fresh processor. Canvas
 * coordinates start at the bottom left and engine rows at the top, so many expected numbers
 * contain a flip.
 */
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"
#include "tests/ravx/RenderFixtures.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using P = QXCloneAndStampProcessor;

namespace {

// Canvas size in pixels. Dabs are given as fractions of it, so canvas pixel (110, 50) is written {
// 110.0 / W, 50.0 / H }, about (0.69, 0.42).
constexpr int W = 160, H = 120;

struct Dab {
    QPointF relative; // bottom-left origin
    double radius = 0.1, opacity = 100, softness = 0;
};

// What the tool does in order: clone point, stamp point, strokes of dabs.
struct Stroke {
    // Without a value, paint sets no stamp point and the one set earlier on the processor stays in
    // force.
    std::optional<QPointF> stampPoint;
    std::vector<Dab> dabs;
};

std::shared_ptr<ravx::RGBImageData> fixtureImage() { return ravxtest::patternImage(W, H); }

void paint(P& processor, const Stroke& s);
void settle(P& processor);
std::shared_ptr<const ravx::RGBImageData> appliedPixels(P& processor);

// The same actions on a processor of their own, painted live with nothing in the way.
std::shared_ptr<const ravx::RGBImageData> expectedImage(const QPointF& clonePoint, const std::vector<Stroke>& strokes)
{
    // Comparing with this image shows that two routes to the same strokes agree. The checks of
    // single pixels against fixtureImage tie the result to actual image content.
    auto processor = P::create(fixtureImage(), nullptr);
    processor->setClonePoint(clonePoint);
    for (const Stroke& s : strokes)
        paint(*processor, s);
    settle(*processor);
    return appliedPixels(*processor);
}

void paint(P& processor, const Stroke& s)
{
    // The stamp point has to be in place before beginStroke, as the recorded stack is replayed in
    // this order.
    if (s.stampPoint)
        processor.setStampPoint(*s.stampPoint);
    processor.beginStroke();
    for (const Dab& d : s.dabs)
        processor.updateAtRelativePoint(d.relative, d.radius, d.opacity, d.softness);
    processor.endStroke();
}

// Everything queued has run and its deliveries on the main thread have been made.
void settle(P& processor)
{
    // Draining the queue is not enough, because its operations hand their results to the main
    // thread. The marker is posted after those deliveries, so once it has run they have run too.
    processor.queue().waitUntilAllOperationsAreFinished();
    std::atomic<bool> delivered { false };
    qxdispatch::asyncMain([&] { delivered = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return delivered.load(); }));
}

std::shared_ptr<const ravx::RGBImageData> appliedPixels(P& processor)
{
    std::shared_ptr<QXIPLayer> layer;
    // Kept apart from the layer, since the completion may bring a null layer and the wait must
    // still end.
    bool called = false;
    processor.createResultingLayerWithCompletion([&](std::shared_ptr<QXIPLayer> l) {
        EXPECT_TRUE(qxdispatch::isMainThread());
        layer = std::move(l);
        called = true;
    });
    // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a
    // value. After a timeout the layer is null and so is the returned image.
    EXPECT_TRUE(testsupport::waitUntil([&] { return called; }));
    const auto image = layer ? std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer()) : nullptr;
    EXPECT_TRUE(std::dynamic_pointer_cast<QXIPImageLayer>(layer));
    return image ? image->sourcePixels() : nullptr;
}

// The action names of a brush stack, in order. An entry that is not a map yields an empty string
// instead of being skipped, so positions still match the stack.
QStringList ids(const QVariantList& stack)
{
    QStringList out;
    for (const QVariant& entry : stack)
        out << entry.toMap().value(P::kIDKey).toString();
    return out;
}

// Counts one notification name posted by one processor.
struct Counter {
    // Declared before token so that it is initialised before the observer is registered.
    int count = 0;
    quint64 token;
    // The observer captures this object's address, so a Counter has to stay where it was built
    // until its destructor removes the observer. Placing one in a block limits the count to the
    // actions in that block.
    Counter(const QString& name, const P* sender)
        : token(QXNotificationCenter::defaultCenter().addObserver(name, sender,
                                                                  [this](const QXNotification&) { ++count; }))
    {
    }
    ~Counter() { QXNotificationCenter::defaultCenter().removeObserver(token); }
};

const QPointF kClone { 40, 70 };
// The first dab sits on the stamp point and the second 4 pixels right of it and 2 up. With kClone,
// the source lies 70 pixels to the left and 20 up from where the dab paints.
const Stroke kStrokeA { QPointF(110, 50), { { { 110.0 / W, 50.0 / H } }, { { 114.0 / W, 52.0 / H } } } };
// Has no stamp point of its own, so it is painted after kStrokeA, whose stamp point it goes on
// using.
const Stroke kStrokeB { std::nullopt, { { { 60.0 / W, 30.0 / H }, 0.08, 60, 40 } } };

} // namespace

TEST(QXCloneAndStampProcessor, ConversionsBetweenCanvasAndEngine)
{
    // Clone and stamp points share one conversion: the pixel the point lies in, flipped,
    // kept inside the canvas.
    struct PointCase {
        QPointF point;
        ravx::_Point<int> engine;
    };
    const QSizeF canvas(1500, 1000);
    // The row is the canvas height minus 1 minus the whole part of y: 1000 − 1 − 20 = 979, also
    // for 20.25. Points outside end on the nearest edge pixel, so y = 1000 gives row 0. Values
    // that are not finite count as 0 instead, which is why INFINITY gives row 999 and not row 0.
    for (const PointCase& c : { PointCase { { 10, 20 }, { 10, 979 } }, PointCase { { 10.5, 20.25 }, { 10, 979 } },
                                PointCase { { 0, 0 }, { 0, 999 } }, PointCase { { 1499.9, 999.9 }, { 1499, 0 } },
                                PointCase { { 1500, 1000 }, { 1499, 0 } }, PointCase { { -5, -0.5 }, { 0, 999 } },
                                PointCase { { 1e12, -1e12 }, { 1499, 999 } },
                                PointCase { { std::nan(""), INFINITY }, { 0, 999 } } })
        EXPECT_EQ(P::enginePointForCanvasPoint(c.point, canvas), c.engine) << c.point.x() << "," << c.point.y();
    // A default QSizeF is invalid and has no pixel to clamp to; the result is then the origin.
    EXPECT_EQ(P::enginePointForCanvasPoint({ 5, 5 }, QSizeF()), (ravx::_Point<int> { 0, 0 }));

    // Relative points are flipped as fractions, 1 − 0.75 = 0.25, without the minus 1 that whole
    // pixels need.
    EXPECT_EQ(P::enginePointForRelativePoint({ 0.25, 0.75 }), (ravx::_Point<float> { 0.25f, 0.25f }));
    // A rectangle is flipped by its far edge: 1000 − 20 − 40 = 940. The same sum turns it back, as
    // the next check shows.
    EXPECT_EQ(P::ravxRoiFromRoi({ 10, 20, 30, 40 }, 1000), (ravx::_Rect<float> { 10, 940, 30, 40 }));
    EXPECT_EQ(P::roiFromRavxRoi({ 10, 940, 30, 40 }, 1000), QRectF(10, 20, 30, 40));

    // Update rectangles: the whole output travels as the zero rectangle.
    EXPECT_EQ(P::updateRectFromRavxRect({ 0, 0, 640, 500 }, QSizeF(640, 500)), QRectF());
    // 500 − 20 − 40 = 440. A part of the output keeps its real numbers, unlike the full output
    // above.
    EXPECT_EQ(P::updateRectFromRavxRect({ 10, 20, 30, 40 }, QSizeF(640, 500)), QRectF(10, 440, 30, 40));
    EXPECT_EQ(P::ravxRectFromUpdateRect(QRectF(), QSizeF(640, 500)), ravx::RectZero);
    EXPECT_EQ(P::ravxRectFromUpdateRect(QRectF(10, 440, 30, 40), QSizeF(640, 500)),
              (ravx::_Rect<int> { 10, 20, 30, 40 }));
    // The flip comes before the fractions are cut: 500 − 440.2 − 40.5 = 19.3, so the top is 19.
    // Cutting first would give 500 − 440 − 40 = 20.
    EXPECT_EQ(P::ravxRectFromUpdateRect(QRectF(10.7, 440.2, 30.9, 40.5), QSizeF(640, 500)),
              (ravx::_Rect<int> { 10, 19, 30, 40 }));
}

TEST(QXCloneAndStampProcessor, CloneAndStampAtOnePointCopyThePixelsOntoThemselves)
{
    // Were the two points a row apart, this stroke would shift the image by a row.
    auto processor = P::create(fixtureImage(), nullptr);
    int results = 0;
    processor->setResultCallback([&](auto, QRectF, QSizeF, QRectF) { ++results; });
    // Equal clone and stamp points give an offset of zero, so each dab writes the pixels that are
    // already there.
    processor->setClonePoint({ 80.5, 60.25 });
    paint(*processor, { QPointF(80.5, 60.25), { { { 0.5, 0.5 }, 0.2 }, { { 0.55, 0.5 }, 0.2 } } });
    settle(*processor);
    EXPECT_EQ(results, 0); // a stroke that changes no pixel delivers nothing
    EXPECT_EQ(*appliedPixels(*processor), *fixtureImage());
}

TEST(QXCloneAndStampProcessor, BrushStackCountsTowardsApply)
{
    auto processor = P::create(fixtureImage(), nullptr);
    EXPECT_FALSE(processor->enoughChangesForApply());
    processor->setClonePoint(kClone);
    processor->setClonePoint(kClone); // the same point records nothing
    processor->setStampPoint({ 110, 50 });
    // One entry each for the clone and the stamp point. Points alone are not enough for an apply;
    // the stroke below adds its begin, one dab and its end, which makes 5.
    EXPECT_EQ(processor->historyBrushStack().size(), 2);
    EXPECT_FALSE(processor->enoughChangesForApply());
    processor->beginStroke();
    processor->updateAtRelativePoint({ 0.5, 0.5 }, 0.1, 80, 30);
    processor->endStroke();
    EXPECT_EQ(processor->historyBrushStack().size(), 5);
    EXPECT_TRUE(processor->enoughChangesForApply());
    EXPECT_EQ(ids(processor->historyBrushStack()),
              QStringList({ "SetClonePoint", "SetStampPoint", "BeginStroke", "BrushAtPoint", "EndStroke" }));

    const QVariantMap clone = processor->historyBrushStack().at(0).toMap();
    // The coordinate is stored as a float, so the type is checked as well as the value. 70 is
    // exact in a float and can be compared as a double.
    EXPECT_EQ(clone.value(P::kAbsolutePointXKey).typeId(), QMetaType::Float);
    EXPECT_EQ(clone.value(P::kAbsolutePointYKey).toDouble(), 70.0);
    const QVariantMap point = processor->historyBrushStack().at(3).toMap();
    EXPECT_EQ(point.value(P::kOpacityKey).toFloat(), 80.0f);
    EXPECT_EQ(point.value(P::kSoftnessKey).toFloat(), 30.0f);
    // Compared as a float because 0.1 has no exact binary form: 0.1f widened to a double does not
    // equal 0.1.
    EXPECT_EQ(point.value(P::kRelativeBrushRadiusKey).toFloat(), 0.1f);
    EXPECT_TRUE(point.value(P::kDateKey).toDateTime().isValid());
    settle(*processor);
    // strokeStack holds the points still waiting to be painted, so it empties, while the history
    // stack keeps its five entries.
    EXPECT_TRUE(processor->strokeStack().isEmpty());
}

TEST(QXCloneAndStampProcessor, PointsArrivingWithinATenthOfASecondArePaintedTogether)
{
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    QVariantList pending;
    for (int ms : { 0, 50, 90, 160, 200, 261 })
        pending << QVariantMap { { P::kIDKey, P::kBrushAtPointID }, { P::kDateKey, t0.addMSecs(ms) } };
    // Each call takes its batch off the front of pending, so 6 points go as 3, 2 and 1. The tenth
    // of a second runs from the first point of a batch, not from the previous one: 261 is just 61
    // ms after 200, but 101 ms after 160.
    EXPECT_EQ(P::takeStrokeBatch(pending).size(), 3); // 0, 50, 90
    EXPECT_EQ(P::takeStrokeBatch(pending).size(), 2); // 160, 200 (261 is more than 0.1 s after 160)
    EXPECT_EQ(P::takeStrokeBatch(pending).size(), 1);
    EXPECT_TRUE(P::takeStrokeBatch(pending).isEmpty());

    // While a batch is painted the next points wait, and then go together; every point
    // is painted once and in order.
    auto processor = P::create(fixtureImage(), nullptr);
    std::atomic<bool> release { false };
    // Occupies the queue until release turns true, so that the points sent below pile up behind
    // the first one.
    processor->queue().addOperation([&] { release.wait(false); });
    processor->setClonePoint(kClone);
    processor->setStampPoint(*kStrokeA.stampPoint);
    processor->beginStroke();
    Stroke stroke { kStrokeA.stampPoint, {} };
    for (int i = 0; i < 6; ++i) {
        const Dab d { { (100.0 + 3 * i) / W, (50.0 + i) / H } };
        stroke.dabs.push_back(d);
        processor->updateAtRelativePoint(d.relative, d.radius, d.opacity, d.softness);
    }
    // Of the 6 points, the first was taken at once because nothing was being painted. The other 5
    // stay on the stack until it is done.
    EXPECT_EQ(processor->strokeStack().size(), 5); // the first point is in flight
    // The value has to change before the notify, since a woken wait looks at it again and goes on
    // sleeping while it is still false.
    release = true;
    release.notify_all();
    // Taking the next batch may need the main thread, so the wait lets the event loop turn instead
    // of blocking.
    ASSERT_TRUE(testsupport::waitUntil([&] { return processor->strokeStack().isEmpty(); }));
    processor->endStroke();
    settle(*processor);
    EXPECT_EQ(*appliedPixels(*processor), *expectedImage(kClone, { stroke }));
}

TEST(QXCloneAndStampProcessor, ResultsArriveOnTheMainThreadInOrder)
{
    auto processor = P::create(fixtureImage(), nullptr);
    std::vector<QRectF> regions;
    std::vector<QSizeF> sizes;
    bool allOnMain = true;
    processor->setResultCallback([&](std::shared_ptr<QXIPImage> image, QRectF roi, QSizeF size, QRectF) {
        allOnMain &= qxdispatch::isMainThread();
        EXPECT_TRUE(image);
        if (image) {
            EXPECT_EQ(image->size(), size);
        }
        regions.push_back(roi);
        sizes.push_back(size);
    });
    std::vector<QRectF> asked;
    processor->setClonePoint(kClone);
    for (int i = 0; i < 6; ++i) {
        // Every round asks for its own region and size; round 2, for instance, uses (8, 4, 92, 80)
        // and 52 × 40. A result that is lost, doubled, out of order or given the settings of a
        // later round would make the lists differ.
        const QRectF roi(4 * i, 2 * i, 100 - 4 * i, 80);
        processor->setRoi(roi);
        processor->setSize(QSizeF(50 + i, 40));
        asked.push_back(roi);
        // Alternately a painted stroke and a redraw without a preview.
        if (i % 2 == 0)
            paint(*processor, { QPointF(110 + i, 50), { { { (110.0 + i) / W, 50.0 / H } } } });
        else
            processor->cancelPreview();
    }
    settle(*processor);
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(regions, asked);
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], QSizeF(50 + double(i), 40));
}

TEST(QXCloneAndStampProcessor, UpdateResultDeliversTheThreeImagesAndTheAppliedLayerEqualsThePainting)
{
    auto processor = P::create(fixtureImage(), nullptr);
    // The rectangles start at (1, 1, 1, 1) because the expected value is the zero rectangle. With
    // a default start, the checks would pass even if no callback had run.
    std::shared_ptr<QXIPImage> result, original, preview;
    QRectF resultRect(1, 1, 1, 1), previewRect(1, 1, 1, 1);
    processor->setResultCallback([&](auto image, QRectF, QSizeF, QRectF rect) {
        result = image;
        resultRect = rect;
    });
    processor->setOriginalCallback([&](auto image, QRectF, QSizeF) { original = image; });
    processor->setPreviewCallback([&](auto image, QRectF rect) {
        preview = image;
        previewRect = rect;
    });
    processor->setRoi(QRectF(0, 0, W, H));
    processor->setSize(QSizeF(W, H));
    processor->setClonePoint(kClone);
    paint(*processor, kStrokeA);
    paint(*processor, kStrokeB);
    settle(*processor);
    ASSERT_TRUE(preview);
    // The preview keeps the canvas's 4:3 shape: 160 × 3.125 = 500 and 120 × 3.125 = 375.
    EXPECT_EQ(preview->size(), QSizeF(500, 375));
    processor->updateResult();
    settle(*processor);
    ASSERT_TRUE(result && original && preview);
    // The zero rectangle stands for the whole output, so updateResult has announced a full redraw.
    EXPECT_EQ(resultRect, QRectF());
    EXPECT_EQ(previewRect, QRectF());

    const auto expected = expectedImage(kClone, { kStrokeA, kStrokeB });
    // Rules out that both images agree just because the strokes painted nothing.
    EXPECT_NE(*expected, *fixtureImage());
    // Stroke A's first dab sits on engine pixel (110, 70) and carries the clone point's
    // pixel: offset (40 − 110, 70 − 50) in canvas pixels, a flip of the rows for the engine.
    EXPECT_EQ(expected->at(110, 70), fixtureImage()->at(40, 50));
    EXPECT_EQ(*result->imageData(), *expected);
    EXPECT_EQ(*original->imageData(), *fixtureImage());
    const auto applied = appliedPixels(*processor);
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, *expected);
    EXPECT_EQ(*applied, *result->imageData());
}

TEST(QXCloneAndStampProcessor, PreviewShowsTheFootprintAndNeverReachesTheLayer)
{
    auto processor = P::create(fixtureImage(), nullptr);
    std::shared_ptr<QXIPImage> shown;
    QRectF shownRect;
    processor->setResultCallback([&](auto image, QRectF, QSizeF, QRectF rect) {
        shown = image;
        shownRect = rect;
    });
    processor->setRoi(QRectF(0, 0, W, H));
    processor->setSize(QSizeF(W, H));
    processor->setClonePoint(kClone);
    processor->setStampPoint({ 110, 50 });
    processor->updateResult();
    settle(*processor);
    // The added half pixel puts the dab on the middle of a pixel: 120 − 50.5 = 69.5 lies in row
    // 69, whereas 50 / H would land on row 70.
    processor->previewAtRelativePoint({ 110.5 / W, 50.5 / H }, 0.1, 100, 0);
    settle(*processor);
    ASSERT_TRUE(shown);
    // The dab centred on canvas pixel (110, 50) from the bottom, row 69 from the top,
    // shows the clone point's pixel (40, 70), row 49.
    EXPECT_EQ(shown->imageData()->at(110, 69), fixtureImage()->at(40, 49));
    // The rectangle is in canvas coordinates from the bottom left, so it is compared with the
    // unflipped dab centre.
    EXPECT_TRUE(shownRect.contains(110.5, 50.5));
    EXPECT_EQ(*appliedPixels(*processor), *fixtureImage());
    processor->cancelPreview();
    settle(*processor);
    // The footprint has to vanish from the shown image as well, leaving the untouched fixture.
    EXPECT_EQ(*shown->imageData(), *fixtureImage());
    EXPECT_EQ(processor->historyBrushStack().size(), 2); // hovering records nothing
}

TEST(QXCloneAndStampProcessor, EraseFlagIsTheToolsOnly)
{
    auto processor = P::create(fixtureImage(), nullptr);
    EXPECT_FALSE(processor->isEraseMode());
    // expectedImage leaves erase mode off, so equal pixels at the end show that the flag does not
    // change what a stroke paints.
    processor->setEraseMode(true);
    EXPECT_TRUE(processor->isEraseMode());
    processor->setClonePoint(kClone);
    paint(*processor, kStrokeA);
    settle(*processor);
    EXPECT_EQ(*appliedPixels(*processor), *expectedImage(kClone, { kStrokeA }));
}

// A processor joined to a history manager in both directions: the processor registers its actions
// with the manager, and the manager asks it, as delegate, to save, restore and remove states.
class QXCloneAndStampHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        processor = P::create(fixtureImage(), nullptr);
        history = std::make_shared<QXHistoryManager>();
        processor->setHistoryManager(history);
        history->setDelegate(processor);
    }
    void TearDown() override
    {
        nextPass();
        // A render still running when the program exits meets the engine's thread pool gone.
        processor->queue().waitUntilAllOperationsAreFinished();
    }
    void nextPass()
    {
        // Registration stays closed after a step until the event loop has turned. Actions taken
        // before that join the same step, so tests call this wherever they want a new one.
        ASSERT_TRUE(testsupport::waitUntil([this] { return !history->disableHistoryRegistration(); }));
    }
    QStringList stepNames() const
    {
        QStringList names;
        for (const QXHistoryStep& step : history->historyDictsArray())
            names << step.actionName.value_or(QString());
        return names;
    }

    std::shared_ptr<P> processor;
    std::shared_ptr<QXHistoryManager> history;
};

TEST_F(QXCloneAndStampHistory, UndoAndRedoReplayTheStrokesAndPostOnce)
{
    // A pass between the actions gives each its own step: clone point, stroke A, stroke B.
    processor->setClonePoint(kClone);
    nextPass();
    paint(*processor, kStrokeA);
    nextPass();
    paint(*processor, kStrokeB);
    nextPass();
    settle(*processor);
    // setStampPoint and beginStroke in one pass of the event loop are one step.
    EXPECT_EQ(stepNames(), QStringList({ "Clone point updated", "Brush stroke with new Stamp point", "Brush stroke" }));
    const auto afterB = appliedPixels(*processor);
    EXPECT_EQ(*afterB, *expectedImage(kClone, { kStrokeA, kStrokeB }));

    // Every state file holds the brush stack alone.
    const auto first = QXHistoryStateFile::read(history->historyPath(), history->historyDictsArray().at(2).uuid);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->keys(), QStringList({ "HistoryBrushStack" }));
    EXPECT_EQ(ids(first->value(P::kHistoryBrushStackKey).toList()),
              QStringList({ "SetClonePoint", "SetStampPoint", "BeginStroke", "BrushAtPoint", "BrushAtPoint",
                            "EndStroke" }));

    std::vector<std::shared_ptr<QXIPImage>> results;
    // Installed after the painting, so that the list holds just what the undo delivers.
    processor->setResultCallback([&](auto image, QRectF, QSizeF, QRectF) { results.push_back(image); });
    processor->setRoi(QRectF(0, 0, W, H));
    processor->setSize(QSizeF(W, H));
    {
        // The block ends this count before the redo below starts its own.
        Counter updated(P::kQXCloneAndStampHistoryUpdated, processor.get());
        history->undo();
        nextPass();
        settle(*processor);
        EXPECT_EQ(updated.count, 1);
    }
    // Three actions put the history at level 3, and the undo takes it down by one. The stack then
    // has the 6 entries read from the file above.
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    EXPECT_EQ(ids(processor->historyBrushStack()).size(), 6);
    // The replay paints without previews; the result comes once, after it.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(*results.front()->imageData(), *expectedImage(kClone, { kStrokeA }));
    EXPECT_EQ(*appliedPixels(*processor), *expectedImage(kClone, { kStrokeA }));
    EXPECT_EQ(stepNames().size(), 4); // the live state kept for redo; the replay recorded nothing

    {
        Counter updated(P::kQXCloneAndStampHistoryUpdated, processor.get());
        history->redo();
        nextPass();
        settle(*processor);
        EXPECT_EQ(updated.count, 1);
    }
    EXPECT_EQ(*appliedPixels(*processor), *afterB);

    // Back to the unedited image and on from there with a new stroke.
    history->setCurrentLevelOfHistory(0);
    nextPass();
    settle(*processor);
    EXPECT_TRUE(processor->historyBrushStack().isEmpty());
    EXPECT_EQ(processor->clonePoint(), QPointF());
    EXPECT_EQ(*appliedPixels(*processor), *fixtureImage());
}

TEST_F(QXCloneAndStampHistory, SaveThenRestoreReplaysOnlyWhatDiffers)
{
    processor->setClonePoint(kClone);
    paint(*processor, kStrokeA);
    nextPass();
    // Cuts off the braces and keeps the 36 characters between them.
    const QString uuid = QStringLiteral("{6a1e1c3e-47a4-4f37-9a4d-0d3c2f9f1b21}").mid(1, 36);
    std::optional<QVariantMap> saved;
    // Calls the delegate method directly, without the manager. The completion runs before the call
    // returns, which is why the result is checked without a wait.
    processor->historyManagerSaveStateForHistoryWithUUID(*history, uuid,
                                                         [&](const std::optional<QVariantMap>& s) { saved = s; });
    ASSERT_TRUE(saved);
    const QVariantList stackA = processor->historyBrushStack();

    Counter updated(P::kQXCloneAndStampHistoryUpdated, processor.get());
    std::optional<QVariantMap> restored;
    const auto restore = [&] {
        // Cleared first, so that a value from an earlier restore can't pass for this one's.
        restored.reset();
        processor->historyManagerRestoreStateForUUID(*history, uuid,
                                                     [&](const std::optional<QVariantMap>& s) { restored = s; });
    };
    restore(); // the same actions (dates kept to the second in the file): nothing to do
    EXPECT_TRUE(restored);
    EXPECT_EQ(updated.count, 0);

    // Makes the stack differ from the saved state, so this time the restore has to replay and
    // posts one update.
    paint(*processor, kStrokeB);
    nextPass();
    restore();
    EXPECT_TRUE(restored);
    EXPECT_EQ(updated.count, 1);
    settle(*processor);
    EXPECT_EQ(*appliedPixels(*processor), *expectedImage(kClone, { kStrokeA }));
    EXPECT_EQ(processor->historyBrushStack().size(), stackA.size());

    // Another manager gets nothing and changes nothing.
    QXHistoryManager other;
    // Filled in beforehand, so that finding it empty proves the completion ran and reported
    // nothing. The same is done with restored below.
    saved = QVariantMap();
    processor->historyManagerSaveStateForHistoryWithUUID(other, uuid,
                                                         [&](const std::optional<QVariantMap>& s) { saved = s; });
    EXPECT_FALSE(saved);
    restored = QVariantMap();
    processor->historyManagerRestoreStateForUUID(other, uuid, [&](const std::optional<QVariantMap>& s) { restored = s; });
    EXPECT_FALSE(restored);

    // A state that is not a brush stack, or no file at all, leaves the painting as it is.
    const QString broken = QStringLiteral("0b7c6f0e-9d51-4a0c-8a53-1f2a3b4c5d6e");
    // A readable state file whose stack entry is a number instead of a list.
    ASSERT_TRUE(QXHistoryStateFile::write(history->historyPath(), broken, { { P::kHistoryBrushStackKey, 7 } }));
    const QString missing = QStringLiteral("1b7c6f0e-9d51-4a0c-8a53-1f2a3b4c5d6e");
    for (const QString& id : { broken, missing, QStringLiteral("../../etc/passwd") }) {
        restored = QVariantMap();
        processor->historyManagerRestoreStateForUUID(*history, id,
                                                     [&](const std::optional<QVariantMap>& s) { restored = s; });
        EXPECT_FALSE(restored) << qPrintable(id);
    }
    // Still the one update from the successful restore: none of the three failed ones replayed or
    // posted anything.
    EXPECT_EQ(updated.count, 1);
    EXPECT_EQ(processor->historyBrushStack().size(), stackA.size());

    // Unknown entries are skipped on replay.
    QVariantList withUnknown = stackA;
    withUnknown.insert(1, QVariantMap { { P::kIDKey, QStringLiteral("Whatever") } });
    withUnknown.insert(2, QStringLiteral("not an entry"));
    // Setting a differing stack replays it and posts one update, here the second. The strays
    // change nothing, so the pixels match stroke A alone.
    processor->setHistoryBrushStack(withUnknown);
    settle(*processor);
    EXPECT_EQ(updated.count, 2);
    EXPECT_EQ(*appliedPixels(*processor), *expectedImage(kClone, { kStrokeA }));
}

TEST_F(QXCloneAndStampHistory, StatesTheHistoryDropsAreDeleted)
{
    processor->setClonePoint(kClone);
    nextPass();
    paint(*processor, kStrokeA);
    nextPass();
    paint(*processor, kStrokeB);
    nextPass();
    // The state saved for stroke B, at index 2. The two undos below go from level 3 to level 1,
    // which leaves this step among those that can be redone.
    const QString dropped = history->historyDictsArray().at(2).uuid;
    const QString stateFile = QXHistoryStateFile::path(history->historyPath(), dropped);
    ASSERT_TRUE(QFile::exists(stateFile));
    history->undo();
    nextPass();
    history->undo();
    nextPass();
    // A new action drops the redo steps, and their files with them.
    processor->setClonePoint({ 20, 20 });
    nextPass();
    EXPECT_FALSE(QFile::exists(stateFile));
    // Checks the other direction too: steps that stay in the list must keep their files.
    for (const QXHistoryStep& step : history->historyDictsArray())
        EXPECT_TRUE(QFile::exists(QXHistoryStateFile::path(history->historyPath(), step.uuid)));
    // For a state that is gone the answer is an empty list, not nullopt, which would not compare
    // equal.
    EXPECT_EQ(processor->historyManagerAllTexturesFromStateUUID(*history, dropped), QStringList());
}

TEST(QXCloneAndStampProcessor, ReleasedProcessorCallsNothingBack)
{
    auto processor = P::create(fixtureImage(), nullptr);
    std::atomic<bool> release { false };
    // Holds the queue, so that everything requested below is still waiting when the processor is
    // released.
    processor->queue().addOperation([&] { release.wait(false); });
    bool called = false;
    processor->setResultCallback([&](auto, QRectF, QSizeF, QRectF) { called = true; });
    processor->setClonePoint(kClone);
    paint(*processor, kStrokeA);
    processor->updateResult();
    processor->createResultingLayerWithCompletion([&](auto) { called = true; });
    // Queued last: once the release has cancelled it, it has cancelled everything before it too.
    const auto last = processor->queue().addOperation([] {});
    // Does not keep the processor alive; it shows at the end whether a queued operation or
    // callback still does.
    std::weak_ptr<P> weak = processor;
    // The blocking operation ends once the release has cancelled everything behind it.
    QThread* releaser = QThread::create([&] {
        // The deadline lifts the block even if the cancel does not come, so the test can end
        // instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!last->isCancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        release = true;
        release.notify_all();
    });
    // Has to run before the reset, as the block is lifted from this thread.
    releaser->start();
    processor.reset();
    // The thread uses locals of this test by reference, so it must have ended before they go and
    // before it is deleted.
    releaser->wait();
    delete releaser;
    // Gives deliveries already posted to the main thread time to run, so that a late callback
    // would set called before the check.
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(called);
}
