/*
 * Checks that scrolling the canvas reuses the picture already rendered and still shows the pixels
 * of a fresh render. The fixture opens a finely textured document with two filters, sends scrolls
 * to the view and measures the shown picture against a whole render. Two tests read the
 * controller's counters before and after a scroll to tell a joined move from a whole render. The
 * last one checks the strip arithmetic alone, without a document.
 */
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Preview/QXRegionShift.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QApplication>
#include <QWheelEvent>

#include <cmath>

using namespace previewtest;

namespace {

// Fine detail everywhere, so that filters reading around each pixel change every pixel.
ravx::PixelRGB<float> texture(int x, int y)
{
    // The channels stay inside 0 to 1, so nothing is clipped: a runs from 0.1 to 0.9 and b from 0
    // to 6/7, which keeps green between 0.3 and about 0.73 and blue between about 0.34 and 0.8.
    const float a = 0.5f + 0.4f * std::sin(float(x) * 0.9f) * std::cos(float(y) * 0.7f);
    // Integer division makes blocks 3 wide and 5 high: at x 10, y 12 the sum is 3 + 2, so b is
    // 5/7.
    const float b = float((x / 3 + y / 5) % 7) / 7.0f;
    return { a, 0.3f + 0.5f * b, 0.8f - 0.6f * a * b };
}

// The largest difference of any channel between two pictures of one size, in 16-bit steps.
int largestDifference(const QImage& a, const QImage& b)
{
    // Both pictures take the same 16-bit format first, so that their rows can be read as plain
    // quint16 channels whatever format they came in.
    const QImage x = a.convertToFormat(QImage::Format_RGBA64), y = b.convertToFormat(QImage::Format_RGBA64);
    // Pictures of different sizes give 65536, one more than two 16-bit channels can differ, so the
    // result fails every limit used here.
    if (x.size() != y.size())
        return 65536;
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const quint16*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const quint16*>(y.constScanLine(row));
        // Four channels a pixel, so alpha is compared too.
        for (int i = 0; i < x.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

// Tests call openTextured first, then scroll and measure. The measurement takes the region as it
// is at that moment, so the refresh after a scroll has to be finished by then, which is why the
// helpers end with a step.
class RegionMoveTest : public PreviewTest {
protected:
    void openTextured()
    {
        pictureToOpen = texture;
        openDocument(1600, 1100);
        const auto top = document->imageProcessor()->activeIPLayer();
        const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
        for (const auto* name : { "StructureAdjustmentLayer", "SharpenAdjustmentLayer" }) {
            const auto filter = provider->makeAdjustmentLayer(QString::fromLatin1(name), top);
            ASSERT_TRUE(filter) << name;
            top->addLayer(filter);
            // Only effects that have an Amount are changed; the others keep the values they were
            // made with.
            for (const auto& effect : filter->effects())
                if (const auto amount = effect->parameterWithIdentifier(QStringLiteral("Amount")))
                    amount->setValue(60);
        }
        step(0.3);
        controller->imageView()->zoomToPercentage(100);
        step(0.3);
    }
    // A trackpad scroll of the view by `delta` points, and the region refresh after it.
    void scroll(QPoint delta)
    {
        QWidget* viewport = controller->imageView()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // The delta goes in as the pixel delta and the angle delta stays empty, as a trackpad
        // reports it; a notched wheel would fill the angle delta.
        QWheelEvent wheel(at, at, delta, QPoint(), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(viewport, &wheel);
        step(0.3);
    }
    // The picture shown, against a whole render of the region shown.
    int differenceFromWholeRender()
    {
        const auto shown = std::dynamic_pointer_cast<QXIPImage>(controller->imageView()->previewImage());
        // Taking the controller's own parameters gives the whole render the region and pixel size
        // of the current view, so the two pictures can be compared pixel by pixel.
        const QXUpdatePreviewRequestParameters region = controller->obtainPreviewRequestParametersForScale(1.0);
        std::shared_ptr<QXIPImage> whole;
        // The result is read right after this call, so the handler has to run before
        // processImageRect returns; otherwise whole stays null.
        document->imageProcessor()->processImageRect(region.roi, region.size, false, false,
            [&](auto preview, auto, auto, auto, QSizeF, QRectF) { whole = preview; });
        // A missing picture counts as the largest difference, so it fails the test instead of
        // being dereferenced.
        if (!shown || !whole)
            return 65536;
        return largestDifference(shown->image(), whole->image());
    }
};

} // namespace

// Each move renders only what it uncovers; joined to the last picture moved, the strips give
// the pixels of a whole render of the new region, the filters reading around each pixel
// (structure, sharpen) included.
TEST_F(RegionMoveTest, StripsJoinedToTheMovedPictureEqualAWholeRender)
{
    openTextured();
    // The start has to match exactly; after a move one 16-bit step of difference is allowed.
    ASSERT_EQ(differenceFromWholeRender(), 0) << "the picture before any move";
    const struct {
        const char* name;
        QPoint delta;
    } moves[] = {
        { "right", { 40, 0 } },
        { "left", { -40, 0 } },
        { "up", { 0, 30 } },
        { "down", { 0, -30 } },
        { "diagonally", { 40, 10 } },
        { "the other diagonal", { -25, -15 } },
    };
    // The moves follow each other without a reset, so each starts from the picture the previous
    // one joined, and an error in a strip would be carried into later comparisons.
    for (const auto& move : moves) {
        const QRectF before = controller->imageView()->croppedImageRegion();
        const auto counters = controller->counters();
        scroll(move.delta);
        // A scroll that left the region where it was would uncover nothing, and the checks below
        // would say nothing about joining.
        ASSERT_NE(controller->imageView()->croppedImageRegion(), before) << move.name;
        EXPECT_EQ(controller->counters().joinedMoves, counters.joinedMoves + 1) << move.name;
        EXPECT_EQ(controller->counters().fullShown, counters.fullShown + 1) << move.name;
        EXPECT_LE(differenceFromWholeRender(), 1) << move.name;
        EXPECT_TRUE(controller->comparePreviewImage()) << move.name << ": the unedited picture follows";
    }
}

// The whole region is rendered again when the last picture cannot be moved into it.
TEST_F(RegionMoveTest, TheWholeRegionWhenTheLastPictureDoesNotServe)
{
    openTextured();
    const auto processor = document->imageProcessor();
    const struct {
        const char* name;
        std::function<void()> between;
        QPoint delta;
    } cases[] = {
        { "a move beyond the view", [] {}, { 900, 0 } },
        { "a change of the stack first",
            [&] {
                // Takes the filters from openTextured down from 60 to 20, so a picture rendered
                // before the change no longer has the right pixels for the stack.
                for (const auto& layer : processor->activeIPLayer()->layers())
                    for (const auto& effect : layer->effects())
                        if (const auto amount = effect->parameterWithIdentifier(QStringLiteral("Amount")))
                            amount->setValue(20);
                step(0.3);
            },
            { 40, 0 } },
        { "another scale", [&] { controller->imageView()->zoomToPercentage(150); }, { 0, 0 } },
    };
    for (const auto& c : cases) {
        c.between();
        // Read after the preparation, so that only the scroll is counted. The zoom case does not
        // step by itself: its refresh is left to the step inside scroll, whose delta is zero
        // there.
        const auto counters = controller->counters();
        scroll(c.delta);
        EXPECT_EQ(controller->counters().joinedMoves, counters.joinedMoves) << c.name;
        EXPECT_LE(differenceFromWholeRender(), 1) << c.name;
    }
}

// The strips a move uncovers, and where the last picture's pixels land.
TEST(RegionShift, StripsAndOffsetOfAMove)
{
    const QSize picture(100, 80);
    // One region unit is one pixel here, so a move of 10 units is a shift of 10 pixels.
    const auto at = [](double x, double y) {
        QXUpdatePreviewRequestParameters p;
        p.roi = QRectF(x, y, 100, 80);
        p.size = QSizeF(100, 80);
        return p;
    };
    // The offset is what to add to a new pixel's position to find it in the old picture. Moving
    // right by 10, new column 0 is old column 10, and columns 90 to 99 are uncovered. Moving down
    // and right, the bottom strip takes the full width and the right one only the 75 rows above
    // it, so the corner is not rendered twice. A fraction of a pixel or a move by the whole width
    // gives no shift.
    const struct {
        const char* name;
        QPointF to;
        std::optional<QPoint> offset;
        QList<QRect> strips;
    } cases[] = {
        { "right", { 10, 0 }, QPoint(10, 0), { QRect(90, 0, 10, 80) } },
        { "left", { -10, 0 }, QPoint(-10, 0), { QRect(0, 0, 10, 80) } },
        // Regions run bottom up, pictures top down.
        { "up", { 0, 5 }, QPoint(0, -5), { QRect(0, 0, 100, 5) } },
        { "down and right", { 10, -5 }, QPoint(10, 5), { QRect(0, 75, 100, 5), QRect(90, 0, 10, 75) } },
        { "no move", { 0, 0 }, std::nullopt, {} },
        { "part of a pixel", { 10.5, 0 }, std::nullopt, {} },
        { "the whole width", { 100, 0 }, std::nullopt, {} },
    };
    for (const auto& c : cases) {
        const auto shift = QXRegionShift::between(at(0, 0), picture, at(c.to.x(), c.to.y()));
        // Stops the test on a mismatch, so past the check below both optionals hold a value.
        ASSERT_EQ(shift.has_value(), c.offset.has_value()) << c.name;
        if (!shift)
            continue;
        EXPECT_EQ(shift->offset, *c.offset) << c.name;
        EXPECT_EQ(shift->strips, c.strips) << c.name;
    }
    QXUpdatePreviewRequestParameters larger = at(10, 0);
    // The region still covers 100 by 80 units but now asks for two pixels a unit, so the old
    // pixels do not fit although the move alone would.
    larger.size = QSizeF(200, 160);
    EXPECT_FALSE(QXRegionShift::between(at(0, 0), picture, larger)) << "another scale";
}
