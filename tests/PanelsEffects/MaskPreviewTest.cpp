/*
 * Checks when the mask preview renders, which result it keeps and what it shows without a usable
 * mask. Most tests replace the renderer by a function that counts its calls and returns a plain
 * colour, so the picture on show tells which render it came from. Renders run beside the test
 * thread, so the shared counters are atomic and results are waited for with waitFor(). Each test
 * builds its own fixture.
 */
#include "Classes/Masks/QXMaskPreviewController.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "Support/QXEffectPanelsTestDocument.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace effectpanelstest;

namespace {

struct MaskPreviewFixture {
    TestDocument doc;
    // This initialiser calls doc, so doc has to stay declared above it.
    std::shared_ptr<QXIPLayer> filter = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
    QXMaskPreviewController controller;

    void giveMask()
    {
        // The samples must match the size: 96 × 64 = 6144 floats, one for each pixel. A failed
        // assertion leaves just this method, not the calling test.
        ASSERT_TRUE(filter->applyMask(std::make_shared<QXIPMask>(QSizeF(96, 64), std::vector<float>(96 * 64, 0.5f)),
                                      nullptr));
        doc.settle();
    }
    static QImage solid(QColor colour)
    {
        QImage image(19, 13, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }
};

} // namespace

TEST(MaskPreviewTest, AnOlderRenderFinishingAfterANewerOneNeverReplacesIt)
{
    MaskPreviewFixture f;
    f.giveMask();
    std::atomic<bool> release { false }, firstStarted { false };
    std::atomic<int> calls { 0 };
    f.controller.setRenderer([&](const std::shared_ptr<QXIPLayer>&, QSizeF, quint64) {
        // fetch_add() returns the count before the increment, so exactly one call sees 0 and
        // becomes the held render, even if two calls overlap.
        if (calls.fetch_add(1) == 0) {
            firstStarted = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return MaskPreviewFixture::solid(Qt::red); // the stale one
        }
        return MaskPreviewFixture::solid(Qt::green);
    });
    f.controller.setLayer(f.filter);
    // The first render must really have started. Otherwise the update below could be the call that
    // sees 0, and the order of the two renders would be lost.
    ASSERT_TRUE(waitFor([&] { return firstStarted.load(); }));
    f.controller.updateMaskPreview();
    ASSERT_TRUE(waitFor([&] { return f.controller.maskImageView()->image().pixelColor(0, 0) == QColor(Qt::green); }));
    // Released only once green is on show, which makes the older render the last to finish.
    release = true;
    waitFor([] { return false; }, 150); // let the held render finish and report
    EXPECT_EQ(f.controller.maskImageView()->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(f.controller.maskImageView()->size(), QSize(19, 13));
}

TEST(MaskPreviewTest, ABurstOfChangesRendersOnceAfterTheLast)
{
    MaskPreviewFixture f;
    f.giveMask();
    std::atomic<int> renders { 0 };
    f.controller.setRenderer([&](const std::shared_ptr<QXIPLayer>&, QSizeF, quint64) {
        ++renders;
        return MaskPreviewFixture::solid(Qt::white);
    });
    f.controller.setLayer(f.filter);
    // The render caused by setting the layer has to be over before the burst, or it would be mixed
    // into the burst's count.
    ASSERT_TRUE(waitFor([&] { return renders == 1; }));
    QElapsedTimer sinceLast, sincePrevious;
    qint64 widestGap = 0;
    sincePrevious.start();
    for (int i = 0; i < 10; ++i) {
        // Keeps the longest pause between two requests. On a stalled machine a pause can outlast
        // the coalescing time, and then a second render is legitimate.
        widestGap = std::max(widestGap, sincePrevious.restart());
        // The clock starts before the request, so it never runs shorter than the controller's.
        sinceLast.start();
        f.controller.scheduleMaskPreviewUpdate();
        waitFor([] { return false; }, 50);
    }
    ASSERT_TRUE(waitFor([&] { return renders == 2; }));
    // Timers may fire a little early (coarse timers by up to 5 %).
    EXPECT_GE(sinceLast.elapsed(), QXMaskPreviewController::kCoalesceMs * 95 / 100 - 1);
    // Leaves time for a surplus render to turn up; checking at once would miss one that comes
    // late.
    waitFor([] { return false; }, 300);
    // One render for the whole burst, unless the machine stalled longer than the wait between two requests.
    if (widestGap < QXMaskPreviewController::kCoalesceMs * 9 / 10)
        EXPECT_EQ(renders.load(), 2);
    else
        EXPECT_GE(renders.load(), 2);
}

TEST(MaskPreviewTest, BoxAndMissingMaskPatternStandUprightForQuarterTurns)
{
    MaskPreviewFixture f;
    EXPECT_EQ(f.controller.box(), QSizeF(19, 15));
    EXPECT_EQ(f.controller.noMaskImageCroppedForFitSize(QSizeF(19, 13)).size(), QSize(19, 13));
    EXPECT_TRUE(f.controller.noMaskImageCroppedForFitSize(QSizeF(0, 13)).isNull());
    // A quarter turn swaps the sides of the box, 19 × 15 becoming 15 × 19.
    f.controller.setOrientation(6);
    EXPECT_EQ(f.controller.box(), QSizeF(15, 19));
    // A landscape stored image fitted into the turned box comes out higher than wide.
    EXPECT_EQ(f.controller.noMaskImageCroppedForFitSize(QSizeF(15, 10)).size(), QSize(10, 15));

    // Without a mask the pattern is cut to the fitted proportions of the picture (3:2).
    f.controller.setOrientation(1);
    f.controller.setLayer(f.filter);
    ASSERT_TRUE(waitFor([&] { return !f.controller.maskImageView()->image().isNull(); }));
    const QSize shown = f.controller.maskImageView()->image().size();
    EXPECT_EQ(shown.width(), 19);
    // A 3:2 picture 19 wide is 19 × 2 / 3 = 12.67 high, so the tolerance of 1 accepts either way
    // of rounding.
    EXPECT_NEAR(shown.height(), 13, 1);
}

TEST(MaskPreviewTest, ADisabledMaskShowsMaskOffWithoutRenderingAndShiftClickTogglesOnlyAnExistingMask)
{
    MaskPreviewFixture f;
    int toggles = 0;
    // The view decides whether a click counts as a toggle, and this callback carries it out.
    // Counting its calls therefore tests the view's decision apart from the change to the layer.
    f.controller.maskImageView()->toggleMask = [&](const std::shared_ptr<QXIPLayer>& layer) {
        ++toggles;
        layer->setMaskEnabled(!layer->maskEnabled());
    };
    f.controller.setLayer(f.filter);
    QTest::mouseClick(f.controller.maskImageView(), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(toggles, 0) << "no mask, nothing to toggle";

    f.giveMask();
    QTest::mouseClick(f.controller.maskImageView(), Qt::LeftButton);
    EXPECT_EQ(toggles, 0) << "a plain click does nothing";
    QTest::mouseClick(f.controller.maskImageView(), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(toggles, 1);
    ASSERT_FALSE(f.filter->maskEnabled());
    // Noted after the toggle, so the comparison covers just the update below: for a disabled mask
    // it must set the fixed picture without counting a render.
    const quint64 before = f.controller.renderCount();
    f.controller.updateMaskPreview();
    EXPECT_EQ(f.controller.renderCount(), before);
    EXPECT_EQ(f.controller.maskImageView()->image(), QXMaskPreviewController::maskOffImage());
}
