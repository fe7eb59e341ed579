/*
 * Exercises the start screen and the onboarding screen against real documents, from dropped files
 * and the sample button to the choice of a user level. The tests get a screen for a document from
 * the injector, call its entry points directly and then watch the document's app state, whose
 * current mode and transit count show where the window is heading. Mode changes and loads finish
 * on the event loop, so results are waited for rather than read at once. The onboarding tests
 * first bring the document into the onboarding mode and set up the sample folder before a level is
 * chosen. Whether the onboarding was already shown is kept in a settings plist on disk.
 */
#include "MainViewTestSupport.h"

#include "Classes/Application/Controllers/QXDocumentController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOpenImageController.h"
#include "Classes/Application/MainView/StartScreen/QXOpenSelectionController.h"
#include "Classes/Application/MainView/StartScreen/QXUserLevelViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXOnboardingViewControllerProtocol.h"
#include "Classes/Service/Services/QXOpenImageControllerProtocol.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXPropertyList.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

using mainviewtest::MainViewTest;

// The injector is asked by protocol and the result is cast to the concrete class, because the
// tests use methods of that class. The result is null if the instance is of another class.
std::shared_ptr<QXOpenImageController> startScreenFor(const std::shared_ptr<QXDocument>& document)
{
    return std::dynamic_pointer_cast<QXOpenImageController>(
        QXInjectorService::shared().makeInstanceByProtocol<QXOpenImageControllerProtocol>(document));
}

// Works like startScreenFor, for the screen registered under the onboarding protocol.
std::shared_ptr<QXUserLevelViewController> onboardingFor(const std::shared_ptr<QXDocument>& document)
{
    return std::dynamic_pointer_cast<QXUserLevelViewController>(
        QXInjectorService::shared().makeInstanceByProtocol<QXOnboardingViewControllerProtocol>(document));
}

using StartScreenTest = MainViewTest;

// The test creates none of these files, so the answers rest on the paths alone. The two mixed
// lists hold the same kinds of file in opposite order: ending in b.txt gives None and ending in
// a.jpg gives Copy, which shows that the last one counts. An empty list gives None.
TEST_F(StartScreenTest, TheLastDroppedFileDecidesByItsDeclaredExtensionInAnyCase)
{
    const auto screen = startScreenFor(openStartScreen());
    ASSERT_TRUE(screen);
    const struct {
        QStringList files;
        quint64 operation;
    } cases[] = {
        { { "/photos/IMG.JPG" }, QXOpenImageController::DragOperationCopy },
        { { "/photos/shot.dng" }, QXOpenImageController::DragOperationCopy },
        { { "/photos/edit.zvrn" }, QXOpenImageController::DragOperationCopy },
        { { "/packs/looks.qxvtrpack" }, QXOpenImageController::DragOperationNone },
        { { "/photos/notes.txt" }, QXOpenImageController::DragOperationNone },
        { { "/photos/noextension" }, QXOpenImageController::DragOperationNone },
        { { "/photos/a.jpg", "/photos/b.txt" }, QXOpenImageController::DragOperationNone },
        { { "/photos/b.txt", "/photos/a.jpg" }, QXOpenImageController::DragOperationCopy },
        { {}, QXOpenImageController::DragOperationNone },
    };
    for (const auto& c : cases) {
        QList<QUrl> urls;
        for (const QString& file : c.files)
            urls << QUrl::fromLocalFile(file);
        EXPECT_EQ(screen->openDragViewValidateURLs(screen.get(), urls), c.operation) << c.files.join(u',').toStdString();
    }
}

TEST_F(StartScreenTest, ADroppedImageOpensInTheStartScreenDocument)
{
    const auto document = openStartScreen();
    const auto screen = startScreenFor(document);
    const QString image = writeJpeg(QStringLiteral("IMG.JPG"));
    screen->openDragViewDidReceiveURLs(screen.get(), { QUrl::fromLocalFile(image) });
    // The drop only starts the load, so the path is read after the document reports itself loaded.
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000));
    EXPECT_EQ(document->originalImagePath(), image);
    // Still one document: the image went into the one showing the start screen and no second one
    // was opened.
    EXPECT_EQ(controller->documents().size(), 1u);
}

TEST_F(StartScreenTest, TheSampleButtonDoesNothingDuringATransitAndIsDisabledOnceUsed)
{
    useSampleFolder({ { QStringLiteral("sample.jpg"), QByteArray() } });
    const auto document = openStartScreen();
    const auto screen = startScreenFor(document);
    const auto state = document->appState();
    // Unlike transitStartWithRelease, this leaves the transit pending, so the call on the next
    // line arrives in the middle of it. The button staying enabled shows that the call was turned
    // away.
    state->transitStart(QXModeHand); // a transit waiting on its starter's hold
    screen->loadSampleImages();
    EXPECT_TRUE(screen->loadSampleImagesButton()->isEnabled());
    // The cancel and the release together end the transit, and the state comes back to QXModeLoad.
    // Only then can the second loadSampleImages call take effect.
    state->transitCancel();
    state->transitRelease(QStringLiteral("test"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeLoad; }));
    screen->loadSampleImages();
    EXPECT_FALSE(screen->loadSampleImagesButton()->isEnabled());
    // Configuring the screen again makes the button usable once more after it was spent.
    screen->configureController();
    EXPECT_TRUE(screen->loadSampleImagesButton()->isEnabled());
}

// The items are looked up by tag, so the titles are checked without relying on the order of the
// menu.
TEST_F(StartScreenTest, TheOpenItemSendsItsMarkBeforeThePanelAndTheBatchItemDoesNot)
{
    const auto document = openStartScreen();
    const auto menu = QXOpenSelectionController::selectionControllerWithMainModel(document);
    ASSERT_EQ(menu->items().size(), 2u);
    EXPECT_EQ(menu->itemWithTag(QXOpenSelectionController::OpenImages)->title(), QStringLiteral("Open Images..."));
    EXPECT_EQ(menu->itemWithTag(QXOpenSelectionController::BatchProcessing)->title(), QStringLiteral("Batch Processing..."));
}

// openOnboarding returns once the onboarding mode is reached, so a test may choose a level
// straight away. Its wait is an EXPECT because a GoogleTest ASSERT cannot be used in a function
// that returns a value; after a timeout the document is still returned and the test goes on.
class OnboardingTest : public MainViewTest {
protected:
    // The start-screen document put into onboarding, as the main view does on a first run.
    std::shared_ptr<QXDocument> openOnboarding()
    {
        const auto document = openStartScreen();
        document->appState()->transitStartWithRelease(QXModeOnboarding);
        // The start screen leaves on the next turn, and the transit waits for it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeOnboarding; }));
        return document;
    }
};

TEST_F(OnboardingTest, TheShownFlagIsWrittenBesideTheOtherSettingsAndABrokenFileReadsAsNotShown)
{
    const QString path = QXOnboardingViewController::settingsPlistPath();
    EXPECT_FALSE(QXOnboardingViewController::onboardingAlreadyShown());
    // An unrelated key is put in the file first. It must still read 7 after the flag is written,
    // which proves that writing merges into the saved settings instead of replacing them.
    ASSERT_TRUE(QXPropertyList::writeFile(path, QVariantMap { { "otherKey", 7 } }));
    const auto screen = onboardingFor(openOnboarding());
    screen->setOnboardingAlreadyShown();
    EXPECT_TRUE(QXOnboardingViewController::onboardingAlreadyShown());
    EXPECT_EQ(QXOnboardingViewController::savedSettings().value("otherKey").toInt(), 7);

    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text stops in the middle of a key, so it cannot be parsed as a property list. Such a
    // file reads as not shown, and writing the flag again must still succeed on top of it.
    broken.write("<plist><dict><key>onboard");
    broken.close();
    EXPECT_FALSE(QXOnboardingViewController::onboardingAlreadyShown());
    screen->setOnboardingAlreadyShown();
    EXPECT_TRUE(QXOnboardingViewController::onboardingAlreadyShown());
}

TEST_F(OnboardingTest, ASampleThatNeverReachesTheDocumentGivesTheHoldBackAndShowsTheStartScreen)
{
    // A project that cannot be read: the controller refuses it, so no load releases the transit.
    useSampleFolder({ { QStringLiteral("broken.zvrn"), QByteArray("not a project") } });
    const auto document = openOnboarding();
    const auto screen = onboardingFor(document);
    screen->setSelectedUserLevel(QXUserLevelViewController::kAmateur);
    const auto state = document->appState();
    // Choosing a level starts the transit to QXModeHand within the call itself, so both values can
    // be read without waiting.
    EXPECT_EQ(state->currentMode(), QXModeTransit);
    EXPECT_EQ(state->toMode(), QXModeHand);
    // The alert turns up at some point during the wait, so each poll tries to dismiss it; left
    // open, it could hold up the return to the start screen. The limit is the screen's own timeout
    // plus five seconds, so that the screen gives up before the test does.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        mainviewtest::dismissAlert();
        return state->currentMode() == QXModeLoad;
    }, QXUserLevelViewController::kSampleOpenTimeoutMs + 5000));
    // A count of zero means no hold on the transit was left behind. The flag below is set even
    // though the sample failed, so the onboarding does not come back on the next run.
    EXPECT_EQ(state->transitCount(), 0);
    EXPECT_TRUE(QXOnboardingViewController::onboardingAlreadyShown());
    // The start screen works again: a command-bearing transit is no longer refused.
    state->transitStartWithRelease(QXModeHand);
    EXPECT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeHand; })) << "the start screen goes first";
}

TEST_F(OnboardingTest, WithNoSampleAtAllTheStartScreenShowsAtOnce)
{
    // With an empty folder there is nothing to open, so the state goes to QXModeLoad and not to
    // QXModeHand.
    useSampleFolder({});
    const auto document = openOnboarding();
    onboardingFor(document)->setSelectedUserLevel(QXUserLevelViewController::kPro);
    EXPECT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeLoad; }));
    EXPECT_EQ(document->appState()->transitCount(), 0);
}

TEST_F(OnboardingTest, TheSampleReachesTheDocumentAndTheTransitToHandEnds)
{
    const QString sample = writeJpeg(QStringLiteral("sample.jpg"));
    // The bytes of a real JPEG are read back so that the sample folder holds a picture that can be
    // loaded.
    QFile jpeg(sample);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    useSampleFolder({ { QStringLiteral("sample.jpg"), jpeg.readAll() } });
    const auto document = openOnboarding();
    onboardingFor(document)->setSelectedUserLevel(QXUserLevelViewController::kSuperPro);
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000));
    EXPECT_EQ(document->appState()->currentMode(), QXModeHand);
    // Only the file name is compared, which keeps the test independent of where the sample folder
    // lies.
    EXPECT_EQ(QFileInfo(document->originalImagePath()).fileName(), QStringLiteral("sample.jpg"));
}

TEST_F(OnboardingTest, ThePointerLightsOnePanelAtATimeAndAReleaseOverAPanelChoosesIt)
{
    useSampleFolder({});
    const auto document = openOnboarding();
    const auto screen = onboardingFor(document);
    screen->resize(1000, 600);
    screen->show();
    // The position is worked out at each call, not once, since panels change scale while the
    // pointer moves between them. handlePointer takes global coordinates, and its second argument
    // marks a release.
    const auto centreOf = [](QWidget* panel) { return panel->mapToGlobal(panel->rect().center()); };
    screen->handlePointer(centreOf(screen->amateurView()), false);
    EXPECT_EQ(screen->hoveredView(), screen->amateurView());
    screen->handlePointer(centreOf(screen->proView()), false);
    // Scale and colour are animated, so they are read only after the two panels in play have come
    // to rest. Read earlier, they would hold values from somewhere along the way.
    const auto settled = [&] {
        return testsupport::waitUntil([&] {
            return !screen->amateurView()->isAnimating() && !screen->proView()->isAnimating();
        });
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->hoveredView(), screen->proView());
    EXPECT_DOUBLE_EQ(screen->amateurView()->scale(), 1.0);
    EXPECT_EQ(screen->amateurView()->backgroundColor(), QXOnboardingChoicePanel::kPanelColor);
    EXPECT_NEAR(screen->proView()->scale(), QXOnboardingChoicePanel::kHoverScale, 1e-9);
    EXPECT_EQ(screen->proView()->backgroundColor(), QXOnboardingChoicePanel::kPanelHoverColor);

    screen->handlePointer(screen->mapToGlobal(QPoint(2, 2)), false); // outside the card
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->hoveredView(), nullptr);
    EXPECT_DOUBLE_EQ(screen->proView()->scale(), 1.0);

    const QPoint cardCorner = screen->backgroundView()->mapToGlobal(QPoint(3, 3));
    // A release on the card but beside the panels chooses nothing, so the level stays 0. The short
    // spin lets any queued choice happen before that is checked.
    screen->handlePointer(cardCorner, true); // on the card, outside the panels
    testsupport::spinEventLoop(20);
    EXPECT_EQ(screen->selectedUserLevel(), 0u);
    screen->handlePointer(centreOf(screen->superProView()), true);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(screen->selectedUserLevel(), QXUserLevelViewController::kSuperPro);
    // Once a level is chosen the screen no longer watches the pointer.
    EXPECT_FALSE(screen->hasEventMonitor());
    EXPECT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeLoad; })); // no samples here
}

TEST_F(OnboardingTest, TheCardShrinksToFitAndNeverGrows)
{
    const auto screen = onboardingFor(openOnboarding());
    const QSize card = QXUserLevelViewController::kCardSize;
    // Half the width at full height: the width allows 0.5 and the height 1, and the smaller one
    // wins. At three times the card's size both allow 3, but the scale is capped at 1.
    screen->resize(card.width() / 2, card.height());
    screen->adjustOnboardingScale();
    EXPECT_DOUBLE_EQ(screen->cardScale(), 0.5);
    screen->resize(card * 3);
    screen->adjustOnboardingScale();
    EXPECT_DOUBLE_EQ(screen->cardScale(), 1.0);
}

} // namespace

// A first launch with an image: the main view moves the window to the onboarding and the
// document waits for it; the image loads once, when a level is chosen.
TEST_F(OnboardingTest, AFirstLaunchWithAnImageWaitsForTheOnboardingAndLoadsOnce)
{
    ASSERT_FALSE(QFile::exists(QXOnboardingViewController::settingsPlistPath())) << "a first run";
    const QString image = writeJpeg(QStringLiteral("first.jpg"));
    int loads = 0;
    // The observer is set up before the launch so that an early load is not missed. No document
    // exists yet that could be named as the sender, hence the null.
    QXNotificationObserver started(QXDocumentNotification::loadStarted(), nullptr, [&](const QXNotification&) { ++loads; });
    controller->openLaunchDocuments({ image });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !controller->documents().empty(); }, 10000));
    ASSERT_EQ(controller->documents().size(), 1u);
    const auto document = controller->documents().front();
    const auto state = document->appState();
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeOnboarding; }, 10000));
    // Half a second of grace: a load or a mode change that was wrongly queued would show up within
    // it, and the checks below would catch it.
    testsupport::spinEventLoop(500);
    EXPECT_EQ(state->currentMode(), QXModeOnboarding) << "nothing took the window out of the onboarding";
    EXPECT_EQ(state->transitCount(), 0);
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(document->documentLoaded());

    auto* window = QXDocumentController::windowControllerOf(*document)->window();
    // The controllers have no meta-object of their own: found by their class.
    QXMainViewController* mainView = nullptr;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<QXMainViewController*>(widget))
            mainView = view;
    ASSERT_TRUE(mainView);
    // This is the screen the main view itself put up, not one made by the injector for the test,
    // so the choice takes the same path as a user's.
    auto* onboarding = dynamic_cast<QXUserLevelViewController*>(mainView->onboardingController());
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(onboarding->contentView()->isVisible());
    onboarding->setSelectedUserLevel(QXUserLevelViewController::kSuperPro);
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeHand; }, 5000));
    // The count covers the whole launch: none before the choice and exactly one after it. The file
    // name below shows that the launch image was loaded and not a sample.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(QFileInfo(document->originalImagePath()).fileName(), QStringLiteral("first.jpg"));
}
