/*
 * Checks which main menu items are offered, ticked, titled and carried out in each state of a
 * document. A test brings a document into a mode, prepares the menu as it would be just before
 * opening, and only then reads its items or triggers one. The menu controller is shared by all
 * tests while documents come and go, so an item's state means something only after it has been
 * prepared or validated for the present document. Mode changes do not finish at once, hence the
 * waitForMode() after each transit.
 */
#include "MainViewTestHelpers.h"
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColors.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "fixtures/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QMenu>

using namespace mainviewtest;

namespace {

class MainMenuTest : public MainViewTest {
protected:
    QXMainMenuController& menus = QXMainMenuController::shared();

    // Looks the item up by its action name, trailing colon included; enabled() reports a name that
    // finds nothing as a failure.
    QAction* item(const char* action) { return menus.itemWithAction(QString::fromLatin1(action)); }
    // The item as the menu shows it when it opens.
    bool enabled(const char* action)
    {
        QAction* found = item(action);
        EXPECT_NE(found, nullptr) << action;
        // EXPECT_NE records the failure but does not stop, so this return keeps the null item from
        // being used below.
        if (!found)
            return false;
        // Preparing the menu comes before validating, the order in which a menu opens. An item
        // whose parent is not a menu is only validated.
        if (auto* menu = qobject_cast<QMenu*>(found->parent()))
            menus.menuNeedsUpdate(menu);
        return menus.validateMenuItem(found);
    }
    std::shared_ptr<QXDocument> openInHandMode(const std::shared_ptr<QXDocument>& document)
    {
        // Passes the document through, or null when it is missing or does not reach hand mode, so
        // one ASSERT in the test covers both.
        return document && waitForMode(*document->appState(), QXModeHand) ? document : nullptr;
    }
};

TEST_F(MainMenuTest, TheStartScreenOffersBatchAndPacksOnboardingNeitherAboutAndHelpAlways)
{
    const auto document = openStartScreen();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    ASSERT_TRUE(waitForMode(state, QXModeLoad));
    EXPECT_TRUE(enabled("batchProcessingAction:"));
    EXPECT_TRUE(enabled("addCustomPresetAction:"));
    EXPECT_TRUE(enabled("mergeToHDR:"));
    EXPECT_TRUE(enabled("onAbout:"));
    EXPECT_TRUE(enabled("onUserGuide:"));
    // Rotating and the toolbars have nothing to act on without a picture.
    EXPECT_FALSE(enabled("onRotateLeft:"));
    EXPECT_FALSE(enabled("showOrHideAllToolbars:"));

    state.transitStartWithRelease(QXModeOnboarding);
    // Without this wait the checks below could still be answered by the rules of the start screen.
    ASSERT_TRUE(waitForMode(state, QXModeOnboarding));
    EXPECT_FALSE(enabled("batchProcessingAction:"));
    EXPECT_FALSE(enabled("addCustomPresetAction:"));
    EXPECT_TRUE(enabled("onAbout:"));
    EXPECT_TRUE(enabled("onVideoTutorials:"));
    EXPECT_TRUE(enabled("onQuorbeckBlog:"));
}

TEST_F(MainMenuTest, UnderAProgressOverlayAboutIsOffAndTheRestrictedRulesApply)
{
    const auto document = openInHandMode(openImage());
    ASSERT_TRUE(document);
    // The baseline: rotating is allowed before the overlay, so its refusal below comes from the
    // progress and not from the mode.
    EXPECT_TRUE(enabled("onRotateLeft:"));
    QWidget* window = document->windowForSheet();
    QXProgress::beginProgressForWindow(window, QString(), false);
    ASSERT_TRUE(QXProgress::isProgressActive(window));
    EXPECT_FALSE(enabled("onAbout:"));
    EXPECT_FALSE(enabled("onRotateLeft:"));
    EXPECT_FALSE(enabled("batchProcessingAction:")) << "only on the start screen and in the merge";
    EXPECT_FALSE(enabled("mergeToHDR:")) << "not while modal work runs";
    EXPECT_TRUE(enabled("onUserGuide:"));
    QXProgress::endProgressForWindow(window, false);
    // Ending the progress may take a moment, so the state is polled before About is expected back.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(window); }));
    EXPECT_TRUE(enabled("onAbout:"));
}

TEST_F(MainMenuTest, RotatingIsAllowedInBrushHandAndCropWithTheBracketKeys)
{
    const auto document = openInHandMode(openImage());
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    // The modes are entered one after another in the same document, so each is reached from the
    // one before it; the first is the mode already in force.
    const struct {
        quint64 mode;
        bool allowed;
    } cases[] = { { QXModeHand, true }, { QXModeBrush, true }, { QXModeGradient, false }, { QXModeCrop, true },
        { QXModeRadial, false } };
    for (const auto& entry : cases) {
        state.transitStartWithRelease(entry.mode);
        ASSERT_TRUE(waitForMode(state, entry.mode)) << entry.mode;
        EXPECT_EQ(enabled("onRotateLeft:"), entry.allowed) << entry.mode;
        EXPECT_EQ(enabled("onRotateRight:"), entry.allowed) << entry.mode;
        EXPECT_EQ(enabled("flipHorizontalItemClick:"), entry.allowed) << entry.mode;
    }
    // Qt maps ControlModifier to the Command key on macOS, so one expectation fits every platform.
    EXPECT_EQ(item("onRotateLeft:")->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_BracketLeft));
    EXPECT_EQ(item("onRotateRight:")->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_BracketRight));
}

TEST_F(MainMenuTest, TheFiltersMenuOffersLensCorrectionsForRawDefringeForBitmapsNoneForAdjustmentLayers)
{
    QMenu* filters = menus.menuWithTag(QXMainMenuController::kFiltersMenu);
    // Prepares the menu, then collects those of the three lens items it contains, in menu order.
    // Comparing the result with a list therefore checks both which items are there and their
    // order.
    const auto shown = [&] {
        menus.menuNeedsUpdate(filters);
        QList<QAction*> lens;
        for (QAction* entry : filters->actions())
            if (entry == menus.lensDistortionItem() || entry == menus.chromaticAberrationItem() || entry == menus.defringeItem())
                lens << entry;
        return lens;
    };
    const auto jpeg = openInHandMode(openImage());
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(shown(), QList<QAction*> { menus.defringeItem() });

    const auto images = jpeg->imageProcessor();
    const auto adjustment = QXIPLayerFactory::layer();
    images->addLayer(adjustment);
    // The offer follows the active layer: the document is still the same bitmap, yet defringe has
    // to go once an adjustment layer is active.
    images->setActiveLayer(adjustment);
    EXPECT_TRUE(shown().isEmpty());
    // The bitmap's document is closed and its events run before the raw file opens, so that only
    // one document is left for the menu to follow.
    jpeg->close();
    testsupport::spinEventLoop(50);

    const QString raw = QDir(folder.path()).filePath(QStringLiteral("mosaic.dng"));
    ASSERT_TRUE(fixtures::writeDng(raw.toStdString(), 96, 64, fixtures::gradient(96, 64)));
    const auto document = openStartScreen();
    ASSERT_TRUE(document);
    controller->applicationOpenFiles({ raw });
    // The file opens in the start screen's own document, so the pointer from before the opening is
    // the one to wait on.
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 20000));
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    const QList<QAction*> expected { menus.lensDistortionItem(), menus.chromaticAberrationItem(), menus.defringeItem() };
    EXPECT_EQ(shown(), expected) << "lens distortion, chromatic aberration, defringe, in that order";
}

TEST_F(MainMenuTest, ShowAllToolbarsAppearsOnlyWhenBothPanelsAreHiddenAndShowsBoth)
{
    const auto document = openInHandMode(openImage());
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    QMenu* view = menus.menuWithTag(QXMainMenuController::kViewMenu);
    // Found by tag, since the title is the very thing that changes.
    QAction* all = qxmenu::itemWithTag(view, QXMainMenuController::kAllToolbarsToggle);
    ASSERT_NE(all, nullptr);
    state.setAdjustersVisible(false);
    // With one of the two panels still visible the item has to offer hiding.
    state.setPresetsVisible(true);
    menus.menuNeedsUpdate(view);
    EXPECT_EQ(all->text(), QStringLiteral("Hide All Toolbars"));
    state.setPresetsVisible(false);
    menus.menuNeedsUpdate(view);
    EXPECT_EQ(all->text(), QStringLiteral("Show All Toolbars"));
    all->trigger();
    EXPECT_TRUE(state.isAdjustersVisible());
    EXPECT_TRUE(state.isPresetsVisible());
    // Titles are set when the menu is prepared, so after the trigger it has to be prepared again
    // before the text is read.
    menus.menuNeedsUpdate(view);
    EXPECT_EQ(all->text(), QStringLiteral("Hide All Toolbars"));
    EXPECT_EQ(qxmenu::itemWithTag(view, QXMainMenuController::kSideToolbarToggle)->text(), QStringLiteral("Hide Side Toolbar"));
}

TEST_F(MainMenuTest, TheToolOfTheModeInForceDoesNothingAnotherStartsItsTransit)
{
    const auto document = openInHandMode(openImage());
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    QMenu* tools = menus.menuWithTag(QXMainMenuController::kToolsMenu);
    menus.menuNeedsUpdate(tools);
    QAction* hand = qxmenu::itemWithTag(tools, 602);
    QAction* crop = qxmenu::itemWithTag(tools, 607);
    ASSERT_TRUE(hand && crop);
    EXPECT_TRUE(hand->isChecked());
    EXPECT_FALSE(crop->isChecked());
    // Counting transits catches what the mode alone cannot: a switch from hand to hand would end
    // in the same mode but raise the count.
    const qint64 transits = state.transitCount();
    hand->trigger();
    EXPECT_EQ(state.transitCount(), transits);
    EXPECT_EQ(state.currentMode(), quint64(QXModeHand));
    crop->trigger();
    ASSERT_TRUE(waitForMode(state, QXModeCrop));
    // Like the titles, the tick marks are brought up to date when the menu is prepared, not when
    // the mode changes.
    menus.menuNeedsUpdate(tools);
    EXPECT_TRUE(crop->isChecked());
    EXPECT_FALSE(hand->isChecked());
}

TEST_F(MainMenuTest, TheBackgroundSubmenuListsTheCanvasColoursOnlyWhileTheEditingAreaShows)
{
    const auto document = openStartScreen();
    // The && keeps a missing document from being dereferenced.
    ASSERT_TRUE(document && waitForMode(*document->appState(), QXModeLoad));
    QWidget* window = document->windowForSheet();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QMenu* view = menus.menuWithTag(QXMainMenuController::kViewMenu);
    menus.menuNeedsUpdate(view);
    EXPECT_EQ(qxmenu::itemWithTag(view, QXMainMenuController::kBackgroundItem), nullptr) << "not on the start screen";

    controller->applicationOpenFiles({ writeJpeg(QStringLiteral("background.jpg")) });
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->documentLoaded(); }, 15000));
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    // Made active again after the loading, before the menu is prepared, so that this window is the
    // one in front.
    QApplication::setActiveWindow(window);
    menus.menuNeedsUpdate(view);
    QAction* background = qxmenu::itemWithTag(view, QXMainMenuController::kBackgroundItem);
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->menu(), nullptr);
    const QList<QAction*> rows = background->menu()->actions();
    ASSERT_FALSE(rows.isEmpty());
    ASSERT_EQ(rows.size(), QXBackgroundColors::colorItems().size());
    int checked = 0;
    // A ticked row adds 1 and any other adds 0, so the sum is the number of ticks.
    for (QAction* row : rows)
        checked += row->isChecked();
    EXPECT_EQ(checked, 1) << "the saved colour is ticked";
    // The separator has to stand directly before the submenu's item: at index 5, say, with the
    // item at 6.
    EXPECT_EQ(qxmenu::indexOfItemWithTag(view, QXMainMenuController::kBackgroundSeparator) + 1,
        qxmenu::indexOfItemWithTag(view, QXMainMenuController::kBackgroundItem));
    // The saved index counts from 0, so with five colours the last row has to save 4.
    rows.last()->trigger();
    EXPECT_EQ(QXBackgroundColors::savedSelectedColorIndex(), QXBackgroundColors::colorItems().size() - 1);
    // Preparing the menu replaces the submenu, so `background` and `rows` may point at deleted
    // items from here on and are not used again.
    menus.menuNeedsUpdate(view);
    const QList<QAction*> items = view->actions();
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                  [](QAction* a) { return qxmenu::tag(a) == QXMainMenuController::kBackgroundItem; }),
        1)
        << "prepared again, the submenu is replaced, not added";
}

TEST_F(MainMenuTest, EveryWindowHasTheMenusAndCommandItemsFollowTheValidator)
{
    const auto document = openInHandMode(openImage());
    ASSERT_TRUE(document);
    auto* bar = document->windowForSheet()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The window's bar is compared with the main menu by its number of top-level menus.
    EXPECT_EQ(bar->actions().size(), menus.mainMenu()->actions().size());
    QAction* undo = menus.itemWithIdentifier(QStringLiteral("QXUIIdUndo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(menus.validateMenuItem(undo)) << "nothing to undo yet";
    document->imageProcessor()->rotateFlip(1);
    // The turn reaches the history a little later, so the item is polled. The result of the wait
    // is dropped on purpose: the check after it gives the verdict.
    testsupport::waitUntil([&] { return menus.validateMenuItem(undo); }, 3000);
    EXPECT_TRUE(menus.validateMenuItem(undo));
}

} // namespace

// Crop's rules refuse the reset: the menu's item then resets nothing (the item is validated when run); in hand mode it does.
TEST_F(MainMenuTest, ResetAllFiltersRunsOnlyWhereTheModesRulesAllowIt)
{
    const auto document = openInHandMode(openImage());
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    const auto images = document->imageProcessor();
    // activeLayer() gives the protocol type; building the filter and adding it are done here with
    // the concrete layer.
    const auto layer = std::dynamic_pointer_cast<QXIPLayer>(images->activeLayer());
    ASSERT_TRUE(layer);
    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), layer);
    ASSERT_TRUE(filter);
    layer->addLayer(filter);
    // Stays null if the filter has no exposure effect, which the ASSERT after the loop catches
    // before the value is touched.
    std::shared_ptr<QXIPParameter> exposure;
    for (const auto& effect : filter->effects())
        if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
            exposure = effect->parameters().first();
    ASSERT_TRUE(exposure);
    // One above the default, whatever that is, so a reset cannot go unnoticed: a default of 0
    // would give 1.
    const auto moved = exposure->defaultValue() + 1.0;
    exposure->setValue(moved);
    QAction* reset = item("resetFilters:");
    ASSERT_TRUE(reset);

    // Chosen as a user does, the menus validated first: an item's enabled state is whatever the
    // last validation (of any earlier document) left until then.
    state.transitStartWithRelease(QXModeCrop);
    ASSERT_TRUE(waitForMode(state, QXModeCrop));
    EXPECT_FALSE(chooseMenuItem(reset));
    // The returned false says the item was refused; the unchanged value shows that its action did
    // not run either.
    EXPECT_EQ(exposure->value(), moved) << "refused in crop";

    state.transitStartWithRelease(QXModeHand);
    ASSERT_TRUE(waitForMode(state, QXModeHand));
    // Same item, same document, same moved value: only the mode differs from the refused attempt.
    EXPECT_TRUE(chooseMenuItem(reset));
    EXPECT_EQ(exposure->value(), exposure->defaultValue());
}
