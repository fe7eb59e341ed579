#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Pipette/QXPipetLensImage.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

#include <QTest>

using namespace previewtest;

namespace {

// Every pixel its own colour: red from the column, green from the row (counted from the top).
QImage distinctPixels(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 1000), quint16(y * 1000), 30000, 65535));
    return image;
}

} // namespace

// Regions in the cropped image's y-up pixels; the lens pastes the rendered image so that
// lens pixel (i, j) is always rendered pixel (i - offset.x, j - offset.y): a 20 x 20 sample
// sits exactly in the middle of its 60 x 60 render.
TEST(PipetLensImage, RegionsOffsetsAndPasting)
{
    const QSizeF image(240, 160);
    struct Case {
        const char* name;
        QRectF sample;
        QRectF rendered;
        QPoint offset;
    } cases[] = {
        { "inside", { 100, 70, 20, 20 }, { 80, 50, 60, 60 }, { -20, -20 } },
        { "left edge", { 5, 70, 20, 20 }, { 0, 50, 45, 60 }, { -5, -20 } },
        { "top edge", { 100, 150, 20, 20 }, { 80, 130, 60, 30 }, { -20, -20 } },
        { "bottom left corner", { -3, -4, 20, 20 }, { 0, 0, 37, 36 }, { 3, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto regions = QXPipetLensImage::regionsForSample(c.sample, image);
        EXPECT_EQ(regions.grown, c.sample.adjusted(-20, -20, 20, 20));
        EXPECT_EQ(regions.rendered, c.rendered);
        EXPECT_EQ(QXPipetLensImage::drawOffset(regions), c.offset);

        const QImage rendered = distinctPixels(int(c.rendered.width()), int(c.rendered.height()));
        const QImage lens = QXPipetLensImage::compose(rendered, regions);
        ASSERT_EQ(lens.size(), QSize(20, 20));
        // Rows from the top: the lens's row j is y-up row 19 - j, the rendered image's row
        // k is y-up row (height - 1 - k).
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i) {
                const int rx = i - c.offset.x();
                const int upRow = (19 - j) - c.offset.y();
                const int ry = rendered.height() - 1 - upRow;
                const QColor got = lens.pixelColor(i, j);
                if (rx < 0 || ry < 0 || rx >= rendered.width() || ry >= rendered.height())
                    EXPECT_EQ(got.alpha(), 0) << i << "," << j;
                else
                    EXPECT_EQ(got.rgba64(), rendered.pixelColor(rx, ry).rgba64()) << i << "," << j;
            }
    }
    EXPECT_TRUE(QXPipetLensImage::regionsForSample({}, image).rendered.isEmpty());
    EXPECT_FALSE(QXPipetLensImage::centreColour({}).isValid());
    const QImage five = distinctPixels(5, 5);
    EXPECT_EQ(QXPipetLensImage::centreColour(five).rgba64(), five.pixelColor(2, 2).rgba64());
}

class PipetLensTest : public PreviewTest {
protected:
    QPointF screenPointInImage(double fx, double fy)
    {
        QXImageView* view = controller->imageView();
        const QRectF visible = view->frameForImageVisiblePart();
        const QPointF inView(visible.left() + visible.width() * fx, visible.top() + visible.height() * fy);
        return view->viewport()->mapToGlobal(view->widgetPointFromView(inView));
    }
    bool activate()
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    struct Answer {
        int calls = 0;
        QImage image;
        QColor colour;
    };
    void ask(const QPointF& screen, const QSize& size, Answer& answer)
    {
        controller->getLensImageForPoint(screen, size, [&answer](const QImage& image, const QColor& colour) {
            ++answer.calls;
            answer.image = image;
            answer.colour = colour;
        });
    }
};

// The lens shows exactly the sample region's pixels as the processor renders them, and its
// centre colour becomes the pipette's hot-spot colour.
TEST_F(PipetLensTest, LensIsTheSampleRegionPixelForPixel)
{
    openDocument(240, 160);
    ASSERT_TRUE(activate());
    auto settings = std::make_shared<QXPipetSettings>();
    document->appState()->setCurrentModeFilterSettings(settings);

    for (const auto& [fx, fy] : { std::pair { 0.5, 0.5 }, std::pair { 0.01, 0.6 } }) {
        SCOPED_TRACE(fx);
        const QPointF screen = screenPointInImage(fx, fy);
        const QRectF sample
            = controller->imageView()->getRoiForPreviewCenteredAtMouseLocation(screen, { 20, 20 });
        ASSERT_FALSE(sample.isEmpty());
        Answer answer;
        ask(screen, { 20, 20 }, answer);
        testsupport::waitUntil([&] { return answer.calls > 0; }, 10000);
        ASSERT_EQ(answer.calls, 1);
        ASSERT_EQ(answer.image.size(), QSize(20, 20));

        // The same region asked of the document's processor directly, clipped to the image.
        const QRectF inside
            = sample.intersected(QRectF(QPointF(0, 0), document->imageProcessor()->imageSize()));
        QImage direct;
        document->imageProcessor()->processImageRect(inside, inside.size(), QXImageColorSpaceSRGB, 16, false,
            true,
            [&](std::shared_ptr<QXIPImage> image, auto&&...) { direct = image ? image->image() : QImage(); });
        testsupport::waitUntil([&] { return !direct.isNull(); }, 10000);
        ASSERT_EQ(direct.size(), inside.size().toSize());
        const int dx = int(inside.left() - sample.left());
        const int dyTop = int(sample.bottom() - inside.bottom()); // rows above the image
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i) {
                const QColor lens = answer.image.pixelColor(i, j);
                const int x = i - dx, y = j - dyTop;
                if (x < 0 || y < 0 || x >= direct.width() || y >= direct.height()) {
                    EXPECT_EQ(lens.alpha(), 0);
                    continue;
                }
                const QColor expected = direct.pixelColor(x, y);
                EXPECT_NEAR(lens.redF(), expected.redF(), 2e-3) << i << "," << j;
                EXPECT_NEAR(lens.greenF(), expected.greenF(), 2e-3) << i << "," << j;
            }
        EXPECT_EQ(answer.colour, answer.image.pixelColor(10, 10));
        EXPECT_EQ(settings->hotSpotColor(), answer.colour);
        // The centre is the file's own pixel there, in sRGB (the fixture's gradient; JPEG error).
        const int column = int(sample.left()) + 10;
        const int row = 160 - 1 - (int(sample.top()) + 20 - 1 - 10);
        EXPECT_NEAR(answer.colour.redF(), column / 239.0, 0.02);
        EXPECT_NEAR(answer.colour.greenF(), row / 159.0, 0.02);
        EXPECT_NEAR(answer.colour.blueF(), 0.25, 0.02);
    }
    ASSERT_TRUE(controller->lensPreviewProcessor());
    EXPECT_NE(controller->lensPreviewProcessor(), document->imageProcessor());
}

TEST_F(PipetLensTest, NothingOffTheImageOrWhileAnotherWindowIsKey)
{
    openDocument(240, 160);
    ASSERT_TRUE(activate());
    const QPointF outside = controller->imageView()->viewport()->mapToGlobal(QPoint(2, 2));
    Answer off;
    ask(outside, { 5, 5 }, off);
    testsupport::waitUntil([&] { return off.calls > 0; }, 10000);
    EXPECT_EQ(off.calls, 1);
    EXPECT_TRUE(off.image.isNull());
    EXPECT_FALSE(off.colour.isValid());

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    controller->setLensPreviewProcessor(nullptr);
    Answer notKey;
    ask(screenPointInImage(0.5, 0.5), { 5, 5 }, notKey);
    EXPECT_EQ(notKey.calls, 1); // at once
    EXPECT_TRUE(notKey.image.isNull());
    EXPECT_FALSE(controller->lensPreviewProcessor()); // no processor touched
}

// Moves made while the lens copy is being made share that one copy; only the latest is drawn.
TEST_F(PipetLensTest, MovesDuringTheFirstCopyMakeOneCopy)
{
    openDocument(240, 160);
    ASSERT_TRUE(activate());
    Answer first, last;
    ask(screenPointInImage(0.3, 0.3), { 5, 5 }, first);
    ask(screenPointInImage(0.6, 0.6), { 5, 5 }, last);
    testsupport::waitUntil([&] { return last.calls > 0; }, 10000);
    settle();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(last.calls, 1);
    const auto copy = controller->lensPreviewProcessor();
    ASSERT_TRUE(copy);
    Answer again;
    ask(screenPointInImage(0.5, 0.5), { 5, 5 }, again);
    testsupport::waitUntil([&] { return again.calls > 0; }, 10000);
    EXPECT_EQ(controller->lensPreviewProcessor(), copy);
}
