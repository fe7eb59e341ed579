#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/Main/QXTouchBarControllerProtocol.h"
#include "Classes/Application/MainView/StartScreen/QXUserLevelViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Canvas/ImageView/Crop/QXCropLayer.h"
#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXOnboardingViewControllerProtocol.h"
#include "Platform/QXUserDefaults.h"
#include "tests/common/ScreenshotChecks.h"
#include "tests/common/TestSupport.h"

#include <QTest>

#include <cmath>

namespace {

using ScreenshotTest = mainviewtest::MainViewTest;

// The window of a document as it is on screen, at a desktop size.
QXWindow* shownWindow(const std::shared_ptr<QXDocument>& document)
{
    QXWindowController* controller = QXDocumentController::windowControllerOf(*document);
    if (!controller)
        return nullptr;
    QXWindow* window = controller->window();
    // The platform answers the first show with the geometry it fitted to its screen; the
    // desktop size is set once that answer is in, or the answer would undo it.
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    const QSize desktop(1280, 800);
    window->resize(desktop);
    if (!testsupport::waitUntil([&] { return window->size() == desktop; }))
        return nullptr;
    QCoreApplication::sendPostedEvents(); // the layouts the new size asked for
    return window;
}

// Saves the picture and checks what it shows: no control covers another, no text is cut short.
void save(QWidget* widget, const QString& name)
{
    ASSERT_TRUE(widget);
    const QString path = mainviewtest::screenshotPath(name);
    ASSERT_TRUE(widget->grab().save(path)) << path.toStdString();
    EXPECT_EQ(testsupport::overlappingControls(widget), "") << path.toStdString();
    EXPECT_EQ(testsupport::clippedTexts(widget), "") << path.toStdString();
}

// The canvas of the window is not blank and shows the picture, once a frame of it was painted.
void expectCanvasShowsThePicture(QWidget* window, const QString& name)
{
    ASSERT_TRUE(window);
    auto* view = window->findChild<QXImageView*>();
    ASSERT_TRUE(view) << name.toStdString();
    // The picture's frame is in the view's y-up points: on the viewport it is turned down.
    const auto faults = [&] {
        const QRectF frame = view->frameForImageVisiblePart();
        const QRectF shown = QRectF(view->widgetPointFromView(frame.topLeft()), view->widgetPointFromView(frame.bottomRight()));
        return testsupport::canvasFaults(window, view->viewport(), shown.normalized(), testsupport::kGradientMiddle, 12);
    };
    testsupport::waitUntil([&] { return faults().empty(); }, 10000);
    EXPECT_EQ(faults(), "") << name.toStdString();
}

TEST_F(ScreenshotTest, SavesTheStartScreenAndTheOnboarding)
{
    const auto document = openStartScreen();
    save(shownWindow(document), QStringLiteral("main-view-start-screen.png"));

    document->appState()->transitStartWithRelease(QXModeOnboarding);
    const auto onboarding = QXInjectorService::shared().makeInstanceByProtocol<QXOnboardingViewControllerProtocol>(document);
    auto* screen = dynamic_cast<QXUserLevelViewController*>(onboarding.get());
    ASSERT_TRUE(screen);
    screen->resize(1280, 760);
    screen->show();
    screen->handlePointer(screen->proView()->mapToGlobal(screen->proView()->rect().center()), false);
    testsupport::spinEventLoop(200);
    save(screen, QStringLiteral("main-view-onboarding.png"));
}

TEST_F(ScreenshotTest, SavesHandAndCropModes)
{
    const auto document = openImage(1200, 800);
    ASSERT_TRUE(document);
    QXWindow* window = shownWindow(document);
    expectCanvasShowsThePicture(window, QStringLiteral("hand mode"));
    save(window, QStringLiteral("main-view-hand-mode.png"));
    document->appState()->transitStartWithRelease(7);
    testsupport::waitUntil([&] { return document->appState()->currentMode() == 7u; }, 5000);
    // A frame round the middle half: inside it the picture in its own colours, outside dimmed.
    auto* view = window->findChild<QXImageView*>();
    ASSERT_TRUE(view);
    QXTCropDescription middle;
    middle.setImageSize(QSizeF(1200, 800));
    middle.setCropRect(QRectF(300, 200, 600, 400));
    middle.setAspectRatio(QXAspectRatioFreeform);
    view->setCropDescription(middle);
    const auto onWidget = [&](const QRectF& rect) {
        const QRectF inView = view->cropLayer().convertRectToLayer(rect, &view->viewLayer());
        return QRectF(
            view->widgetPointFromView(inView.topLeft()), view->widgetPointFromView(inView.bottomRight()))
            .normalized()
            .toRect()
            .translated(view->viewport()->mapTo(window, QPoint(0, 0)));
    };
    const QRectF frame = view->cropLayer().boundsInOriginalImageLayer(view->originalImageLayer());
    const QRect inside = onWidget(
        frame.adjusted(frame.width() / 4, frame.height() / 4, -frame.width() / 4, -frame.height() / 4));
    // The band left of the frame holds the picture's left quarter: red an eighth, green halfway.
    const QRect outside = onWidget(QRectF(frame.left() - frame.width() / 2 + 4,
        frame.top() + frame.height() / 4, frame.width() / 2 - 8, frame.height() / 2));
    const double kept = 1 - QXCropLayer::kDimAlpha;
    const QColor dimmed(int(32 * kept), int(128 * kept), int(64 * kept));
    const auto cropFaults = [&] {
        const QImage shot = window->grab().toImage();
        std::string faults;
        if (const QColor seen = testsupport::meanColour(shot, inside);
            testsupport::colourDistance(seen, testsupport::kGradientMiddle) > 12)
            faults += "inside the frame " + seen.name().toStdString() + "; ";
        if (const QColor seen = testsupport::meanColour(shot, outside);
            testsupport::colourDistance(seen, dimmed) > 12)
            faults
                += "outside the frame " + seen.name().toStdString() + ", not " + dimmed.name().toStdString();
        return faults;
    };
    testsupport::waitUntil([&] { return cropFaults().empty(); }, 10000);
    EXPECT_EQ(cropFaults(), "");
    // Sharp at the view's scale: the picture under the frame has a pixel for every one on screen.
    const QRectF shownPicture = view->originalImageLayer().convertRectToLayer(
        view->originalImageLayer().bounds(), &view->viewLayer());
    EXPECT_GE(view->originalImageLayer().contents().width(),
        std::floor(shownPicture.width() * view->devicePixelRatioF()));
    save(window, QStringLiteral("main-view-crop-mode.png"));
}

TEST_F(ScreenshotTest, SavesTheTouchBarStripUnderTheTopBar)
{
    const auto document = openImage(1200, 800);
    ASSERT_TRUE(document);
    QXWindow* window = shownWindow(document);
    auto& defaults = QXUserDefaults::standard();
    defaults.setValue(QXTouchBarControllerProtocol::kQXTouchBarStripVisibleKey, true);
    QXNotificationCenter::defaultCenter().post(QXTouchBarControllerProtocol::kQXTouchBarStripVisibilityDidChangeNotification);
    testsupport::spinEventLoop(200);
    QWidget* strip = window->findChild<QWidget*>(QXWindow::kTouchBarStripContainerName);
    const bool shown = strip && strip->isVisible();
    save(window, QStringLiteral("main-view-touch-bar-strip.png"));
    defaults.remove(QXTouchBarControllerProtocol::kQXTouchBarStripVisibleKey);
    QXNotificationCenter::defaultCenter().post(QXTouchBarControllerProtocol::kQXTouchBarStripVisibilityDidChangeNotification);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(strip && strip->isVisible());
}

TEST_F(ScreenshotTest, SavesTheSplitCompareWithItsCaptions)
{
    const auto document = openImage(1200, 800);
    ASSERT_TRUE(document);
    QXWindow* window = shownWindow(document);
    document->appState()->setCompareEnabled(true);
    testsupport::spinEventLoop(500);
    expectCanvasShowsThePicture(window, QStringLiteral("split compare"));
    save(window, QStringLiteral("main-view-split-compare.png"));
}

} // namespace
