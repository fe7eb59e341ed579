/*
 * Checks the histogram from the inside out. First come the static functions that turn a bitmap
 * into bin counts and a picture, then the view that computes pictures for its current image, type
 * and size, and last the panel that links view, clip buttons and zone cells to a document.
 * Pictures arrive some time after an image is set, so the view and panel tests poll with a time
 * limit instead of reading the result at once. A separate test walks the manager that picks the
 * black or white pixel overlay through its key and slider states.
 */
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Histogram/QXHistogramView.h"
#include "Classes/Canvas/Histogram/QXHistogramViewController.h"
#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

#include <QTest>

#include <cmath>

using namespace previewtest;

namespace {

// Format_RGB32 carries no transparency, so the bitmaps fed to the histogram are opaque;
// transparent pixels occur only in its output.
QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QColor at(const QImage& picture, int x, int y)
{
    return picture.pixelColor(x, y);
}

// Whole column x is the colour (rgb, alpha 255), or transparent when `colour` is invalid.
void expectColumn(const QImage& picture, int x, QColor colour)
{
    // A failed ASSERT returns from this helper only, so the calling test goes on with its next
    // column or case.
    for (int y = 0; y < picture.height(); ++y) {
        const QColor got = at(picture, x, y);
        if (!colour.isValid()) {
            ASSERT_EQ(got.alpha(), 0) << "x " << x << " y " << y;
        } else {
            ASSERT_EQ(got.alpha(), 255) << "x " << x << " y " << y;
            ASSERT_EQ(got.rgb(), colour.rgb()) << "x " << x << " y " << y;
        }
    }
}

} // namespace

// All pixels (1, 0, 0): each type shows its channel's full-height bars; luminance sits at bin
// trunc(0.2126 × 255) = 54; the curve variant draws every type in grey 145.
TEST(HistogramImage, PureRedPerType)
{
    const QImage red = solid(64, 64, Qt::red);
    const quint64 pixels = 64 * 64;
    // A default-constructed QColor is invalid, which expectColumn reads as "this column must be
    // empty".
    const QColor none;
    // Type 0 draws the three channels together. For pure red, the green and blue counts both fall
    // in bin 0 and mix to cyan there, while red stands alone in bin 255. Types 1 to 3 show a
    // single channel, so green and blue each have their bar at 0.
    struct Case {
        qint8 type;
        bool curve;
        int x;
        QColor colour;
    } cases[] = {
        { 0, false, 255, QColor(255, 0, 0) },
        { 0, false, 0, QColor(0, 255, 255) },
        { 0, false, 128, none },
        { 1, false, 255, QColor(255, 0, 0) },
        { 1, false, 0, none },
        { 2, false, 0, QColor(0, 255, 0) },
        { 2, false, 255, none },
        { 3, false, 0, QColor(0, 0, 255) },
        { 4, false, 54, QColor(190, 190, 190) },
        { 4, false, 0, none },
        { 4, false, 255, none },
        { 0, true, 0, QColor(145, 145, 145) },
        { 0, true, 255, QColor(145, 145, 145) },
        { 1, true, 255, QColor(145, 145, 145) },
        { 3, true, 0, QColor(145, 145, 145) },
        { 4, true, 54, QColor(145, 145, 145) },
    };
    // At 256 columns each bin has its own column, so x in the table is also the bin number. All
    // 4096 pixels share one value per channel, far above the cap of 4096 / 40 = 102, which is why
    // the expected bars fill the whole height.
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "type " << int(c.type) << (c.curve ? " curve" : "") << " x " << c.x);
        const QImage picture = QXHistogramView::histogramImage(red, pixels, c.type, { 256, 40 }, c.curve);
        ASSERT_EQ(picture.size(), QSize(256, 40));
        expectColumn(picture, c.x, c.colour);
    }
}

TEST(HistogramImage, CapBinsAndFailures)
{
    // Fewer than 40 pixels: cap 0, nothing drawn.
    const QImage tiny = QXHistogramView::histogramImage(solid(6, 6, Qt::red), 36, 0, { 64, 20 }, false);
    // The cap is an integer division, 36 / 40 = 0. This still yields a real picture with every
    // column transparent, unlike the null image returned below for a missing bitmap or a zero
    // width.
    ASSERT_FALSE(tiny.isNull());
    for (int x = 0; x < tiny.width(); ++x)
        expectColumn(tiny, x, QColor());
    EXPECT_TRUE(QXHistogramView::histogramImage({}, 100, 0, { 64, 20 }, false).isNull());
    EXPECT_TRUE(QXHistogramView::histogramImage(solid(8, 8, Qt::red), 64, 0, { 0, 20 }, false).isNull());

    // Values below 0 and not-a-number count in bin 0, above 1 in bin 255.
    const float nan = std::nanf("");
    // The bin is the value times 255, truncated: 0.5 gives 127.5 and so bin 127. The infinities go
    // to the same ends as other values out of range.
    for (const auto& [value, bin] : { std::pair { -0.5f, 0 }, { nan, 0 }, { 0.0f, 0 }, { 0.5f, 127 },
             { 1.0f, 255 }, { 7.0f, 255 }, { INFINITY, 255 }, { -INFINITY, 0 } })
        EXPECT_EQ(QXHistogramView::binForValue(value), bin) << value;
}

// 128 columns read every second bin, 512 columns repeat each bin twice; a bar is
// trunc(h / peak × count) high from the bottom.
TEST(HistogramImage, ColumnsSampleBinsWithoutSmoothing)
{
    // Only even red values, each in its own amount, so neighbouring bins differ.
    QImage bitmap(128, 8, QImage::Format_RGB32);
    // Column x puts the red value 2x into its top 1 + x % 7 rows and 0 into the rest. So x = 6
    // gives bin 12 seven pixels, x = 7 gives bin 14 one pixel, and odd bins stay empty. A picture
    // that averaged neighbouring bins would show other heights.
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, qRgb(y < 1 + (x % 7) ? 2 * x : 0, 0, 0));
    // Index 1 of the counts is red, matching type 1 in the histogramImage call below.
    const auto channels = QXHistogramView::countChannels(bitmap);
    const quint64 pixels = quint64(bitmap.width()) * quint64(bitmap.height());
    // With 1024 pixels the cap is 1024 / 40 = 25. Bin 0 holds far more, since it takes all the
    // unfilled rows, so the cap is the peak and not the largest count.
    const quint64 peak
        = std::min<quint64>(pixels / 40, *std::max_element(channels[1].begin(), channels[1].end()));
    for (const int columns : { 128, 256, 512 }) {
        SCOPED_TRACE(columns);
        const int h = 50;
        const QImage picture = QXHistogramView::histogramImage(bitmap, pixels, 1, { columns, h }, false);
        for (int x = 0; x < columns; ++x) {
            // Column 5 reads bin 10 at 128 columns, bin 5 at 256 and bin 2 at 512.
            const int bin = columns == 128 ? 2 * x : columns == 256 ? x : x / 2;
            // At peak 25 and height 50 each pixel counted adds 2 rows: bin 12 with 7 pixels is 14
            // high. Bin 0 would go past the top and is held at 50. The sum is done in float and
            // then truncated, so another order of operations could shift a bar by one row.
            const int height = std::min(h, int(float(h) / float(peak) * float(channels[1][size_t(bin)])));
            int drawn = 0;
            // Counting the visible pixels gives the height of the bar, whatever its colour.
            for (int y = 0; y < h; ++y)
                drawn += at(picture, x, y).alpha() ? 1 : 0;
            ASSERT_EQ(drawn, height) << "column " << x;
            if (height > 0) {
                ASSERT_EQ(at(picture, x, h - 1).alpha(), 255); // bars stand on the bottom
            }
        }
    }
}

TEST(HistogramView, ClicksCycleTheTypeWhileEnabled)
{
    QXHistogramView view;
    view.resize(100, 40);
    view.show();
    std::vector<int> types;
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(&view, Qt::LeftButton);
        types.push_back(view.type());
    }
    // The view starts at type 0, so the first click gives 1 and the fifth wraps from 4 back to 0.
    EXPECT_EQ(types, (std::vector<int> { 1, 2, 3, 4, 0 }));
    view.setEnabled(false);
    QTest::mouseClick(&view, Qt::LeftButton);
    // The fifth click left type 0, so a click that still counted would show 1 here.
    EXPECT_EQ(view.type(), 0);
}

// Two thumbnails in quick succession: only the second's picture is ever installed, and a
// resize stretches the last picture without recomputing it.
TEST(HistogramView, OnlyTheNewestComputationIsShown)
{
    QXHistogramView view;
    view.resize(256, 40);
    view.show();
    const auto first = std::make_shared<QXIPImage>(solid(400, 400, Qt::red));
    const auto second = std::make_shared<QXIPImage>(solid(40, 40, Qt::blue));
    // Both reference pictures use the view's size and type 0, with the real pixel counts 40 × 40 =
    // 1600 and 400 × 400 = 160000, so they can be compared whole with what the view installs.
    const QImage expected = QXHistogramView::histogramImage(second->image(), 1600, 0, { 256, 40 }, false);
    const QImage stale = QXHistogramView::histogramImage(first->image(), 160000, 0, { 256, 40 }, false);
    // The first bitmap has a hundred times the pixels of the second, and the event loop does not
    // turn between the two calls. The first result may therefore be ready after the second has
    // been asked for, and must then be dropped.
    view.setImage(first);
    view.setImage(second);
    bool sawStale = false;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // The flag is kept across polls, because a stale picture could be replaced before the
            // wait ends and the final comparison would miss it.
            sawStale = sawStale || view.histogramImage() == stale;
            return view.histogramImage() == expected;
        },
        10000));
    EXPECT_EQ(view.histogramImage(), expected);
    EXPECT_FALSE(sawStale);

    // A QImage's cache key changes when its contents are replaced or altered, so an equal key
    // means that the very same picture is still installed.
    const qint64 key = view.histogramImage().cacheKey();
    view.resize(128, 80);
    // Gives a recomputation, if the resize had started one, time to arrive before the key is
    // compared.
    testsupport::spinEventLoop(100);
    EXPECT_EQ(view.histogramImage().cacheKey(), key);
    EXPECT_EQ(view.viewBounds(), QRectF(0, 0, 128, 80));
    // A change of type does recompute, and the new picture takes the size the view has now, 128 ×
    // 80, not the earlier 256 × 40.
    view.setType(QXHistogramView::Red);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.histogramImage().cacheKey() != key; }, 10000));
    EXPECT_EQ(view.histogramImage().size(), QSize(128, 80));
}

// Option held while a blacks slider is dragged shows the black overlay; anything else none.
TEST(OverlayPixelsManager, OptionAndSliderTruthTable)
{
    // The type is 0 for no overlay, 1 for black and 2 for white. It depends on three flags, which
    // the test changes one at a time, so the order of the calls matters.
    QXOverlayPixelsManager manager;
    std::vector<quint64> posted;
    QXNotificationObserver observer(QXOverlayPixelsManager::kQXOverlayPixelsTypeDidChangeNotification,
        &manager, [&](const QXNotification& n) {
            posted.push_back(n.userInfo.value(QXOverlayPixelsManager::kQXOverlayPixelsTypeDidChangeToTypeKey)
                                 .toULongLong());
        });
    manager.setBlackOverlaySliderIsDragging(true);
    EXPECT_EQ(manager.overlayPixelsType(), 0u); // dragging without Option
    manager.setOptionKeyPressed(true);
    EXPECT_EQ(manager.overlayPixelsType(), 1u);
    manager.setWhiteOverlaySliderIsDragging(true);
    EXPECT_EQ(manager.overlayPixelsType(), 1u); // black wins
    manager.setOptionKeyPressed(false);
    EXPECT_EQ(manager.overlayPixelsType(), 0u); // Option released mid-drag
    manager.setBlackOverlaySliderIsDragging(false);
    manager.setOptionKeyPressed(true);
    EXPECT_EQ(manager.overlayPixelsType(), 2u); // the white slider alone
    manager.setWhiteOverlaySliderIsDragging(false);
    EXPECT_EQ(manager.overlayPixelsType(), 0u); // the drag ended
    // Seven setter calls post four notices. Those that leave the type as it was post nothing:
    // black dragged without Option, white added under black, and black released without Option.
    EXPECT_EQ(posted, (std::vector<quint64> { 1, 0, 2, 0 }));
}

// Adds a histogram panel to the document fixture. A test calls openDocument first, then makePanel,
// since the panel is made for and bound to that document.
class HistogramPanelTest : public PreviewTest {
protected:
    void makePanel()
    {
        // The panel is requested by its protocol, as the injector hands it out, then cast to the
        // concrete class so that tests can reach its views and buttons.
        panelObject = QXInjectorService::shared().makeInstanceByProtocol<QXHistogramProtocol>(document);
        panel = dynamic_cast<QXHistogramViewController*>(panelObject.get());
        ASSERT_TRUE(panel);
        panel->setMainModel(document);
        panel->resize(280, QXHistogramViewController::kPanelHeight);
        panel->show();
    }
    // Keeps the panel alive; the raw pointer below is the same object and owns nothing.
    std::shared_ptr<QXHistogramProtocol> panelObject;
    QXHistogramViewController* panel = nullptr;
};

// The panel follows the document's processed thumbnail; the clip buttons drive the app state,
// which drives the processor, whose notice sets the buttons.
TEST_F(HistogramPanelTest, ThumbnailAndClippingRoad)
{
    openDocument(240, 160);
    makePanel();
    ASSERT_TRUE(document->processedThumbnail());
    // Compares pointers: the view must hold the document's own thumbnail object, not an equal
    // copy.
    EXPECT_EQ(panel->histogramView()->image(), document->processedThumbnail());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !panel->histogramView()->histogramImage().isNull(); }, 10000));

    const auto processor = document->imageProcessor();
    const auto state = document->appState();
    ASSERT_TRUE(state->isClippedPixelsModeAvailable());
    // The Leave event is sent by hand to bring the panel to its pointer-outside state, in which
    // buttons that are not pushed have alpha 0. A button in that state still takes the click that
    // follows.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel, &leave);
    EXPECT_EQ(qxview::alphaValue(panel->shadowsClipButton()), 0);
    QTest::mouseClick(panel->shadowsClipButton(), Qt::LeftButton);
    // The shadows button stands for cold pixels and the highlights button for hot ones. Each click
    // is checked at the state, at the processor and again at the button, so a break at any link
    // shows.
    EXPECT_TRUE(state->isColdPixelsShown());
    EXPECT_TRUE(processor->showColdPixels());
    EXPECT_FALSE(processor->showHotPixels());
    EXPECT_TRUE(panel->shadowsClipButton()->pushed());
    QCoreApplication::sendEvent(panel, &leave);
    EXPECT_EQ(qxview::alphaValue(panel->shadowsClipButton()), 1); // a pushed button stays shown
    EXPECT_EQ(qxview::alphaValue(panel->highlightsClipButton()), 0);

    QTest::mouseClick(panel->highlightsClipButton(), Qt::LeftButton);
    EXPECT_TRUE(processor->showHotPixels());
    QTest::mouseClick(panel->shadowsClipButton(), Qt::LeftButton);
    EXPECT_FALSE(processor->showColdPixels());
    EXPECT_FALSE(panel->shadowsClipButton()->pushed());

    // The app state's own switch (menu, keys) reaches the buttons through the processor.
    state->setHotPixelsShown(false);
    EXPECT_FALSE(processor->showHotPixels());
    EXPECT_FALSE(panel->highlightsClipButton()->pushed());

    // A new thumbnail recomputes the picture.
    const qint64 key = panel->histogramView()->histogramImage().cacheKey();
    // Replacing the thumbnail must reach the view at once, while its picture follows later; hence
    // the plain check of the image and the wait on the cache key.
    document->setProcessedThumbnail(std::make_shared<QXIPImage>(solid(50, 50, Qt::red)));
    EXPECT_EQ(panel->histogramView()->image(), document->processedThumbnail());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return panel->histogramView()->histogramImage().cacheKey() != key; }, 10000));
}

TEST_F(HistogramPanelTest, PointerShowsButtonsAndZonesSelectionDims)
{
    openDocument(240, 160);
    makePanel();
    QXNumbersBarView* bar = panel->numbersBarView();
    ASSERT_EQ(bar->cells().size(), 11);
    for (auto* cell : bar->cells())
        EXPECT_EQ(qxview::alphaValue(cell), 0);

    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(panel, &enter);
    EXPECT_EQ(qxview::alphaValue(panel->shadowsClipButton()), 1);
    EXPECT_EQ(qxview::alphaValue(panel->highlightsClipButton()), 1);
    for (auto* cell : bar->cells())
        EXPECT_EQ(qxview::alphaValue(cell), 1);

    // The middle of the eleven cells; cell 4 serves later as its unselected neighbour.
    QXNumbersBarCell* zone = bar->cells()[5];
    QTest::mouseClick(zone, Qt::LeftButton);
    EXPECT_TRUE(zone->cellEnabled());
    EXPECT_TRUE(panel->dimmingView()->isVisible());
    EXPECT_EQ(bar->selectedCells().size(), 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel, &leave);
    EXPECT_EQ(qxview::alphaValue(panel->shadowsClipButton()), 0);
    EXPECT_EQ(qxview::alphaValue(zone), 1); // a selected zone stays
    EXPECT_EQ(qxview::alphaValue(bar->cells()[4]), 0);

    QTest::mouseClick(zone, Qt::LeftButton);
    // The second click on the same zone clears the selection, and the dimming view goes with it.
    EXPECT_FALSE(panel->dimmingView()->isVisible());
    panel->resetHistogram();
    EXPECT_TRUE(bar->selectedCells().isEmpty());

    // Cells: 19 × 14, 22 apart, centred in the bar.
    const int left = int(std::floor((bar->width() + 3 - 22 * 11) * 0.5));
    // Each cell is 19 wide with a gap of 3, and the last has no gap after it, so the row takes 22
    // × 11 − 3 = 239. A bar 280 wide would start it at floor(41 / 2) = 20.
    EXPECT_EQ(bar->cells()[0]->geometry().topLeft().x(), left);
    EXPECT_EQ(bar->cells()[10]->geometry().x() - bar->cells()[0]->geometry().x(), 220);
    EXPECT_EQ(bar->cells()[3]->size(), QSize(19, 14));
}
