#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Panels/Special/Filters/QXSkinSoftenerEffectViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Tools/Pipette/QXPipetLensController.h"
#include "Classes/Tools/Pipette/QXPipetLensViewController.h"
#include "QXCore/ImageProcessing/QXIPImage.h"

#include <QCursor>
#include <QTest>

using namespace filtermodestest;

namespace {

QImage filled(const QColor& colour)
{
    QImage image(5, 5, QImage::Format_RGBA64);
    image.fill(colour);
    return image;
}

// The pipette over the real canvas: the window in front, a filter whose panel starts mode 1006.
class PipetteModeTest : public FilterModesTest {
protected:
    bool openInFront()
    {
        if (!openSettled())
            return false;
        window()->activateWindow();
        return QTest::qWaitForWindowActive(window());
    }
    // The lens window the canvas's controller shows, when there is one.
    static QWidget* lensWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("QXPipetLensWindow"))
                return top;
        return nullptr;
    }
    // The pointer over a fraction of the visible image (y-up), moved as the user moves it.
    QPoint pointTo(double fx, double fy)
    {
        QXImageView* view = canvas()->imageView();
        const QRectF shown = view->frameForImageVisiblePart();
        const QPointF widget = view->widgetPointFromView(
            QPointF(shown.left() + shown.width() * fx, shown.top() + shown.height() * fy));
        const QPoint global = view->viewport()->mapToGlobal(widget.toPoint());
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, widget, QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        return global;
    }
    void clickAt(const QPoint& global)
    {
        QXImageView* view = canvas()->imageView();
        const QPointF widget = view->viewport()->mapFromGlobal(QPointF(global));
        QMouseEvent press(QEvent::MouseButtonPress, widget, QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, widget, QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
        settle();
    }
};

} // namespace

// Each sampled pixel is one square block; the labels show trunc(component · 255).
TEST(PipetLensView, BlocksAndLabels)
{
    QXPipetLensViewController lens;
    struct Case {
        QColor colour;
        const char *red, *green, *blue;
    };
    for (const Case& c : { Case { QColor::fromRgbF(1, 0, 0), "255", "0", "0" },
                           Case { QColor::fromRgbF(0.999f, 0.5f, 0.0f), "254", "127", "0" } }) {
        const QImage image = filled(c.colour);
        const QColor centre = image.pixelColor(2, 2);
        lens.updateWithImage(image, centre.redF(), centre.greenF(), centre.blueF());
        EXPECT_EQ(lens.redLabel()->text(), QString::fromLatin1(c.red));
        EXPECT_EQ(lens.greenLabel()->text(), QString::fromLatin1(c.green));
        EXPECT_EQ(lens.blueLabel()->text(), QString::fromLatin1(c.blue));
    }
    // A two-colour sample stays two sharp blocks: no blend at the seam.
    QImage halves = filled(Qt::black);
    for (int y = 0; y < 5; ++y)
        for (int x = 3; x < 5; ++x)
            halves.setPixelColor(x, y, Qt::white);
    lens.updateWithImage(halves, 0, 0, 0);
    const QImage shown = lens.imageView()->pixmap().toImage();
    const int block = shown.width() / 5;
    EXPECT_EQ(shown.pixelColor(3 * block - 1, 10), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(3 * block, 10), QColor(Qt::white));
}

// The lens sits 5 points right of the pointer with its lower edge 2 points below it, moved and
// never resized; no picture closes it.
TEST(PipetLensController, PlacesTheWindowBesideThePointerAndClosesWithoutAPicture)
{
    QXPipetLensController controller;
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->isVisible()) << "nothing shows before the first picture";
    const QSize size = window->size();
    controller.showImage(filled(Qt::red), QPointF(300, 400));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->geometry().left(), 305);
    EXPECT_EQ(window->geometry().bottom() + 1, 402);
    EXPECT_EQ(controller.lensViewController()->redLabel()->text(), QStringLiteral("255"));
    controller.showImage(QImage(), QPointF(300, 400));
    EXPECT_FALSE(window->isVisible());
}

// Through the canvas: the lens follows pointer moves over the image with its colour, closes
// off the image, and a click on a grey patch with white balance makes it neutral and ends the mode.
TEST_F(PipetteModeTest, TheLensFollowsThePointerAndTheClickNeutralisesThePatch)
{
    ASSERT_TRUE(openInFront());
    const auto filter = addFilter(QStringLiteral("WhiteBalanceAdjustmentLayer"));
    auto* panel = enterFrom<QXColorTemperatureEffectViewController>(filter, QXModePipette);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(state().pipetSettings());

    // The fixture's gradient is a warm grey a third of the way across, 70 % of the way up.
    const QPoint over = pointTo(0.33, 0.71);
    QWidget* lens = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (lens = lensWindow()) && lens->isVisible(); }, 10000));
    EXPECT_EQ(lens->geometry().left(), over.x() + 5);
    EXPECT_EQ(lens->geometry().bottom() + 1, over.y() + 2);
    const QColor picked = state().pipetSettings()->hotSpotColor();
    ASSERT_TRUE(picked.isValid());
    EXPECT_GT(picked.redF() - picked.blueF(), 0.03);
    // The lens never takes the activation from the document, so it follows the next move too.
    const QPoint next = pointTo(0.6, 0.4);
    EXPECT_TRUE(testsupport::waitUntil([&] { return lens->isVisible() && lens->geometry().left() == next.x() + 5; }, 5000));
    EXPECT_EQ(QApplication::activeWindow(), window());

    pointTo(-0.2, 0.5);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !lens->isVisible(); }, 5000)) << "off the image the lens closes";

    const QPoint patch = pointTo(0.33, 0.71);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lens->isVisible(); }, 5000));
    const QRectF sample = canvas()->imageView()->getRoiForPreviewCenteredAtMouseLocation(QPointF(patch), { 1, 1 });
    clickAt(patch);
    EXPECT_EQ(state().currentMode(), quint64(QXModeHand));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !lensWindow(); }, 5000)) << "the lens goes with the mode";

    // The canvas's own refresh after the click may cancel a render asked meanwhile: ask again then.
    QImage rendered;
    for (int attempt = 0; attempt < 5 && rendered.isNull(); ++attempt) {
        bool answered = false;
        processor()->processImageRect(sample.adjusted(-2, -2, 2, 2), QSizeF(5, 5), QXImageColorSpaceSRGB, 16, false, true,
            [&](std::shared_ptr<QXIPImage> image, auto&&...) {
                answered = true;
                rendered = image ? image->image() : QImage();
            });
        testsupport::waitUntil([&] { return answered; }, 10000);
    }
    ASSERT_FALSE(rendered.isNull());
    const QColor after = rendered.pixelColor(2, 2);
    EXPECT_NEAR(after.redF(), after.blueF(), 0.02) << "the picked patch is neutral now";
    EXPECT_NEAR(after.greenF(), after.blueF(), 0.02);
}

// Skin softener through canvas clicks: the main pipette starts a new list, the include pipette
// adds to it; a hot spot outside the canvas keeps the mode.
TEST_F(PipetteModeTest, SkinSoftenerSamplesGrowAndAPickOffTheCanvasKeepsTheMode)
{
    ASSERT_TRUE(openInFront());
    const auto filter = addFilter(QStringLiteral("SkinSoftenerAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXSkinSoftenerEffect"));
    auto* panel = panelFor<QXSkinSoftenerEffectViewController>(filter);
    ASSERT_TRUE(panel && effect);
    const auto samples = [&] {
        const auto data = effect->parameterWithIdentifier(QXSkinSoftenerEffectViewController::kAdditionalColors)->optionalData();
        return data ? data->toList().size() : 0;
    };
    for (const auto& [action, expected] : { std::pair { 0, 2 }, std::pair { 1, 4 }, std::pair { 2, 6 } }) {
        panel->pipettes()[action]->click();
        ASSERT_TRUE(mainviewtest::waitForMode(state(), QXModePipette, 10000));
        clickAt(pointTo(0.5, 0.5));
        EXPECT_EQ(samples(), expected) << action;
        EXPECT_EQ(state().currentMode(), quint64(QXModeHand));
    }
    panel->pipettes()[1]->click();
    ASSERT_TRUE(mainviewtest::waitForMode(state(), QXModePipette, 10000));
    state().pipetSettings()->setHotSpot(QPointF(-10, -10));
    settle();
    EXPECT_EQ(state().currentMode(), quint64(QXModePipette));
    EXPECT_EQ(samples(), 6);
}
