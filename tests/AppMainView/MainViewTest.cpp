/*
 * Drives the main view, its option bar and its right panel through a real document, and checks
 * what they show after each change of the app state. Most tests open an image, ask the state for a
 * mode with transitStartWithRelease, run the event loop in waitForMode until the mode has settled,
 * and only then look at the widgets. Where an expectation stands directly after a state change
 * with no wait between, the test also demands that the effect is immediate. The factory test
 * stands apart: it needs no document and compares mode numbers with class names.
 */
#include "MainViewTestHelpers.h"
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/RightPanel/QXKeyboardListener.h"
#include "Classes/Application/MainView/RightPanel/QXOptionControllersFactory.h"
#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Application/MainView/RightPanel/QXToolbarViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXCollapsedContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QTest>
#include <QWidget>

using namespace mainviewtest;

namespace {

// The crop tool's bar until the crop tool registers its own: a plain strip.
class StandInCropBar : public QWidget, public QXContainerProtocol {
public:
    // The widget is its own view, so the option bar takes this very object as its child; the fade
    // test reads that parent through view().
    QWidget* view() override { return this; }
};

// Tests that enter crop mode and look at its bar call this first. The class registry is shared by
// the whole program, so the check makes repeated calls harmless and leaves an already registered
// crop class in its place.
void ensureCropBar()
{
    if (!QXProperClass::classExists(QStringLiteral("QXCropModeViewController")))
        QXProperClass::registerClass<StandInCropBar, QXContainerProtocol>(QStringLiteral("QXCropModeViewController"));
}

// Null stands for three cases alike: no view, no option handler, or a handler of another type.
// dynamic_cast on a null pointer gives null, so the handler needs no check of its own.
QXOptionSegmentViewController* optionBarOf(QXMainViewController* view)
{
    return view ? dynamic_cast<QXOptionSegmentViewController*>(view->optionHandler()) : nullptr;
}

class MainViewControllerTest : public MainViewTest {
protected:

    // A loaded image in hand mode.
    std::shared_ptr<QXDocument> openImageInHandMode()
    {
        const auto document = openImage();
        // A loaded document may still be in transit, so the mode is awaited as well. Without this
        // a test could start its own transit before the first one has ended.
        if (document && !waitForMode(*document->appState(), QXModeHand))
            return nullptr;
        return document;
    }
};

TEST_F(MainViewControllerTest, TheWindowShowsTheMainViewWithTheRightPanelAndTheSameDocumentTwiceChangesNothing)
{
    const auto document = openStartScreen();
    ASSERT_TRUE(document);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeLoad));
    QXMainViewController* view = mainViewOf(document);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->document(), document);
    EXPECT_EQ(document->appState()->currentMode(), quint64(QXModeLoad));
    // The tool handler exists on the start screen already, unlike the option handler checked
    // below.
    EXPECT_NE(dynamic_cast<QXToolbarViewController*>(view->toolHandler()), nullptr);
    EXPECT_TRUE(view->topbarShadowView()->isVisible());
    // The start screen has no processor: no option bar, the side panel and presets slid away.
    EXPECT_EQ(view->optionHandler(), nullptr);
    EXPECT_LT(view->adjustersContainerRightSpace(), 0);
    EXPECT_LT(view->presetsContainerBottomSpace(), 0);

    // Both values are taken before the same document is set again. A second registration would
    // raise the observer count, and a rebuild would replace the touch bar controller.
    const int observers = view->registeredObserverCount();
    auto* touchBar = view->touchBarController();
    view->setMainModel(std::shared_ptr<QXMainModelProtocol>(document));
    EXPECT_EQ(view->registeredObserverCount(), observers);
    EXPECT_EQ(view->touchBarController(), touchBar);
    EXPECT_EQ(document->appState()->currentMode(), quint64(QXModeLoad));
}

TEST_F(MainViewControllerTest, LoadingBuildsTheContainersCropAndBackKeepsThemTheStartScreenClearsThem)
{
    ensureCropBar();
    const auto document = openImageInHandMode();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    QXMainViewController* view = mainViewOf(document);
    QXOptionSegmentViewController* bar = optionBarOf(view);
    ASSERT_NE(bar, nullptr) << "100 → 2 with a processor builds the option bar";
    EXPECT_EQ(bar->parentWidget(), view->optionContainer());
    EXPECT_EQ(view->adjustersContainerRightSpace(), 0) << "the side panel slides in";
    EXPECT_TRUE(view->filtersCatalogOnTop()) << "hand mode puts the catalogue at the top";
    // The condition is never true, so this simply runs the event loop for the full 600 ms and the
    // result is ignored. The screenshot is then taken with whatever was drawn in that time.
    testsupport::waitUntil([] { return false; }, 600); // the first preview
    view->window()->grab().save(screenshotPath(QStringLiteral("main-view-hand.png")));

    state.transitStartWithRelease(QXModeCrop);
    ASSERT_TRUE(waitForMode(state, QXModeCrop));
    EXPECT_FALSE(view->filtersCatalogOnTop());
    state.transitStartWithRelease(QXModeHand);
    ASSERT_TRUE(waitForMode(state, QXModeHand));
    // Comparing pointers shows that the bar is the same object after the round trip and not an
    // equal one built anew.
    EXPECT_EQ(optionBarOf(view), bar) << "2 → 7 → 2 keeps the containers";

    state.transitStartWithRelease(QXModeLoad);
    ASSERT_TRUE(waitForMode(state, QXModeLoad));
    EXPECT_EQ(view->optionHandler(), nullptr) << "the start screen clears the containers";
    state.transitStartWithRelease(QXModeHand);
    ASSERT_TRUE(waitForMode(state, QXModeHand));
    // Only the presence of a bar is checked here. The start screen cleared the old one, so `bar`
    // must not be used from this point on.
    ASSERT_NE(optionBarOf(view), nullptr);
}

TEST_F(MainViewControllerTest, FullScreenHidesBothPanelsAndLeavingItRestoresThemFromTheFlags)
{
    const auto document = openImageInHandMode();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    QXMainViewController* view = mainViewOf(document);
    // Both flags are set explicitly, so the test does not depend on the panels' initial state. A
    // space of 0 means a panel is fully in, a negative one that it is pushed out past its edge.
    state.setPresetsVisible(true);
    state.setAdjustersVisible(true);
    ASSERT_EQ(view->presetsContainerBottomSpace(), 0);
    ASSERT_EQ(view->adjustersContainerRightSpace(), 0);

    state.setImageFullScreen(true);
    EXPECT_LT(view->presetsContainerBottomSpace(), 0);
    EXPECT_LT(view->adjustersContainerRightSpace(), 0);
    EXPECT_TRUE(state.isPresetsVisible() && state.isAdjustersVisible()) << "the flags stay";
    // No flag is set again here: the panels come back because the two flags kept their value of
    // true during full screen.
    state.setImageFullScreen(false);
    EXPECT_EQ(view->presetsContainerBottomSpace(), 0);
    EXPECT_EQ(view->adjustersContainerRightSpace(), 0);
}

TEST_F(MainViewControllerTest, TheMaskShowsInTheBrushGradientAndRadialModesOnly)
{
    const auto document = openImageInHandMode();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    state.brushSettings().setShowMask(true);
    const auto processor = document->imageProcessor();
    ASSERT_TRUE(processor);
    // The setting stays on through the whole table, so only the mode can change the result. Modes
    // with and without the mask alternate, which makes each step a real switch: brush shows it,
    // hand hides it, gradient shows it again.
    const struct {
        quint64 mode;
        bool shown;
    } cases[] = { { QXModeBrush, true }, { QXModeHand, false }, { QXModeGradient, true }, { QXModeCrop, false },
        { QXModeRadial, true }, { QXModeHand, false } };
    for (const auto& entry : cases) {
        state.transitStartWithRelease(entry.mode);
        ASSERT_TRUE(waitForMode(state, entry.mode)) << entry.mode;
        EXPECT_EQ(processor->showMask(), entry.shown) << "mode " << entry.mode;
    }
    state.transitStartWithRelease(QXModeBrush);
    ASSERT_TRUE(waitForMode(state, QXModeBrush));
    // The mode stays at brush and nothing waits, so the processor must follow the setting within
    // this call.
    state.brushSettings().setShowMask(false);
    EXPECT_FALSE(processor->showMask()) << "the brush settings' switch applies at once";
}

// The transit checks stand directly after transitStartWithRelease, before the event loop has run
// again. A fade that did not hold the transit could already have let the mode settle by then.
// waitForMode afterwards runs the loop, which lets the fade finish and the mode arrive.
TEST_F(MainViewControllerTest, TheOptionBarFadesOutAndInHoldingTheTransitUntilEachFadeEnds)
{
    ensureCropBar();
    const auto document = openImageInHandMode();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    QXOptionSegmentViewController* bar = optionBarOf(mainViewOf(document));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->currentContainer(), nullptr) << "hand mode has no option bar";

    state.transitStartWithRelease(QXModeCrop);
    EXPECT_EQ(state.currentMode(), quint64(QXModeTransit)) << "post-enter waits for the fade-in";
    ASSERT_TRUE(waitForMode(state, QXModeCrop));
    ASSERT_NE(bar->currentContainer(), nullptr);
    EXPECT_EQ(bar->currentContainer()->view()->parentWidget(), bar);
    // Kept to compare after the pipette: the bar still names this controller as current although
    // its view has been taken out of the widget tree.
    QXContainerProtocol* crop = bar->currentContainer();

    // Into the pipette: the bar fades out and nothing new comes in.
    state.transitStartWithRelease(QXModePipette);
    EXPECT_EQ(state.currentMode(), quint64(QXModeTransit)) << "the change check waits for the fade-out";
    ASSERT_TRUE(waitForMode(state, QXModePipette));
    EXPECT_EQ(bar->currentContainer(), crop) << "the pipette keeps the crop bar's controller";
    EXPECT_EQ(crop->view()->parentWidget(), nullptr);

    // Destroying the bar mid-fade still lets the transit go on.
    state.transitStartWithRelease(QXModeCrop);
    ASSERT_TRUE(waitForMode(state, QXModeCrop));
    state.transitStartWithRelease(QXModeHand);
    ASSERT_EQ(state.currentMode(), quint64(QXModeTransit));
    // This destroys the bar while its fade-out still holds the transit, so `bar` and `crop` are
    // not touched afterwards. If the hold waited only for the fade to finish, hand mode would
    // never be reached and the wait would run into its timeout.
    mainViewOf(document)->optionContainer()->removeContent();
    testsupport::spinEventLoop(10);
    EXPECT_TRUE(waitForMode(state, QXModeHand)) << "a hold ends with its animation's widget";
}

TEST_F(MainViewControllerTest, OptionPostsYesThenNoOtherModifiersNothingAndNoChangePostsNothing)
{
    const auto document = openImageInHandMode();
    ASSERT_TRUE(document);
    auto& listener = QXKeyboardListener::sharedInstance();
    // Collects the posted values in order, so each check covers the whole history and also catches
    // a notification too many. It is declared before the observer that captures it by reference,
    // and so outlives it.
    QList<bool> posted;
    QXNotificationObserver observer(QXKeyboardListener::QXOptionKeyDidChangeStateNotification, &listener,
        [&](const QXNotification& note) {
            posted << note.userInfo.value(QXKeyboardListener::QXOptionKeyDidChangeStateKey).toBool();
        });
    QWidget* window = document->windowForSheet();
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(posted, QList<bool> { true });
    EXPECT_TRUE(document->appState()->optionKeyPressed) << "the app state follows for the clipping overlays";
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(posted, QList<bool> { true }) << "unchanged: nothing";
    // The modifiers passed with an event describe the state after it, so releasing Option passes
    // none. The trace so far: press gives true, the repeated press nothing, the release false.
    QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(posted, (QList<bool> { true, false }));
    QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyPress(window, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyRelease(window, Qt::Key_Control, Qt::ShiftModifier);
    EXPECT_EQ(posted, (QList<bool> { true, false })) << "other modifiers post nothing";
    QTest::keyPress(window, Qt::Key_Alt, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(posted, (QList<bool> { true, false, true })) << "Option with Shift is still Option";
    // Shift is still held, yet Option is gone, so this posts false. The Shift release after it
    // changes nothing for Option, which leaves four values in the end.
    QTest::keyRelease(window, Qt::Key_Alt, Qt::ShiftModifier);
    QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(posted, (QList<bool> { true, false, true, false }));
}

TEST(OptionControllersFactory, ModesMapToTheirBarsAndFilterModesToTheirBuilders)
{
    // Each row names the mode, the class of its option bar and the class of its builder. No row
    // fills both columns, and 1002 and 1005 share one builder. A new mode in the factory needs a
    // row here, or its mapping goes unchecked.
    const struct {
        quint64 mode;
        const char* controller;
        const char* builder;
    } cases[] = {
        { 1, "QXDrawingModeController", "" }, { 3, "QXCloneModeViewController", "" },
        { 4, "QXTransformModeViewController", "" }, { 5, "QXEraseModeOptionSegment", "" },
        { 6, "QXDenoiseModeViewController", "" }, { 7, "QXCropModeViewController", "" },
        { 9, "QXGradientModeController", "" }, { 10, "QXRadialGradientModeController", "" },
        { 1003, "QXDodgeBurnOptionSegment", "" }, { 1001, "", "QXVignetteModeComponentBuilder" },
        { 1002, "", "QXTopBottomTuningModeComponentBuilder" }, { 1005, "", "QXTopBottomTuningModeComponentBuilder" },
        { 1009, "", "QXSunLightRaysModeComponentBuilder" }, { 0, "", "" }, { 2, "", "" }, { 99, "", "" },
        { 100, "", "" }, { 200, "", "" }, { 500, "", "" }, { 1006, "", "" }, { 1007, "", "" }, { 1008, "", "" },
    };
    QXOptionControllersFactory factory;
    for (const auto& entry : cases) {
        EXPECT_EQ(QXOptionControllersFactory::controllerClassForMode(entry.mode), QString::fromLatin1(entry.controller))
            << entry.mode;
        EXPECT_EQ(QXOptionControllersFactory::builderClassForMode(entry.mode), QString::fromLatin1(entry.builder))
            << entry.mode;
        // Dereferencing reads the first character, so this holds for modes with no name in either
        // column, such as 2 or 100. For those the factory must return null; modes with a name are
        // compared by name only, and no controller is created for them here.
        if (!*entry.controller && !*entry.builder) {
            EXPECT_EQ(factory.optionControllerForMode(entry.mode, nullptr), nullptr) << entry.mode;
        }
    }
}

// Every expectation follows its setter without a wait, so the sections must report their new state
// at once, whatever animation may still run.
TEST_F(MainViewControllerTest, TheRightPanelOpensAndClosesItsSectionsAsTheAppStateSays)
{
    const auto document = openImageInHandMode();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    auto* panel = dynamic_cast<QXToolbarViewController*>(mainViewOf(document)->toolHandler());
    ASSERT_NE(panel, nullptr);
    // Closing comes first so that the following call is a real change from false to true, whatever
    // the section's state was when the image opened.
    state.setLayersVisible(false);
    EXPECT_FALSE(panel->layersContainer()->isExpanded());
    state.setLayersVisible(true);
    EXPECT_TRUE(panel->layersContainer()->isExpanded());
    state.setHistogramVisible(false);
    EXPECT_FALSE(panel->histogramContainer()->isExpanded());
    state.setImageInfoAvailable(false);
    EXPECT_FALSE(panel->infoContainer()->isExpanded());
    state.setImageInfoAvailable(true);
    EXPECT_TRUE(panel->infoContainer()->isExpanded());
}

} // namespace
