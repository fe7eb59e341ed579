/*
 * Tests the top bar of a document's window and the history popover it opens. A test opens a
 * document, takes the bar from its window, then clicks buttons, posts notifications or calls the
 * bar's own methods, and compares the buttons with the document's app state and history. Both
 * sides share that state, so a change made on the document has to show on the bar and the other
 * way round. Mode changes finish on the event loop and are waited for, while some tests call
 * appTransitEnd to bring the buttons up to date before looking at them. The popover tests build on
 * the same fixture and treat each row as one level of history.
 */
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/HeaderTools/QXHistoryPopoverController.h"
#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXZoomSelectionController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "tests/common/TestSupport.h"

#include <QCursor>
#include <QTest>

namespace {

// Holds the helpers that HistoryPopoverTest inherits. topbarOf hands out a plain pointer to the
// bar in the document's window, so it is good only as long as that window is.
class TopbarTest : public mainviewtest::MainViewTest {
protected:
    // The top bar the document's window made through the locator.
    static QXZevTopbarViewController* topbarOf(const std::shared_ptr<QXDocument>& document)
    {
        // The result is null both when the document has no window controller and when its bar is
        // of another class, which is why callers assert it before use.
        QXWindowController* window = QXDocumentController::windowControllerOf(*document);
        return window ? dynamic_cast<QXZevTopbarViewController*>(window->topbarController()) : nullptr;
    }
    static void addHistoryStep(const std::shared_ptr<QXDocument>& document)
    {
        document->historyManager()->registerHistoryWithActionName(QStringLiteral("Test Step"));
        // Lets work queued by the registration run, so that the bar and the history agree before
        // the test goes on.
        testsupport::spinEventLoop(20);
    }
};

// The case 0.125 settles the rounding: it is exactly 12.5 percent, which gives 13 when halves go
// away from zero but 12 when they go to the even number. 0.254 and 0.333 simply round down to 25
// and 33.
TEST_F(TopbarTest, TheZoomTextIsTheScaleInWholePercentHalvesAwayFromZero)
{
    const auto document = openStartScreen();
    QXZevTopbarViewController* topbar = topbarOf(document);
    ASSERT_TRUE(topbar);
    const struct {
        double scale;
        const char* text;
    } cases[] = { { 1, "100%" }, { 0.254, "25%" }, { 0.125, "13%" }, { 0.333, "33%" }, { 4, "400%" } };
    for (const auto& c : cases) {
        document->appState()->imageScale = c.scale;
        // The text is read right after the post, with no wait, so the bar has to update within the
        // notification. The sender is this document's object.
        QXNotificationCenter::defaultCenter().post(QXTopbarViewController::QXZoomChangeNotification, document->documentObject());
        EXPECT_EQ(topbar->zoomPercentButton()->text(), QString::fromLatin1(c.text)) << c.scale;
    }
}

// However narrow the window, every title the bar shows reads whole: sections fold away, the
// first ones first, instead of squeezing their buttons.
TEST_F(TopbarTest, AtEveryWidthEachShownTitleReadsWholeAndTheFirstSectionsFoldFirst)
{
    const auto document = openImage(1200, 800);
    ASSERT_TRUE(document);
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeHand; }));
    QXZevTopbarViewController* topbar = topbarOf(document);
    ASSERT_TRUE(topbar);
    // isVisibleTo ignores whether the window itself is on screen and asks only about the widgets
    // up to the bar. The width test also rules out buttons squeezed to nothing, as inside a folded
    // section.
    const auto shown = [&](QWidget* widget) { return widget->isVisibleTo(topbar) && widget->width() > 0; };
    topbar->window()->setMinimumSize(0, 0); // narrower than the window allows: the bar must still read
    // The widths go from wide to narrow on the same bar, so sections fold one after another as
    // they would when a user shrinks the window.
    for (const int width : { 1600, 1280, 800, 560 }) {
        topbar->window()->resize(width, 720);
        testsupport::spinEventLoop(30);
        // If the window did not take the requested width, everything below would be judged against
        // the wrong number, so the test stops here.
        ASSERT_EQ(topbar->width(), width) << "the bar spans the window";
        int shownButtons = 0;
        for (QXButton* button : topbar->findChildren<QXButton*>()) {
            if (!shown(button))
                continue;
            ++shownButtons;
            // A button at least as wide as its size hint has room for its whole title.
            EXPECT_GE(button->width(), button->sizeHint().width())
                << width << " " << button->text().toStdString();
            // The button's rectangle is brought into the bar's coordinates, since it may sit in a
            // nested section. This catches a button that kept its full width but was pushed over
            // the edge.
            const QRect inBar(button->mapTo(topbar, QPoint(0, 0)), button->size());
            EXPECT_TRUE(topbar->rect().contains(inBar)) << width << " " << button->text().toStdString();
        }
        // Without this a bar that folded everything away would pass, because the loop would have
        // nothing to check.
        EXPECT_GT(shownButtons, 4) << width;
        EXPECT_TRUE(shown(topbar->cropButton())) << width;
        // Holds for 1600 and 1280. At 800 the first section has to be folded while undo is still
        // there, and at 560 only the general checks above apply.
        if (width >= 1280) {
            EXPECT_TRUE(shown(topbar->zoomPercentButton())) << width;
            EXPECT_FALSE(QXTopbarViewController::isFolded(topbar->openPanelContainer())) << width;
        }
        if (width == 800) {
            EXPECT_TRUE(QXTopbarViewController::isFolded(topbar->openPanelContainer()));
            EXPECT_TRUE(shown(topbar->undoButton())) << "undo folds last";
        }
        if (width == 1280 || width == 800)
            topbar->grab().save(mainviewtest::screenshotPath(QStringLiteral("topbar-%1.png").arg(width)));
    }
}

// The percentage opens the zoom menu from the button; closing it lets the button go.
TEST_F(TopbarTest, TheZoomPercentageOpensTheZoomMenu)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    QXZevTopbarViewController* topbar = topbarOf(document);
    ASSERT_TRUE(topbar);
    // Refreshes the buttons for the current mode. The next line asserts the result, because a
    // click on a disabled button would say nothing about the menu.
    topbar->appTransitEnd();
    ASSERT_TRUE(topbar->zoomPercentButton()->isEnabled());
    topbar->zoomPercentButton()->click();
    QXZoomSelectionController* menu = topbar->zoomSelectionController();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isShown());
    EXPECT_TRUE(topbar->zoomPercentButton()->pushed());
    menu->close();
    // The button may come up only after close has returned, so its state is waited for.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !topbar->zoomPercentButton()->pushed(); }));
}

TEST_F(TopbarTest, HistoryAndCropFollowTheModeAndTheTogglesHideOnTheStartAndOnboardingScreens)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    QXZevTopbarViewController* topbar = topbarOf(document);
    ASSERT_TRUE(topbar);
    // The opened image is itself a level, so one more step is needed to get above 1 and give the
    // history button something to offer.
    addHistoryStep(document);
    ASSERT_GT(document->historyManager()->levelsOfHistory(), 1u);
    const auto state = document->appState();
    ASSERT_EQ(state->currentMode(), QXModeHand);
    topbar->appTransitEnd();
    EXPECT_TRUE(topbar->historyButton()->isEnabled());
    EXPECT_TRUE(topbar->cropButton()->isEnabled());
    // isHidden tells whether the button was hidden itself, so the answer does not depend on the
    // window being on screen.
    EXPECT_FALSE(topbar->presetsVisibleButton()->isHidden());

    // The cases run in turn on one document. The toggles are hidden for the first two, so the last
    // one also shows that they come back, while history and crop stay disabled throughout.
    const struct {
        quint64 mode;
        bool togglesHidden;
    } cases[] = { { QXModeLoad, true }, { QXModeOnboarding, true }, { QXModeUnknown, false } };
    for (const auto& c : cases) {
        state->transitStartWithRelease(c.mode);
        ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == c.mode; })) << c.mode;
        EXPECT_FALSE(topbar->historyButton()->isEnabled()) << c.mode;
        EXPECT_FALSE(topbar->cropButton()->isEnabled()) << c.mode;
        EXPECT_EQ(topbar->presetsVisibleButton()->isHidden(), c.togglesHidden) << c.mode;
        EXPECT_EQ(topbar->adjustersVisibleButton()->isHidden(), c.togglesHidden) << c.mode;
    }
}

TEST_F(TopbarTest, TabInHandModeClosesBothPanelsAndTheNextTabReopensOnlyWhatWasOpen)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    QXZevTopbarViewController* topbar = topbarOf(document);
    const auto state = document->appState();
    // Starting with one panel open and one closed is what makes the second Tab telling: it must
    // bring back the presets and leave the adjusters closed. With both open at first, a plain
    // "show both" would pass too.
    state->setPresetsVisible(true);
    state->setAdjustersVisible(false);
    // Posts the key notification with the app state as sender instead of sending a real key press,
    // so keyboard focus plays no part.
    const auto tab = [&] { QXNotificationCenter::defaultCenter().post(QXKeyEventService::kQXKeyTABDidClickNotification, state.get()); };
    tab();
    EXPECT_FALSE(state->isPresetsVisible());
    EXPECT_FALSE(state->isAdjustersVisible());
    tab();
    EXPECT_TRUE(state->isPresetsVisible());
    EXPECT_FALSE(state->isAdjustersVisible());
    // The button has to follow the state even though it was not clicked.
    EXPECT_TRUE(topbar->presetsVisibleButton()->pushed());
    EXPECT_FALSE(topbar->histoButton()->isVisible() && topbar->isVisible()); // only beside the adjusters
}

TEST_F(TopbarTest, ATogglePressedOutsideThePanelModesSpringsBack)
{
    const auto document = openStartScreen();
    QXZevTopbarViewController* topbar = topbarOf(document);
    const auto state = document->appState();
    state->transitStartWithRelease(QXModeUnknown);
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeUnknown; }));
    // The value is read before the click and not assumed. Afterwards the state must be unchanged
    // and the button must match it again, not stay in the position the click gave it.
    const bool before = state->isPresetsVisible();
    topbar->presetsVisibleButton()->click();
    EXPECT_EQ(state->isPresetsVisible(), before);
    EXPECT_EQ(topbar->presetsVisibleButton()->pushed(), before);
}

TEST_F(TopbarTest, CompareButtonsByMode)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    QXZevTopbarViewController* topbar = topbarOf(document);
    // The modes are passed straight to the validation method, so no transit takes place and the
    // cases do not affect the app state's mode. `quick` is the quick compare button and `both` the
    // toggle: mode 3 allows only the first, 2 and 6 allow the two, 4 and 1005 neither.
    const struct {
        quint64 mode;
        bool quick, both;
    } cases[] = { { 3, true, false }, { 2, true, true }, { 6, true, true }, { 4, false, false }, { 1005, false, false } };
    for (const auto& c : cases) {
        topbar->validateCompareStateWithSegmentMode(c.mode);
        EXPECT_EQ(topbar->quickCompareButton()->isEnabled(), c.quick) << c.mode;
        EXPECT_EQ(topbar->toggleCompareButton()->isEnabled(), c.both) << c.mode;
    }
}

TEST_F(TopbarTest, CropTogglesTheCropModeAndTheToolsButtonWaitsForTheLoad)
{
    const auto document = openStartScreen();
    QXZevTopbarViewController* topbar = topbarOf(document);
    EXPECT_FALSE(topbar->toolsButton()->isEnabled());
    // The file goes into the document already showing the start screen, so the bar fetched above
    // can go on being used.
    controller->applicationOpenFiles({ writeJpeg(QStringLiteral("crop.jpg")) });
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000));
    EXPECT_TRUE(topbar->toolsButton()->isEnabled());
    EXPECT_EQ(topbar->fileNameField()->text(), QStringLiteral("crop.jpg"));
    const auto state = document->appState();
    topbar->cropButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == 7u; }, 5000));
    EXPECT_TRUE(topbar->cropButton()->pushed());
    topbar->cropButton()->click();
    // Leaving mode 7 passes through QXModeTransit, which is also not 7. Both are excluded so that
    // the button is read only when the new mode has been reached.
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() != 7u && state->currentMode() != QXModeTransit; }, 5000));
    EXPECT_FALSE(topbar->cropButton()->pushed());
}

TEST_F(TopbarTest, PluginColourSpaceAndDepthFromTheImageProperties)
{
    // Names are matched by part and in any case: "adobe srgb mix" contains two known names and
    // gives 2, so Adobe is decided before sRGB. The two P3 profiles share code 4, and an
    // unrecognised name such as "Generic Gray" gives 0.
    const struct {
        const char* profile;
        quint64 code;
    } spaces[] = { { "Adobe RGB (1998)", 2 }, { "sRGB IEC61966-2.1", 1 }, { "ProPhoto RGB", 3 }, { "Display P3", 4 },
        { "DCI-P3 D65", 4 }, { "adobe srgb mix", 2 }, { "Generic Gray", 0 }, { "", 0 } };
    for (const auto& s : spaces)
        EXPECT_EQ(QXTopbarViewController::colorSpaceFromOrigImageProperties({ { "ProfileName", QString::fromLatin1(s.profile) } }), s.code)
            << s.profile;
    EXPECT_EQ(QXTopbarViewController::depthFromOrigImageProperties({ { "Depth", 8 } }), 8u);
    // A depth of 0 counts as unknown and gives 16, the same as when the key is absent.
    EXPECT_EQ(QXTopbarViewController::depthFromOrigImageProperties({ { "Depth", 0 } }), 16u);
    EXPECT_EQ(QXTopbarViewController::depthFromOrigImageProperties({}), 16u);
}

} // namespace

namespace {

// Adds access to the popover that is currently open and to the names of its rows, on top of the
// top bar helpers.
class HistoryPopoverTest : public TopbarTest {
protected:
    static QXHistoryPopoverController* shownPopover()
    {
        // Null when nothing is open or when the open popover shows something other than the
        // history, so a test can assert that the right one appeared.
        QXSuperPopoverController* popover = QXSuperPopoverController::currentPopover();
        return popover ? dynamic_cast<QXHistoryPopoverController*>(popover->contentViewController()) : nullptr;
    }
    static QStringList rowNames(QXHistoryPopoverController& popover)
    {
        QStringList names;
        for (qint64 row = 0; row < popover.numberOfRows(); ++row)
            names << popover.cellForRow(row)->name();
        return names;
    }
};

// The top bar's button opens the rows newest first; a dimmed row redoes up to it, the current row
// changes nothing, the refresh button goes back to the opened image; the pointer leaving the table
// clears the highlight.
TEST_F(HistoryPopoverTest, RowsJumpToTheirLevelAndRefreshGoesBackToTheOpenedImage)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    QXZevTopbarViewController* topbar = topbarOf(document);
    ASSERT_TRUE(topbar);
    const auto history = document->historyManager();
    for (const char* name : { "First", "Second", "Third" }) {
        history->registerHistoryWithActionName(QString::fromLatin1(name));
        testsupport::spinEventLoop(20);
    }
    const quint64 levels = history->levelsOfHistory();
    // The opened image is level 0 and the three steps are levels 1 to 3, four in all. One undo
    // leads from level 3 to level 2, which leaves a step to redo.
    ASSERT_EQ(levels, 4u);
    history->undo();
    ASSERT_EQ(history->currentLevelOfHistory(), 2u);
    // Brings the history button up to date with the steps just added, before it is clicked.
    topbar->appTransitEnd();

    int opened = 0, closed = 0;
    // Both observers are in place before the first click, so the opening is counted as well. They
    // listen for this document's notifications.
    QXNotificationObserver openObserver(QXTopbarViewController::kQXTopbarHistoryOpenNotification, document->documentObject(),
                                        [&](const QXNotification&) { ++opened; });
    QXNotificationObserver closeObserver(QXTopbarViewController::kQXTopbarHistoryCloseNotification, document->documentObject(),
                                         [&](const QXNotification&) { ++closed; });
    ASSERT_TRUE(topbar->historyButton()->isEnabled());
    topbar->historyButton()->click();
    QXHistoryPopoverController* popover = shownPopover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(opened, 1);
    // The window has to be on screen before it is pictured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
    popover->window()->grab().save(mainviewtest::screenshotPath(QStringLiteral("history-popover.png")));

    ASSERT_EQ(popover->numberOfRows(), 4);
    // Newest first means that row r stands for level 3 - r: row 0 is "Third" at level 3, row 1 the
    // current level 2, row 3 the opened image. The last row's name is left out of the comparison.
    EXPECT_EQ(rowNames(*popover).mid(0, 3), (QStringList { "Third", "Second", "First" }));
    EXPECT_TRUE(popover->cellForRow(0)->dimmed()) << "the undone step";
    EXPECT_TRUE(popover->cellForRow(1)->selected());
    EXPECT_FALSE(popover->cellForRow(1)->dimmed());
    EXPECT_EQ(popover->selectedView(), popover->cellForRow(1));

    // The current row: nothing changes.
    popover->cellForRow(1)->clickDetected();
    EXPECT_EQ(history->currentLevelOfHistory(), 2u);
    // The dimmed row redoes up to it.
    popover->cellForRow(0)->clickDetected();
    EXPECT_EQ(history->currentLevelOfHistory(), 3u);
    EXPECT_TRUE(popover->cellForRow(0)->selected());
    EXPECT_FALSE(popover->cellForRow(0)->dimmed());
    // Refresh: level 0, the last row current.
    popover->refreshButton()->click();
    // Level 0 lies in row 3 - 0 = 3, and the steps above it are now all undone, so row 0 is dimmed
    // again.
    EXPECT_EQ(history->currentLevelOfHistory(), 0u);
    EXPECT_TRUE(popover->cellForRow(3)->selected());
    EXPECT_TRUE(popover->cellForRow(0)->dimmed());

    // The pointer leaves the table: no row stays highlighted.
    QXHistoryPopoverCellController* row = popover->cellForRow(2);
    // The handler takes no position, so the pointer itself is moved first, into the middle of the
    // row and later outside the window. The row must be highlighted in between, or its being clear
    // at the end would prove nothing.
    QCursor::setPos(row->mapToGlobal(row->rect().center()));
    popover->adjustmentLayerCellSelectionHandler();
    ASSERT_TRUE(row->isHighlighted());
    QCursor::setPos(popover->window()->mapToGlobal(QPoint(-50, -50)));
    popover->adjustmentLayerCellSelectionHandler();
    EXPECT_FALSE(row->isHighlighted());

    // A second press closes it, once.
    topbar->historyButton()->click();
    // The popover may finish closing after the click has returned, so the notification is waited
    // for before the button is looked at.
    EXPECT_TRUE(testsupport::waitUntil([&] { return closed == 1; }));
    EXPECT_FALSE(topbar->historyButton()->pushed());
}

// A history of the opened image alone: one row, selected.
TEST_F(HistoryPopoverTest, TheOpenedImageAloneIsOneSelectedRow)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    // The popover is made directly, without the top bar, so the test does not depend on the
    // history button being enabled.
    QXHistoryPopoverController popover(std::dynamic_pointer_cast<QXMainModelProtocol>(document));
    ASSERT_EQ(popover.numberOfRows(), 1);
    EXPECT_TRUE(popover.cellForRow(0)->selected());
    EXPECT_FALSE(popover.cellForRow(0)->dimmed());
}

// A long step name reads whole: the popover widens for it.
TEST_F(HistoryPopoverTest, ALongStepNameReadsWhole)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    document->historyManager()->registerHistoryWithActionName(QStringLiteral("Layer 1: Filters: Light: Moved To Position"));
    testsupport::spinEventLoop(50);
    QXHistoryPopoverController popover(std::dynamic_pointer_cast<QXMainModelProtocol>(document));
    // Shown so that the layout gives the label its real width before it is measured.
    popover.show();
    testsupport::spinEventLoop(20);
    // The newest step is in row 0, so this is the label with the long name.
    QLabel* name = popover.cellForRow(0)->lblName();
    // The text is measured in the label's own font. A narrower label would cut the name short.
    EXPECT_GE(name->width(), QFontMetrics(name->font()).horizontalAdvance(name->text())) << name->text().toStdString();
}

} // namespace
