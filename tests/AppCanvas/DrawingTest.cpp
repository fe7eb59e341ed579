#include "tests/AppCanvas/PreviewTestSupport.h"
#include "tests/AppCanvas/ToolDoubles.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/TestSupport.h"

using namespace previewtest;

namespace {

class DrawingTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        tooldoubles::registerToolDoubles();
        tooldoubles::reset();
    }
    void go(quint64 mode)
    {
        // Masks are painted on an adjustment layer (the picture's own layer takes none).
        if (!document->imageProcessor()->editedLayer()) {
            lightFilter()->createMask();
            lightFilter()->createMask();
    document->imageProcessor()->setEditedLayer(lightFilter());
        }
        document->appState()->transitStartWithRelease(mode);
        for (int i = 0; i < 4 && document->appState()->currentMode() == QXModeTransit; ++i)
            step(1.1);
        ASSERT_EQ(document->appState()->currentMode(), mode);
    }
    std::shared_ptr<QXLayerMask> mask() { return document->imageProcessor()->editedLayer()->mask(); }
    // One stroke through the image view's callbacks, the event loop turning after each point.
    void stroke(const QList<QPointF>& points, double pressure)
    {
        QXImageView& view = *controller->imageView();
        controller->imageViewDidBeginDrawing(view);
        testsupport::spinEventLoop(5);
        for (const QPointF& p : points) {
            controller->imageViewDidDrawAtRelatedPoint(view, p, pressure, true);
            testsupport::spinEventLoop(5);
        }
        controller->imageViewDidEndDrawing(view);
        settle();
    }
    // The brush points the mask logged, oldest first.
    QList<QVariantMap> loggedPoints()
    {
        QList<QVariantMap> points;
        for (const QVariant& entry : mask()->historyBrushStack())
            if (entry.toMap().value(QXLayerMask::kIDKey) == QXLayerMask::kBrushAtPointID)
                points.append(entry.toMap());
        return points;
    }
    double shorterSide() { return std::min(document->imageProcessor()->canvasSize().width(),
                                           document->imageProcessor()->canvasSize().height()); }
};

} // namespace

// A mask stroke with pen pressure: the radius is the brush radius over the shorter canvas side
// and the view's scale, both radius and opacity scaled by the pressure; a change of 0.01 or less
// keeps the pressure taken before.
TEST_F(DrawingTest, MaskStrokeScalesRadiusAndOpacityByPenPressure)
{
    openDocument();
    go(QXModeBrush);
    auto& brush = document->appState()->brushSettings();
    brush.setBrushRadius(40);
    brush.setOpacity(80);
    brush.setSoftness(30);
    brush.setPenAdjustOpacity(true);
    brush.setPenAdjustRadius(true);
    const double scale = controller->imageView()->croppedImageScale();
    stroke({ { 0.3, 0.4 }, { 0.31, 0.4 } }, 0.5);
    controller->drawAtPoint({ 0.32, 0.4 }, scale, 0.505, 1, true); // within the hysteresis
    settle();
    const auto points = loggedPoints();
    ASSERT_EQ(points.size(), 3);
    const float radius = float(0.5 * float(40 / float(shorterSide()) / scale));
    for (const auto& point : points) {
        EXPECT_FLOAT_EQ(point.value(QXLayerMask::kRelativeBrushRadiusKey).toFloat(), radius);
        EXPECT_FLOAT_EQ(point.value(QXLayerMask::kOpacityKey).toFloat(), 40.f);
        EXPECT_FLOAT_EQ(point.value(QXLayerMask::kSoftnessKey).toFloat(), 30.f);
    }
    EXPECT_DOUBLE_EQ(controller->lastPressure(), 0.5);
    EXPECT_FLOAT_EQ(points[0].value(QXLayerMask::kRelativePointXKey).toFloat(), 0.3f);

    // Without pen adjustment the pressure changes nothing; a zero radius draws nothing.
    brush.setPenAdjustOpacity(false);
    brush.setPenAdjustRadius(false);
    stroke({ { 0.5, 0.5 } }, 0.2);
    EXPECT_FLOAT_EQ(loggedPoints().last().value(QXLayerMask::kOpacityKey).toFloat(), 80.f);
    brush.setPenAdjustRadius(true);
    const auto before = loggedPoints().size();
    stroke({ { 0.6, 0.6 } }, 0); // pressure 0 × radius = 0
    EXPECT_EQ(loggedPoints().size(), before);
}

// The erase brush paints the selection at full strength with a hard edge, whatever the pen does.
TEST_F(DrawingTest, EraseStrokeIgnoresPressureAndPaintsAtFullOpacity)
{
    openDocument();
    auto& brush = document->appState()->brushSettings();
    brush.setPenAdjustOpacity(true);
    brush.setPenAdjustRadius(true);
    go(QXModeErase);
    lightFilter()->createMask();
    document->imageProcessor()->setEditedLayer(lightFilter());
    document->appState()->eraseSettings().setBrushRadius(30);
    const double scale = controller->imageView()->croppedImageScale();
    stroke({ { 0.4, 0.4 }, { 0.45, 0.4 } }, 0.3);
    const auto points = loggedPoints();
    ASSERT_EQ(points.size(), 2);
    for (const auto& point : points) {
        EXPECT_FLOAT_EQ(point.value(QXLayerMask::kOpacityKey).toFloat(), 100.f);
        EXPECT_FLOAT_EQ(point.value(QXLayerMask::kSoftnessKey).toFloat(), 0.f);
        EXPECT_FLOAT_EQ(point.value(QXLayerMask::kRelativeBrushRadiusKey).toFloat(), float(30 / float(shorterSide()) / scale));
    }
    EXPECT_DOUBLE_EQ(controller->lastPressure(), 0) << "erase takes the pressure as 0";
}

// Shift joins a stroke to the last one: the mask's stroke goes on, and the joined stroke is one
// undo step however many points it has. An eraser change ends the joined stroke.
TEST_F(DrawingTest, ShiftJoinedStrokesAreOneStepEach)
{
    openDocument();
    go(QXModeBrush);
    const auto history = document->historyManager();
    stroke({ { 0.2, 0.2 }, { 0.25, 0.2 } }, 1);
    const quint64 afterFirst = history->levelsOfHistory();
    controller->setShiftPressed(true);
    stroke({ { 0.3, 0.3 }, { 0.35, 0.3 }, { 0.4, 0.3 }, { 0.45, 0.3 } }, 1);
    EXPECT_TRUE(mask()->strokeInProgress()) << "the joined stroke continues the mask's stroke";
    stroke({ { 0.5, 0.5 }, { 0.55, 0.5 } }, 1);
    EXPECT_EQ(history->levelsOfHistory(), afterFirst + 2) << "one step per joined stroke";

    // The eraser toggled with Shift held: a new mask stroke begins in erase mode.
    document->appState()->brushSettings().setDrawState(1);
    stroke({ { 0.6, 0.6 } }, 1);
    EXPECT_TRUE(mask()->eraseMode());
    controller->setShiftPressed(false);
}

// Toggling the eraser during a stroke ends it and begins a new one at the next point.
TEST_F(DrawingTest, EraserToggledMidStrokeBeginsANewStroke)
{
    openDocument();
    go(QXModeBrush);
    QXImageView& view = *controller->imageView();
    controller->imageViewDidBeginDrawing(view);
    controller->imageViewDidDrawAtRelatedPoint(view, { 0.2, 0.2 }, 1, false);
    document->appState()->brushSettings().setDrawState(1);
    controller->imageViewDidDrawAtRelatedPoint(view, { 0.3, 0.2 }, 1, false);
    controller->imageViewDidEndDrawing(view);
    settle();
    int begins = 0;
    for (const QVariant& entry : mask()->historyBrushStack())
        begins += entry.toMap().value(QXLayerMask::kIDKey) == QXLayerMask::kBeginStrokeID;
    EXPECT_EQ(begins, 2);
    EXPECT_TRUE(mask()->eraseMode());
}



// Each point of a mask stroke shows on the canvas at once, from the stroke's own preview, with the
// mask hidden and before any of the canvas's delayed refreshes (the clock does not move here).
TEST_F(DrawingTest, EachMaskStrokePointShowsItsOwnPreview)
{
    openDocument();
    go(QXModeBrush);
    ASSERT_FALSE(controller->imageView()->isShowMask());
    settle();
    std::vector<bool> shown;
    controller->previewShown = [&](bool lowRes) { shown.push_back(lowRes); };
    QXImageView& view = *controller->imageView();
    controller->imageViewDidBeginDrawing(view);
    settle();
    for (const QPointF point : { QPointF(0.3, 0.5), QPointF(0.4, 0.5) }) {
        shown.clear();
        controller->imageViewDidDrawAtRelatedPoint(view, point, 1, false);
        EXPECT_TRUE(testsupport::waitUntil([&] { return std::find(shown.begin(), shown.end(), false) != shown.end(); }))
            << "no full-quality preview of the point at " << point.x();
    }
    controller->imageViewDidEndDrawing(view);
    settle();
    controller->previewShown = {};
}
