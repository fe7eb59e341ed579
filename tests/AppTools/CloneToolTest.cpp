// Clone and stamp in the real window: the bar's values, the overlay's modes, cursor and marker
// rules and its event monitor, undo back to no source, and the apply that adds the painted
// pixels as one "Clone & Stamp" layer.
#include "tests/AppTools/RetouchTestSupport.h"

#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Tools/Clone/QXCloneAndStampView.h"
#include "Classes/Tools/Clone/QXCloneModeViewController.h"
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewGLLayer.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/UI/QXEventMonitor.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QCursor>

#include <gtest/gtest.h>

using mainviewtest::screenshotPath;
using mainviewtest::waitForMode;

namespace {

class CloneToolTest : public retouchtest::RetouchToolsTest {
protected:
    // Mode 3 entered, with its processor, bar and overlay.
    bool enterClone(const std::shared_ptr<QXDocument>& document)
    {
        if (!enterMode(document, QXModeClone))
            return false;
        canvas = preview(document);
        if (!canvas || !testsupport::waitUntil([&] { return canvas->cloneAndStampProcessor() != nullptr; }, 15000))
            return false;
        overlay = findWidget<QXCloneAndStampView>(canvas);
        cloneBar = bar<QXCloneModeViewController>(document);
        testsupport::spinEventLoop(200); // the overlay follows the region after a short delay
        return overlay && cloneBar && overlay->isVisible();
    }

    void click(const QPointF& yUp, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(overlay, Qt::LeftButton, modifiers, qtPoint(overlay, yUp));
        testsupport::spinEventLoop(30);
    }

    void stroke(const QPointF& from, const QPointF& to)
    {
        QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, qtPoint(overlay, from));
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(overlay, qtPoint(overlay, from + (to - from) * (i / 5.0)));
        QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, qtPoint(overlay, to));
        testsupport::spinEventLoop(50);
    }

    void movePointer(const QPointF& yUp)
    {
        const QPoint local = qtPoint(overlay, yUp);
        QCursor::setPos(overlay->mapToGlobal(local));
        QTest::mouseMove(overlay, local);
        testsupport::spinEventLoop(20);
    }

    void leave(const std::shared_ptr<QXDocument>& document)
    {
        cloneBar->onApply(cloneBar->applyButton());
        ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
        settle(document);
    }

    QXPreviewViewController* canvas = nullptr;
    QXCloneAndStampView* overlay = nullptr;
    QXCloneModeViewController* cloneBar = nullptr;
};

} // namespace

TEST_F(CloneToolTest, BarShowsTheValuesAndItsPopoversSetThem)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    auto& clone = document->appState()->cloneAndStampSettings();
    clone.resetSettings();
    ASSERT_TRUE(enterClone(document));
    EXPECT_EQ(cloneBar->diameterButton()->text(), QStringLiteral("100"));
    EXPECT_EQ(cloneBar->opacityButton()->text(), QStringLiteral("100%"));
    clone.setSoftness(42.4);
    EXPECT_EQ(cloneBar->softnessButton()->text(), QStringLiteral("42%"));

    cloneBar->btnDiametrPressed(cloneBar->diameterButton());
    ASSERT_TRUE(cloneBar->sizeSliderPopoverController());
    cloneBar->sizeSliderPopoverController()->valueDidChangeBlock(7);
    EXPECT_EQ(clone.brushRadius(), 5);
    EXPECT_EQ(cloneBar->diameterButton()->text(), QStringLiteral("10")) << "below 11 the diameter shown is 10";
    EXPECT_TRUE(cloneBar->grab().save(screenshotPath(QStringLiteral("clone-bar-popover.png"))));
    cloneBar->sizeSliderPopoverController()->closePopover();
    testsupport::waitUntil([&] { return !cloneBar->sizeSliderPopoverController(); });
    EXPECT_FALSE(cloneBar->sizeSliderPopoverController());
    clone.resetSettings();
    EXPECT_TRUE(cloneBar->grab().save(screenshotPath(QStringLiteral("clone-bar.png"))));
}

TEST_F(CloneToolTest, OverlayModesCursorMarkerMonitorAndUndo)
{
    const auto document = openSettled(400, 300);
    ASSERT_TRUE(document);
    auto& clone = document->appState()->cloneAndStampSettings();
    clone.resetSettings();
    clone.setBrushRadius(20);
    ASSERT_TRUE(enterClone(document));
    const QRectF region = overlay->workingRegion();
    ASSERT_FALSE(region.isEmpty());
    ASSERT_TRUE(region.width() < overlay->width()) << "the picture is narrower than the canvas";
    const QPointF centre = region.center();
    EXPECT_EQ(overlay->mode(), 0u);
    EXPECT_TRUE(overlay->hasMonitor());
    EXPECT_TRUE(mainviewtest::mainViewOf(document)->window()->grab().save(screenshotPath(QStringLiteral("clone-overlay-mode0.png"))));

    // Outside the region a click counts for nothing, even in mode 0.
    click(QPointF(region.left() - 10, centre.y()));
    EXPECT_EQ(overlay->mode(), 0u);

    // 0 → 1: the source.
    click(centre + QPointF(-60, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 1; }));
    EXPECT_NEAR(overlay->clonePoint().x(), centre.x() - 60, 1.5);
    EXPECT_TRUE(overlay->markerCenter()) << "mode 1 marks the source";
    movePointer(centre + QPointF(60, 0));
    EXPECT_TRUE(mainviewtest::mainViewOf(document)->window()->grab().save(screenshotPath(QStringLiteral("clone-overlay-mode1.png"))));

    // 1 → 2: the stamp point and a stroke at the fixed offset.
    stroke(centre + QPointF(60, 0), centre + QPointF(60, -15));
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 2; }));
    const QPointF offset = overlay->clonePoint() - overlay->stampPoint();
    EXPECT_NEAR(offset.x(), -120, 2);
    movePointer(centre + QPointF(40, 20));
    ASSERT_TRUE(overlay->markerCenter());
    EXPECT_NEAR(overlay->markerCenter()->x(), centre.x() + 40 - 120, 2) << "the marker sits at the source of the brush";
    testsupport::spinEventLoop(800);
    EXPECT_TRUE(mainviewtest::mainViewOf(document)->window()->grab().save(screenshotPath(QStringLiteral("clone-overlay-mode2.png"))));

    // The marker hides when the source of the brush leaves the region; the brush still shows.
    movePointer(QPointF(region.left() + 30, centre.y()));
    EXPECT_FALSE(overlay->markerCenter());
    EXPECT_TRUE(overlay->isBrushCursorShown());

    // One radius beyond the region the brush cursor still shows, but a click starts nothing.
    const QPointF justOutside(region.right() + 10, centre.y());
    movePointer(justOutside);
    EXPECT_TRUE(overlay->isBrushCursorShown());
    const QPointF stampBefore = overlay->stampPoint();
    click(justOutside);
    EXPECT_EQ(overlay->stampPoint(), stampBefore);
    movePointer(QPointF(region.right() + 30, centre.y()));
    EXPECT_FALSE(overlay->isBrushCursorShown()) << "farther out the window's cursor comes back";

    // Option hides the marker; an Option-click re-sources: back to 1, and the next click sets a
    // new offset.
    movePointer(centre);
    QTest::keyPress(overlay->window(), Qt::Key_Alt, Qt::AltModifier);
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(overlay->isOptionPressed());
    EXPECT_FALSE(overlay->markerCenter());
    click(centre + QPointF(0, 50), Qt::AltModifier);
    QTest::keyRelease(overlay->window(), Qt::Key_Alt, Qt::NoModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 1; }));
    stroke(centre + QPointF(0, -40), centre + QPointF(10, -40));
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 2; }));
    const QPointF newOffset = overlay->clonePoint() - overlay->stampPoint();
    EXPECT_NEAR(newOffset.y(), 90, 2);
    EXPECT_NEAR(newOffset.x(), 0, 2);

    // Hand mode hides the overlay and takes its monitor; back, exactly one again.
    const int monitors = QXEventMonitor::shared().monitorCount();
    clone.setTemporaryHandMode(true);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->hasMonitor());
    EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitors - 1);
    clone.setTemporaryHandMode(false);
    EXPECT_TRUE(overlay->hasMonitor());
    EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitors);

    // Undo to the start: no source, no stamp, mode 0 without a marker.
    const auto history = document->historyManager();
    ASSERT_NE(history, nullptr);
    while (history->canUndo()) {
        history->undo();
        testsupport::spinEventLoop(50);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 0; }, 10000));
    EXPECT_FALSE(overlay->markerCenter());
}

TEST_F(CloneToolTest, ApplyAddsTheCopiedPixelsAsOneLayerAndReentryKeepsTheBrush)
{
    const auto document = openSettled(400, 300);
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();
    const QImage before = mainviewtest::exportedImage(document);
    ASSERT_EQ(before.size(), QSize(400, 300));
    auto& clone = document->appState()->cloneAndStampSettings();
    clone.resetSettings();

    // Only a source point: nothing to apply.
    ASSERT_TRUE(enterClone(document));
    const QRectF region = overlay->workingRegion();
    const QPointF centre = region.center();
    const qsizetype layers = processor->layers().size();
    const quint64 level = history->currentLevelOfHistory();
    click(centre);
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 1; }));
    leave(document);
    EXPECT_EQ(processor->layers().size(), layers);
    EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), level);

    // A hard, opaque stroke at an offset of 120 points to the left.
    clone.setBrushRadius(20);
    clone.setSoftness(0);
    clone.setOpacity(100);
    ASSERT_TRUE(enterClone(document));
    const QPointF source = centre + QPointF(-60, 0), stamp = centre + QPointF(60, 0);
    click(source);
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 1; }));
    stroke(stamp, stamp + QPointF(0, -6));
    ASSERT_TRUE(testsupport::waitUntil([&] { return canvas->cloneAndStampProcessor()->enoughChangesForApply(); }));
    testsupport::spinEventLoop(200);
    // The canvas redid only what each step changed; together that is the last picture whole.
    if (auto* shown = dynamic_cast<QXPreviewGLLayer*>(&canvas->imageView()->previewLayer())) {
        shown->uploadTextureIfNeeded();
        QXPreviewGLLayer whole;
        whole.updateWithImage(canvas->imageView()->previewImage(), {});
        whole.uploadTextureIfNeeded();
        EXPECT_EQ(shown->texture(), whole.texture());
    }
    clone.setEraseMode(true);
    clone.setEraseMode(false);
    const double scale = before.width() / region.width();
    const auto pixel = [&](const QPointF& yUp) {
        return QPoint(int(std::lround((yUp.x() - region.left()) * scale)),
            int(std::lround((region.bottom() - yUp.y()) * scale)));
    };
    const QPoint at = pixel(stamp + QPointF(0, -3)), from = pixel(source + QPointF(0, -3));
    const quint64 sharpShown = canvas->counters().fullShown;
    leave(document);
    // The canvas shows the stack with the new layer at once, sharp: the source's colours where
    // the stroke was stamped.
    QXImageView* view = canvas->imageView();
    const auto shownAt = [&](QPoint picturePixel) {
        const QPointF yUp = view->transformPointFromCroppedImageCoordinateSystem(
            QPointF(picturePixel.x() + 0.5, before.height() - picturePixel.y() - 0.5));
        return view->window()->grab().toImage().pixelColor(view->mapTo(view->window(), qtPoint(view, yUp)));
    };
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return canvas->counters().fullShown > sharpShown && !canvas->isLowResPreview()
                && channelDistance(shownAt(at), shownAt(from)) <= 6;
        },
        2000))
        << "the canvas shows the stamped patch sharp after Done";

    ASSERT_EQ(processor->layers().size(), layers + 1);
    const auto added = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name(), QStringLiteral("Clone & Stamp"));
    EXPECT_EQ(processor->indexOfLayer(added), layers) << "just above the active layer";
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(history->actionNameOfLevel(level + 1), QStringLiteral("Clone And Stamp: Apply"));

    // The stamped pixels are the source's, 120 points (in picture pixels) to the left.
    const QImage after = mainviewtest::exportedImage(document);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LE(channelDistance(after.pixelColor(at), before.pixelColor(from)), 3);
    EXPECT_GT(channelDistance(after.pixelColor(at), before.pixelColor(at)), 10) << "the stamp changed the picture";
    const QPoint far = pixel(QPointF(region.left() + 10, region.top() + 10));
    EXPECT_LE(channelDistance(after.pixelColor(far), before.pixelColor(far)), 2) << "away from the stroke nothing changed";

    // Re-entry keeps the brush and starts without the erase form.
    clone.setBrushRadius(33);
    clone.setOpacity(70);
    clone.setEraseMode(true);
    ASSERT_TRUE(enterClone(document));
    EXPECT_EQ(clone.brushRadius(), 33);
    EXPECT_EQ(clone.softness(), 0);
    EXPECT_EQ(clone.opacity(), 70);
    EXPECT_FALSE(clone.isEraseMode());
    EXPECT_EQ(overlay->mode(), 0u);
}

namespace {

// The mean absolute Laplacian of a crop in grey: how much fine detail the canvas shows.
double detailIn(const QImage& image, const QRect& crop)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const auto at = [&grey](int x, int y) { return int(grey.constScanLine(y)[x]); };
    double sum = 0;
    int count = 0;
    for (int y = crop.top() + 1; y < crop.bottom(); ++y)
        for (int x = crop.left() + 1; x < crop.right(); ++x, ++count)
            sum += std::abs(4 * at(x, y) - at(x - 1, y) - at(x + 1, y) - at(x, y - 1) - at(x, y + 1));
    return count ? sum / count : 0;
}

} // namespace

// Done brings the panels back, so the region moves while the mode still ends: the canvas must
// then ask for the new region's full picture, not leave the soft background showing.
TEST_F(CloneToolTest, AfterDoneTheCanvasIsAsSharpAsBeforeTheClone)
{
    const auto document = openPicture(3000, 2000, [](int x, int y) {
        const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
        const float v = float((hash >> 7) & 255) / 255.0f;
        return ravx::PixelRGB<float> { v, v, v };
    });
    ASSERT_TRUE(document);
    auto& clone = document->appState()->cloneAndStampSettings();
    clone.resetSettings();
    clone.setSoftness(0);
    canvas = preview(document);
    QXImageView* view = canvas->imageView();
    const quint64 shownAtFit = canvas->counters().fullShown;
    view->zoomToPercentage(85);
    // The picture at 85 % fills the canvas: a full one is exactly the canvas's size.
    const auto fullShownAtViewSize = [&] {
        const auto shown = view->previewImage();
        return shown && !canvas->isLowResPreview() && !view->previewLayerHidden()
            && int(shown->imageWidth()) == view->width() && int(shown->imageHeight()) == view->height();
    };
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return canvas->counters().fullShown > shownAtFit && fullShownAtViewSize(); }, 5000));
    // The top left quarter, away from the stamp in the middle.
    const auto detail = [&] {
        const QImage shot = view->grab().toImage();
        return detailIn(shot, QRect(10, 10, shot.width() / 2 - 20, shot.height() / 2 - 20));
    };
    const double before = detail();

    ASSERT_TRUE(enterClone(document));
    const QPointF centre = overlay->workingRegion().center();
    click(centre + QPointF(-30, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->mode() == 1; }));
    stroke(centre + QPointF(30, 0), centre + QPointF(30, -6));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return canvas->cloneAndStampProcessor()->enoughChangesForApply(); }));
    const quint64 shownInClone = canvas->counters().fullShown;
    leave(document);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return canvas->counters().fullShown > shownInClone && fullShownAtViewSize(); }, 3000))
        << "a full picture of the new region";
    EXPECT_NEAR(detail(), before, before * 0.05);
}
