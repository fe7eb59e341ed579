// The filter modes' roads through the real main window: a JPEG opened, a filter added, its
// operation button, the canvas control used, then undo, redo, save the project, reopen, export.
#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Panels/Effects/Special/QXAdjustableGradientEffectViewController.h"
#include "Classes/Tools/Gradient/QXTopBottomControlViewController.h"
#include "Classes/Tools/SunRays/QXSunLightRaysControlView.h"
#include "Classes/Tools/SunRays/QXSunLightRaysEffectViewController.h"
#include "Classes/Tools/Vignette/QXVignetteEffectViewController.h"

#include <QDir>
#include <QImageReader>

using namespace filtermodestest;

namespace {

// Mean of one channel over a patch of the export, at fractions of its size from the top left.
double mean(const QImage& image, double fx, double fy, int channel)
{
    // The fractions scale to width - 1 and height - 1, so 0 and 1 land on the first and last
    // pixel. At a width of 600, fx 0.1 gives int(59.9) = 59.
    const int cx = int(fx * (image.width() - 1)), cy = int(fy * (image.height() - 1));
    double sum = 0;
    int count = 0;
    // The patch is 9 by 9 pixels, cut off at the image's edges: a patch centred on a corner pixel
    // keeps 25 of the 81. `count` moves with x, so the mean is over the pixels really read.
    for (int y = std::max(0, cy - 4); y <= std::min(image.height() - 1, cy + 4); ++y)
        for (int x = std::max(0, cx - 4); x <= std::min(image.width() - 1, cx + 4); ++x, ++count) {
            const QColor c = image.pixelColor(x, y);
            sum += channel == 0 ? c.redF() : channel == 1 ? c.greenF() : c.blueF();
        }
    // A null image yields no pixels, and 0.0 / 0 is NaN, which fails each EXPECT_NEAR, EXPECT_LT
    // and EXPECT_GT it reaches.
    return sum / count;
}

class FilterModesRoadTest : public FilterModesTest {
protected:
    // Takes the document as an argument because reopenedExport() settles the reopened one, not the
    // fixture's `document`.
    void settleHistory(const std::shared_ptr<QXDocument>& on)
    {
        const auto history = on->historyManager();
        // Wait first until the history registers steps again, then let the event loop run for what
        // is still queued. Undoing or exporting earlier could meet a change that is not registered
        // yet.
        testsupport::waitUntil([&] { return !history->disableHistoryRegistration(); });
        testsupport::spinEventLoop(150);
    }
    QImage exported() { return mainviewtest::exportedImage(document); }
    // Saves the project, opens it in a new window and exports that.
    QImage reopenedExport(const QString& name)
    {
        // A failed reopen comes back as a null image, which the tests check with isNull() before
        // they measure it.
        const auto reopened = mainviewtest::saveAndReopen(*controller, document, QDir(folder.path()).filePath(name));
        if (!reopened)
            return {};
        settleHistory(reopened);
        return mainviewtest::exportedImage(reopened);
    }
    void pressOnCanvas(double fx, double fy)
    {
        QXImageView* view = canvas()->imageView();
        const QRectF shown = view->frameForImageVisiblePart();
        // The fractions run over the visible part of the image, not over the widget, so margins
        // around the image do not shift the point. The conversion is needed because that frame is
        // in the view's coordinates and a mouse event wants the widget's.
        const QPointF widget = view->widgetPointFromView(QPointF(shown.left() + shown.width() * fx, shown.top() + shown.height() * fy));
        // The release carries NoButton as its held buttons, as Qt reports it once the last button
        // is up. Both events go to the viewport, and sendEvent() handles each before it returns,
        // so the event can live on the stack.
        for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent event(type, widget, view->viewport()->mapToGlobal(widget), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        settle();
    }
    template <class T> T* overlay() const { return mainviewtest::shownWidget<T>(canvas()); }
    // A press at `from`, moves in steps to `to`, a release (the widget's y-up points).
    static void drag(QWidget* widget, const QPointF& from, const QPointF& to)
    {
        // A move with no button held comes first, so the control sees the pointer arrive before
        // the press.
        sendMouse(widget, QEvent::MouseMove, from, Qt::NoButton);
        sendMouse(widget, QEvent::MouseButtonPress, from);
        // Five equal steps, the last exactly on `to` (5 / 5.0 = 1), so the release adds no further
        // movement.
        for (int i = 1; i <= 5; ++i)
            sendMouse(widget, QEvent::MouseMove, from + (to - from) * (i / 5.0));
        sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

} // namespace

// The vignette's centre placed right of the middle: the dark border moves to the left side.
TEST_F(FilterModesRoadTest, VignetteCentrePlacedOffCentreDarkensTheOtherSide)
{
    ASSERT_TRUE(openSettled(600, 400));
    const auto filter = addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXVignetteEffect"));
    // The strength is set before the first export, so the two exports differ only in where the
    // centre lies.
    effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(100);
    settleHistory(document);
    const QImage centred = exported();
    ASSERT_FALSE(centred.isNull());
    // Blue is an even 0.25 in the source: what differs is the vignette.
    EXPECT_NEAR(mean(centred, 0.1, 0.5, 2), mean(centred, 0.9, 0.5, 2), 0.01);

    auto* panel = enterFrom<QXVignetteEffectViewController>(filter, QXModeVingette);
    ASSERT_TRUE(panel);
    pressOnCanvas(0.8, 0.5);
    // One press both places the centre and ends the mode; no Done button is involved.
    EXPECT_EQ(state().currentMode(), quint64(QXModeHand));
    // 0.8 lies 0.3 of the width right of the middle, which is 60 % of the half width, hence 60.
    // The tolerance leaves room for rounding to whole pixels.
    EXPECT_NEAR(effect->parameterWithIdentifier(QStringLiteral("Offset X"))->value(), 60, 1.5);
    const QImage moved = exported();
    EXPECT_GT(mean(moved, 0.9, 0.5, 2), mean(moved, 0.1, 0.5, 2) + 0.04) << "the dark side is now the left";

    // A single undo has to take back the placement, so the two sides must match again, as in the
    // first export.
    document->historyManager()->undo();
    settleHistory(document);
    EXPECT_NEAR(mean(exported(), 0.1, 0.5, 2), mean(exported(), 0.9, 0.5, 2), 0.01);
    document->historyManager()->redo();
    settleHistory(document);
    // The project is saved after the redo, so the reopened file is compared with the moved
    // vignette, not with the centred one.
    const QImage reopened = reopenedExport(QStringLiteral("vignette.zvrn"));
    ASSERT_FALSE(reopened.isNull());
    EXPECT_NEAR(mean(reopened, 0.1, 0.5, 2), mean(moved, 0.1, 0.5, 2), 0.01);
    EXPECT_NEAR(mean(reopened, 0.9, 0.5, 2), mean(moved, 0.9, 0.5, 2), 0.01);
}

// The sun dragged to the upper left: the light comes from there.
TEST_F(FilterModesRoadTest, SunDraggedToTheUpperLeftLightsThatCorner)
{
    ASSERT_TRUE(openSettled(600, 400));
    // The untouched JPEG is the baseline: subtracting it leaves the light the effect added,
    // whatever the picture itself shows at that point.
    const QImage source = QImageReader(QDir(folder.path()).filePath(QStringLiteral("image.jpg"))).read();
    const auto filter = addFilter(QStringLiteral("SunLightRaysAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXSunLightRaysEffect"));
    effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(100);
    settleHistory(document);
    auto* panel = enterFrom<QXSunLightRaysEffectViewController>(filter, QXModeSunLightRays);
    ASSERT_TRUE(panel);
    auto* sun = overlay<QXSunLightRaysControlView>();
    ASSERT_TRUE(sun);
    const QRectF bounds = sun->imageBounds();
    // Taken after the amount is set and the mode entered, so that only the drag's steps lie above
    // this level.
    const quint64 level = document->historyManager()->currentLevelOfHistory();
    // Overlay points count y upwards, while mean() counts from the top: 0.85 up from the bottom is
    // the patch at 0.15 below.
    drag(sun, sun->originFromRelativeOrigin(), QPointF(bounds.left() + 0.15 * bounds.width(), bounds.top() + 0.85 * bounds.height()));
    settleHistory(document);
    EXPECT_NEAR(effect->parameterWithIdentifier(QStringLiteral("X"))->value(), 15, 1);
    EXPECT_GT(document->historyManager()->currentLevelOfHistory(), level);
    const auto light = [&](const QImage& image, double fx, double fy) { return mean(image, fx, fy, 1) - mean(source, fx, fy, 1); };
    const QImage lit = exported();
    EXPECT_GT(light(lit, 0.15, 0.15), light(lit, 0.85, 0.85) + 0.03) << "brightest near the sun";

    // The drag may register more than one step, so undo goes back to the noted level instead of
    // running once. X must then be at 50, its value before the drag.
    while (document->historyManager()->currentLevelOfHistory() > level)
        document->historyManager()->undo();
    settleHistory(document);
    EXPECT_NEAR(effect->parameterWithIdentifier(QStringLiteral("X"))->value(), 50, 1e-6);
    // Redo all the steps just undone, so the saved project holds the same sun position as `lit`.
    while (document->historyManager()->canRedo())
        document->historyManager()->redo();
    settleHistory(document);
    const QImage reopened = reopenedExport(QStringLiteral("sun.zvrn"));
    ASSERT_FALSE(reopened.isNull());
    EXPECT_NEAR(light(reopened, 0.15, 0.15), light(lit, 0.15, 0.15), 0.01);
}

// The adjustable gradient's band dragged down: the darkened top side reaches further down.
TEST_F(FilterModesRoadTest, GradientBandDraggedDownDarkensMoreOfTheImage)
{
    ASSERT_TRUE(openSettled(600, 400));
    const auto filter = addFilter(QStringLiteral("AdjustableGradientAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXAdjustableGraduatedEffect"));
    // Both values are set before the first export, so the later difference comes from the band's
    // position alone.
    effect->parameterWithIdentifier(QStringLiteral("Exposure"))->setValue(-100);
    effect->parameterWithIdentifier(QStringLiteral("Blend"))->setValue(10);
    settleHistory(document);
    const QImage before = exported();
    auto* panel = enterFrom<QXAdjustableGradientEffectViewController>(filter, QXModeAdjGradient);
    ASSERT_TRUE(panel);
    auto* control = overlay<QXTopBottomControlViewController>();
    ASSERT_TRUE(control && control->gradientControlView());
    // The events go to the inner view, because sendMouse() flips y by the height of the widget it
    // is given.
    QWidget* band = control->gradientControlView();
    const QPointF centre(band->width() / 2.0, band->height() / 2.0);
    // Y counts upwards here: 0.2 of the height above the bottom is 0.8 below the top, which gives
    // a VerticalShift of 80.
    drag(band, centre, QPointF(centre.x(), band->height() * 0.2));
    settleHistory(document);
    EXPECT_NEAR(effect->parameterWithIdentifier(QStringLiteral("VerticalShift"))->value(), 80, 2);
    const QImage after = exported();
    // The row at 0.65 lies between the old line at 50 and the new one at 80, so it is the dragged
    // band that darkens it.
    EXPECT_LT(mean(after, 0.5, 0.65, 2), mean(before, 0.5, 0.65, 2) - 0.05) << "the row below the old line darkened";

    // The drag consists of several moves, yet one undo must bring the shift all the way back to
    // 50.
    document->historyManager()->undo();
    settleHistory(document);
    EXPECT_NEAR(effect->parameterWithIdentifier(QStringLiteral("VerticalShift"))->value(), 50, 1e-6);
    document->historyManager()->redo();
    settleHistory(document);
    const QImage reopened = reopenedExport(QStringLiteral("gradient.zvrn"));
    ASSERT_FALSE(reopened.isNull());
    EXPECT_NEAR(mean(reopened, 0.5, 0.65, 2), mean(after, 0.5, 0.65, 2), 0.01);
}

// The image turned while the sun shows (a turn undone or redone reaches this mode through the
// history): the sun stays on the image point it lights, over the turned image, and the turn
// writes no new position.
TEST_F(FilterModesRoadTest, TheSunStaysOnItsImagePointWhenTheImageTurns)
{
    ASSERT_TRUE(openSettled(600, 400));
    const auto filter = addFilter(QStringLiteral("SunLightRaysAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXSunLightRaysEffect"));
    effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(100);
    settleHistory(document);
    ASSERT_TRUE(enterFrom<QXSunLightRaysEffectViewController>(filter, QXModeSunLightRays));
    auto* sun = overlay<QXSunLightRaysControlView>();
    ASSERT_TRUE(sun);
    const QRectF wide = sun->imageBounds();
    // The target is off centre on both axes on purpose. A sun at (0.5, 0.5) would map onto itself
    // under each quarter turn and hide a wrong direction or swapped axes.
    drag(sun, sun->originFromRelativeOrigin(),
        QPointF(wide.left() + 0.25 * wide.width(), wide.top() + 0.1 * wide.height()));
    settleHistory(document);
    const auto x = effect->parameterWithIdentifier(QStringLiteral("X"));
    const auto y = effect->parameterWithIdentifier(QStringLiteral("Y"));
    const double storedX = x->value(), storedY = y->value();
    // The parameters are percentages, and Y runs opposite to the overlay's upward y: a Y of 90
    // becomes 0.1.
    const QPointF imagePoint(storedX / 100, 1 - storedY / 100);
    // Stops here if the drop missed its target, since the loop below would then compare against
    // the wrong point.
    ASSERT_NEAR(sun->relativeOrigin().x(), 0.25, 0.02);

    for (const quint64 turn : { quint64(1), quint64(1), quint64(0) }) {
        processor()->rotateFlip(turn);
        settle();
        // Converts the shown position back to the unturned image, where it must equal the point
        // noted before the first turn. The angle is a mere 0, as only x and y are read from the
        // result.
        const QXGradientValues stored = ConvertGradientValues(
            processor()->orientation(), { 0, sun->relativeOrigin().x(), sun->relativeOrigin().y() });
        EXPECT_NEAR(stored.x, imagePoint.x(), 1e-4) << "orientation " << processor()->orientation();
        EXPECT_NEAR(stored.y, imagePoint.y(), 1e-4) << "orientation " << processor()->orientation();
        // The marker moves on screen, but the stored parameters must keep their values through
        // each turn.
        EXPECT_NEAR(x->value(), storedX, 1e-3);
        EXPECT_NEAR(y->value(), storedY, 1e-3);
    }
    // Two quarter turns clockwise and one back: one quarter turn, the wide image now stands.
    EXPECT_EQ(processor()->orientation(), quint64(6));
    // The bounds are asked for again, since `wide` was read before the turns.
    const QRectF tall = sun->imageBounds();
    EXPECT_GT(tall.height(), tall.width()) << "the sun's image bounds follow the turned image";
    testsupport::spinEventLoop(300);
    EXPECT_TRUE(
        window()->grab().save(mainviewtest::screenshotPath(QStringLiteral("canvas-sun-after-turn.png"))));
}
