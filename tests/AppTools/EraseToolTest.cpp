// Erase in the real window: runs from the Erase button and from Done, their refusals and
// failures, the hand-over of the result to the document (its texture copied and checked), the
// polygon selection and its mapping, and the whole road from a blob to the exported picture.
#include "tests/AppTools/RetouchTestSupport.h"

#include "tests/AppDocument/DocumentTestSupport.h"

#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Tools/Erase/QXEraseModeController.h"
#include "Classes/Tools/Erase/QXEraseModeOptionSegment.h"
#include "Classes/Tools/Erase/QXPolygonView.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "Platform/UI/QXEventMonitor.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QFile>

#include <gtest/gtest.h>

using mainviewtest::screenshotPath;
using mainviewtest::waitForMode;

namespace {

constexpr int kWidth = 300, kHeight = 200;
const QPoint kBlob(150, 90);
constexpr int kBlobRadius = 10;

// The gradient with a small dark blob.
fixtures::Pattern blobPicture()
{
    const auto gradient = fixtures::gradient(kWidth, kHeight);
    return [gradient](int x, int y) {
        const int dx = x - kBlob.x(), dy = y - kBlob.y();
        if (dx * dx + dy * dy <= kBlobRadius * kBlobRadius)
            return ravx::PixelRGB<float> { 0.03f, 0.03f, 0.03f };
        return gradient(x, y);
    };
}

class EraseToolTest : public retouchtest::RetouchToolsTest {
protected:
    bool enterErase(const std::shared_ptr<QXDocument>& document)
    {
        if (!enterMode(document, QXModeErase))
            return false;
        eraseBar = bar<QXEraseModeOptionSegment>(document);
        return eraseBar && working(document) && working(document) != document->imageProcessor()
            && working(document)->editedLayer();
    }

    static std::shared_ptr<QXRavxProcessor> working(const std::shared_ptr<QXDocument>& document)
    {
        return std::dynamic_pointer_cast<QXRavxProcessor>(document->appState()->workingProcessor());
    }

    // Selects the pixels of `rect` (rows from the top) directly in the erase layer's mask.
    static void select(const std::shared_ptr<QXDocument>& document, const QRect& rect)
    {
        const auto processor = working(document);
        const QSizeF canvas = processor->canvasSize();
        const int w = int(canvas.width()), h = int(canvas.height());
        std::vector<float> values(size_t(w) * size_t(h), 0.0f);
        for (int y = std::max(0, rect.top()); y <= std::min(h - 1, rect.bottom()); ++y)
            for (int x = std::max(0, rect.left()); x <= std::min(w - 1, rect.right()); ++x)
                values[size_t(y) * size_t(w) + size_t(x)] = 1.0f;
        ASSERT_TRUE(processor->editedLayer()->applyMask(std::make_shared<QXIPMask>(canvas, values), {}));
    }

    // Waits until the run's overlay is gone and its registration given back.
    static void waitForRun(const std::shared_ptr<QXDocument>& document)
    {
        testsupport::spinEventLoop(50);
        testsupport::waitUntil([&] { return !QXProgress::isProgressActive(mainviewtest::mainViewOf(document)->window()); }, 15000);
        settle(document);
    }

    QXPolygonView* polygonView(const std::shared_ptr<QXDocument>& document)
    {
        const auto controller = std::dynamic_pointer_cast<QXEraseModeController>(preview(document)->eraseModeController());
        return controller ? controller->polygonView() : nullptr;
    }

    // Corners in picture pixels (rows from the top) on the fitted polygon view; a click on the
    // first one closes it.
    static void drawPolygon(QXPolygonView* view, const QSizeF& picture, const QList<QPointF>& corners)
    {
        const auto at = [&](const QPointF& p) {
            return QPointF(p.x() / picture.width() * view->width(), p.y() / picture.height() * view->height()).toPoint();
        };
        for (const QPointF& corner : corners)
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(corner));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(corners.first()) + QPoint(2, 1));
        testsupport::spinEventLoop(50);
    }

    static QList<QPointF> squareAround(const QPointF& centre, double half)
    {
        return { centre + QPointF(-half, -half), centre + QPointF(half, -half), centre + QPointF(half, half),
                 centre + QPointF(-half, half) };
    }

    QXEraseModeOptionSegment* eraseBar = nullptr;
};

} // namespace

TEST_F(EraseToolTest, RunsFromTheEraseButtonRefuseAndSquash)
{
    const auto document = openPicture(kWidth, kHeight, blobPicture());
    ASSERT_TRUE(document);
    ASSERT_TRUE(enterErase(document));
    const auto processor = working(document);
    const auto history = document->historyManager();
    ASSERT_EQ(processor->layers().size(), 2) << "the picture and the erase layer";
    EXPECT_EQ(document->appState()->eraseSettings().drawMode(), QXEraseSettings::DrawBrush);
    EXPECT_TRUE(eraseBar->brushButton()->pushed());
    EXPECT_TRUE(eraseBar->grab().save(screenshotPath(QStringLiteral("erase-bar.png"))));

    // An empty selection: nothing at all.
    const quint64 start = history->currentLevelOfHistory();
    eraseBar->eraseButtonClick();
    EXPECT_FALSE(QXProgress::isProgressActive(eraseBar->window()));
    EXPECT_EQ(history->currentLevelOfHistory(), start);
    EXPECT_EQ(processor->layers().size(), 2);

    // More than half selected: the alert, and the selection, layers and history stay.
    select(document, QRect(0, 0, 200, 200));
    settle(document);
    const quint64 selected = history->currentLevelOfHistory();
    eraseBar->eraseButtonClick();
    ASSERT_TRUE(testsupport::waitUntil([] { return mainviewtest::dismissAlert(); }, 15000));
    waitForRun(document);
    EXPECT_EQ(processor->layers().size(), 2);
    EXPECT_EQ(history->currentLevelOfHistory(), selected);
    EXPECT_EQ(document->appState()->currentMode(), QXModeErase);
    EXPECT_FALSE(processor->editedLayer()->isMaskEmpty());

    // Three good runs leave the picture, the newest erased layer and the erase layer.
    for (int run = 0; run < 3; ++run) {
        select(document, QRect(20 + 30 * run, 20, 12, 12));
        settle(document);
        eraseBar->eraseButtonClick();
        waitForRun(document);
        ASSERT_TRUE(testsupport::waitUntil([&] { return processor->editedLayer()->isMaskEmpty(); }, 15000)) << run;
    }
    const auto layers = processor->layers();
    ASSERT_EQ(layers.size(), 3);
    EXPECT_EQ(static_cast<const void*>(layers[0].get()), static_cast<const void*>(processor->initialLayer().get()));
    EXPECT_EQ(layers[1]->name(), QStringLiteral("Erased image layer"));
    EXPECT_EQ(layers[2]->name(), QStringLiteral("Erase"));
    EXPECT_EQ(history->actionNameOfLevel(history->currentLevelOfHistory()), QStringLiteral("Erase: Apply"));

    // Leaving with Done hands the newest result to the document as one layer and one step.
    const auto documentProcessor = document->imageProcessor();
    const auto documentHistory = documentProcessor->historyManager();
    const qsizetype before = documentProcessor->layers().size();
    const quint64 level = documentHistory->currentLevelOfHistory();
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    EXPECT_EQ(documentProcessor->layers().size(), before + 1);
    EXPECT_EQ(documentHistory->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(documentHistory->actionNameOfLevel(level + 1), QStringLiteral("Erase: Apply"));
    EXPECT_EQ(document->alternateHistoryManager(), nullptr);
    EXPECT_EQ(document->appState()->eraseSettings().drawMode(), QXEraseSettings::DrawNone);
}

TEST_F(EraseToolTest, DoneErasesAPendingSelectionFirstAndAFailureStaysInTheMode)
{
    const auto document = openPicture(kWidth, kHeight, blobPicture());
    ASSERT_TRUE(document);
    const auto documentProcessor = document->imageProcessor();
    const auto documentHistory = documentProcessor->historyManager();
    const qsizetype before = documentProcessor->layers().size();
    const quint64 level = documentHistory->currentLevelOfHistory();

    // Leaving without any run adds nothing.
    ASSERT_TRUE(enterErase(document));
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    EXPECT_EQ(documentProcessor->layers().size(), before);
    EXPECT_EQ(documentHistory->currentLevelOfHistory(), level);

    // A pending selection too large to erase: the alert, the mode change called off, still 5.
    ASSERT_TRUE(enterErase(document));
    select(document, QRect(0, 0, 250, 200));
    settle(document);
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([] { return mainviewtest::dismissAlert(); }, 15000));
    // The called-off change comes back to the mode it left.
    waitForMode(*document->appState(), QXModeErase, 15000);
    settle(document);
    EXPECT_EQ(document->appState()->currentMode(), QXModeErase);
    eraseBar = bar<QXEraseModeOptionSegment>(document); // the called-off change shows the bar again
    ASSERT_TRUE(eraseBar);
    EXPECT_TRUE(eraseBar->applyButton()->isEnabled());
    EXPECT_FALSE(working(document)->editedLayer()->isMaskEmpty()) << "the selection stays";
    EXPECT_EQ(documentProcessor->layers().size(), before);

    // A good pending selection: Done erases it and leaves with the result.
    eraseBar->clearButtonClick();
    select(document, QRect(kBlob.x() - 14, kBlob.y() - 14, 28, 28));
    settle(document);
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    EXPECT_EQ(documentProcessor->layers().size(), before + 1);
    EXPECT_EQ(documentHistory->actionNameOfLevel(documentHistory->currentLevelOfHistory()), QStringLiteral("Erase: Apply"));
}

// A person answers the alert after the bar has faded out: giving the hold back then finishes the
// called-off change at once, inside the answer, and a new bar takes the place of the one asking.
TEST_F(EraseToolTest, ARefusedDoneAnsweredOnceTheBarHasFadedShowsTheBarAgain)
{
    const auto document = openPicture(kWidth, kHeight, blobPicture());
    ASSERT_TRUE(document);
    ASSERT_TRUE(enterErase(document));
    select(document, QRect(0, 0, 250, 200));
    settle(document);
    const QPointer<QWidget> asking = eraseBar;
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([] { return documenttest::visibleMessageBox() != nullptr; }, 15000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !asking || !asking->parentWidget(); }, 15000));
    ASSERT_TRUE(mainviewtest::dismissAlert());
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeErase, 15000));
    settle(document);
    eraseBar = bar<QXEraseModeOptionSegment>(document);
    ASSERT_TRUE(eraseBar);
    EXPECT_NE(eraseBar, asking.data());
    EXPECT_TRUE(eraseBar->applyButton()->isEnabled());
    EXPECT_FALSE(working(document)->editedLayer()->isMaskEmpty()) << "the selection stays";
}

TEST_F(EraseToolTest, AFailingTextureCopyAlertsAndLosesNothing)
{
    const auto document = openPicture(kWidth, kHeight, blobPicture());
    ASSERT_TRUE(document);
    const auto documentProcessor = document->imageProcessor();
    const auto documentHistory = documentProcessor->historyManager();
    const qsizetype before = documentProcessor->layers().size();
    const quint64 level = documentHistory->currentLevelOfHistory();
    ASSERT_TRUE(enterErase(document));
    const auto processor = working(document);
    select(document, QRect(kBlob.x() - 14, kBlob.y() - 14, 28, 28));
    settle(document);
    eraseBar->eraseButtonClick();
    waitForRun(document);
    ASSERT_EQ(processor->layers().size(), 3);

    // The document's resources already hold a folder under the picture's name: the copy fails.
    const auto erased = processor->layers()[1];
    erased->saveImageOrTexture();
    const QString name = erased->historyTextureName();
    ASSERT_FALSE(name.isEmpty());
    const QString blocked = QDir(documentHistory->resourcesPath()).filePath(name);
    ASSERT_TRUE(QDir().mkpath(QDir(blocked).filePath(QStringLiteral("inside"))));
    const QString alternateFolder = document->alternateHistoryManager()->historyPath();

    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([] { return mainviewtest::dismissAlert(); }, 15000));
    // The called-off change comes back to the mode it left.
    waitForMode(*document->appState(), QXModeErase, 15000);
    settle(document);
    EXPECT_EQ(document->appState()->currentMode(), QXModeErase) << "the mode stays with its result";
    EXPECT_EQ(documentProcessor->layers().size(), before);
    EXPECT_EQ(documentHistory->currentLevelOfHistory(), level) << "no \"Erase: Apply\" without a result";
    EXPECT_TRUE(QDir(alternateFolder).exists()) << "the mode's history with the picture is kept";
    EXPECT_EQ(processor->layers().size(), 3);
    eraseBar = bar<QXEraseModeOptionSegment>(document);
    ASSERT_TRUE(eraseBar);

    // Mended, Done now keeps the result.
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    EXPECT_EQ(documentProcessor->layers().size(), before + 1);
    EXPECT_EQ(documentHistory->currentLevelOfHistory(), level + 1);
    EXPECT_FALSE(QDir(alternateFolder).exists()) << "deleted once the result is safe";
}

TEST(ErasePolygonMapping, ViewPointsBecomeMaskPixels)
{
    const double cw = 400, ch = 300;
    struct Case {
        quint64 orientation;
        QRectF bounds, region;
        QPointF view, image;
    };
    const QRectF full(0, 0, cw, ch);
    const std::vector<Case> cases = {
        { 1, QRectF(0, 0, cw, ch), full, { 10, 20 }, { 10, 20 } },
        { 1, QRectF(0, 0, cw, ch / 2), QRectF(0, 0, cw, ch / 2), { 10, 20 }, { 10, ch / 2 + 20 } },
        { 1, QRectF(50, 40, cw / 2, ch / 2), full, { 60, 40 }, { 20, 0 } },
        // Half turn about the centre.
        { 3, QRectF(0, 0, cw, ch), full, { 10, 20 }, { cw - 10, ch - 20 } },
        // Quarter turns exchange the bounds' sides.
        { 6, QRectF(0, 0, ch, cw), full, { 0, 0 }, { 0, ch } },
        { 8, QRectF(0, 0, ch, cw), full, { 0, 0 }, { cw, 0 } },
    };
    for (const Case& c : cases) {
        const QPointF mapped = QXEraseModeController::viewToImageTransform(c.orientation, c.bounds, c.region, ch).map(c.view);
        EXPECT_NEAR(mapped.x(), c.image.x(), 1e-9) << "orientation " << c.orientation;
        EXPECT_NEAR(mapped.y(), c.image.y(), 1e-9) << "orientation " << c.orientation;
    }
}

TEST_F(EraseToolTest, PolygonsUniteAreAbandonedAndLandWhereDrawnOnACroppedPicture)
{
    const auto document = openPicture(kWidth, kHeight, blobPicture());
    ASSERT_TRUE(document);
    // The document cropped to the picture's middle; the blob lies at (50, 50) of the crop.
    QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(QSizeF(kWidth, kHeight));
    crop.setCropRect(QRectF(100, 60, 160, 100));
    document->imageProcessor()->setCropDescription(crop);
    settle(document);
    ASSERT_TRUE(enterErase(document));
    const auto processor = working(document);
    const QSizeF picture = processor->canvasSize();
    ASSERT_EQ(picture, QSizeF(160, 100)) << "the working picture is the crop";

    auto& settings = document->appState()->eraseSettings();
    settings.showPoligonMode();
    QXPolygonView* view = polygonView(document);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->isVisible());

    // A key abandons a polygon in progress, and so does the window losing the focus.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(view->isDrawing());
    EXPECT_TRUE(view->hasMonitors());
    QTest::keyClick(view->window(), Qt::Key_X);
    EXPECT_FALSE(view->isDrawing());
    EXPECT_FALSE(view->hasMonitors());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(view->isDrawing());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(view->window(), &deactivate);
    EXPECT_FALSE(view->isDrawing());
    EXPECT_FALSE(view->hasMonitors());

    // Two overlapping squares: their union, never above 1, with one step each.
    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    // The crop's rectangle counts from the bottom: its top row is 200 − 60 − 100 = 40.
    const QPointF blob(kBlob.x() - 100, kBlob.y() - (kHeight - 60 - 100));
    drawPolygon(view, picture, squareAround(blob, 12));
    settle(document);
    drawPolygon(view, picture, squareAround(blob + QPointF(8, 0), 12));
    settle(document);
    EXPECT_EQ(history->currentLevelOfHistory(), level + 2);
    EXPECT_EQ(history->actionNameOfLevel(level + 1), QStringLiteral("Erase: Polygonal Mask"));
    const auto mask = processor->editedLayer()->getMask();
    ASSERT_TRUE(mask && mask->hasCompleteBuffer());
    const auto& values = *mask->buffer();
    EXPECT_LE(*std::max_element(values.begin(), values.end()), 1.0f);
    const int w = int(picture.width());
    const auto value = [&](double x, double y) { return values[size_t(y) * size_t(w) + size_t(x)]; };
    EXPECT_EQ(value(blob.x(), blob.y()), 1.0f) << "the blob is selected where it was drawn";
    EXPECT_EQ(value(blob.x() + 18, blob.y()), 1.0f) << "the second square adds its part";
    EXPECT_EQ(value(blob.x() - 30, blob.y()), 0.0f);
    EXPECT_EQ(value(blob.x(), blob.y() + 30), 0.0f);

    // A polygon in progress with its first point highlighted, for the eye; a key then drops it.
    for (const QPoint& corner : { QPoint(20, 20), QPoint(view->width() / 2, 30), QPoint(view->width() / 3, view->height() / 2) }) {
        QTest::mouseMove(view, corner);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, corner, 600); // slower than a double click
    }
    QTest::mouseMove(view, QPoint(23, 22));
    EXPECT_TRUE(view->highlightedFirstPoint());
    EXPECT_EQ(view->points()->size(), 4) << "three corners and the live end";
    EXPECT_TRUE(view->window()->grab().save(screenshotPath(QStringLiteral("erase-polygon.png"))));
    QTest::keyClick(view->window(), Qt::Key_Escape);
    EXPECT_FALSE(view->isDrawing());

    // A double click anywhere closes a polygon too (here a mere line: nothing is selected).
    const quint64 beforeLine = history->currentLevelOfHistory();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    EXPECT_FALSE(view->isDrawing());
    EXPECT_FALSE(view->hasMonitors());
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    settle(document);
    EXPECT_GE(history->currentLevelOfHistory(), beforeLine);

    // Erased and kept: the blob is gone from the cropped export, the rest unchanged.
    const QImage beforeExport = mainviewtest::exportedImage(document);
    ASSERT_EQ(beforeExport.size(), QSize(160, 100));
    ASSERT_LT(beforeExport.pixelColor(blob.toPoint()).green(), 30) << "the blob is there before";
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    settle(document);
    const QImage after = mainviewtest::exportedImage(document);
    ASSERT_EQ(after.size(), QSize(160, 100));
    EXPECT_GT(after.pixelColor(blob.toPoint()).green(), 60) << "the blob is filled from its surroundings";
    EXPECT_LE(channelDistance(after.pixelColor(10, 90), beforeExport.pixelColor(10, 90)), 3);
}

// On a cropped document the working picture keeps its proportions and the red selection overlay
// lies over the pixels selected, whether erase is entered once the canvas shows the crop or
// before (the crop's picture then arrives while erase is on).
class EraseCroppedOverlayTest : public EraseToolTest, public testing::WithParamInterface<bool> { };

TEST_P(EraseCroppedOverlayTest, TheSelectionOverlayLiesOverTheSelectionOnACroppedPicture)
{
    const bool enterFirst = GetParam();
    const auto document = openPicture(kWidth, kHeight, blobPicture());
    ASSERT_TRUE(document);
    QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(QSizeF(kWidth, kHeight));
    crop.setCropRect(QRectF(100, 60, 160, 100));
    QXImageView* view = preview(document)->imageView();
    document->imageProcessor()->setCropDescription(crop);
    if (enterFirst) {
        ASSERT_TRUE(enterErase(document));
        // The crop's own picture comes after; the overlay over it waits for nothing more.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(view->window()); }, 10000));
    } else {
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const auto held = view->cropDescription();
            return held && held->cropRect() == crop.cropRect();
        }, 10000)) << "the canvas shows the crop";
        settle(document);
        ASSERT_TRUE(enterErase(document));
    }
    settle(document);
    testsupport::spinEventLoop(300);
    // The view maps the pointer through the working picture's own frame, not the document's crop.
    ASSERT_TRUE(view->cropDescription());
    EXPECT_EQ(view->cropDescription()->cropRect(), QRectF(0, 0, 160, 100));
    const QPointF middle = view->relativePointForViewPoint(view->frameForImageVisiblePart().center());
    // Within half a pixel of the working picture (the visible frame is rounded to whole points).
    EXPECT_NEAR(middle.x(), 0.5, 0.5 / 160);
    EXPECT_NEAR(middle.y(), 0.5, 0.5 / 100);
    const QImage before = view->viewport()->grab().toImage();
    // Rows from the top of the 160 × 100 working picture; its centre is (75, 40), y-up (75, 60).
    select(document, QRect(60, 30, 30, 20));
    settle(document);
    testsupport::spinEventLoop(300);
    const QImage after = view->viewport()->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (channelDistance(after.pixelColor(x, y), before.pixelColor(x, y)) > 20) {
                sx += x;
                sy += y;
                ++n;
            }
    ASSERT_GT(n, 0) << "the selection shows";
    const QRectF shown = view->frameForImageVisiblePart();
    EXPECT_NEAR(shown.width() / shown.height(), 1.6, 0.02) << "the working picture keeps its proportions";
    const QPointF expected = view->widgetPointFromView(
        QPointF(shown.left() + shown.width() * 75 / 160, shown.top() + shown.height() * 60 / 100));
    const double scale = shown.width() / 160;
    EXPECT_NEAR(sx / n, expected.x(), 3 * scale + 2);
    EXPECT_NEAR(sy / n, expected.y(), 3 * scale + 2);
    EXPECT_NEAR(n, 30 * 20 * scale * scale, 30 * 20 * scale * scale * 0.25) << "the overlay is the selection's size";
    EXPECT_TRUE(mainviewtest::mainViewOf(document)->window()->grab().save(screenshotPath(
        enterFirst ? QStringLiteral("erase-cropped-selection-entered-first.png") : QStringLiteral("erase-cropped-selection.png"))));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, EraseCroppedOverlayTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("EnteredBeforeTheCropShows") : std::string("EnteredOnceTheCropShows");
                         });
