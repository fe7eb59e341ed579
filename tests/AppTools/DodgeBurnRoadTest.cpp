// Dodge and burn in the real window: the filter added to the photo, its operation button, a
// dodge stroke and a burn stroke on the canvas, Done, the exported pixels lighter and darker
// along the strokes, each stroke undone; Reset, the bar in every state, and presets elsewhere
// leaving the strokes alone.
#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"
#include "tests/common/TestSupport.h"

#include "Classes/Application/MainView/RightPanel/QXOptionSegmentViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerAmountViewController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Tools/DodgeBurn/QXDodgeBurnOptionSegment.h"
#include "Classes/Tools/DodgeBurn/QXDodgeBurnViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using mainviewtest::waitForMode;

namespace {

// Paints dodge and burn strokes with synthetic mouse events and reads the outcome from the
// exported pixels and from the overlay layer's enabled flag. The fixture opens a photo, adds the
// filter to its active layer and finds the panel the window builds for it; the panel's button
// enters the mode, and the option bar then picks what a stroke does. Panel, bar and application
// state work on one settings object, so values set on it apply to the next stroke. Strokes need
// the mode entered and the view laid out, and exports and undo need settle() first.
const QString kDodgeBurn = QStringLiteral("DodgeBurnAdjustmentLayer");

// Each finder returns null when its widget or layer is not there, so the tests assert on the
// result before using it.
class DodgeBurnRoadTest : public mainviewtest::MainViewTest {
protected:
    std::shared_ptr<QXDocument> openSettled()
    {
        auto document = openImage(400, 300);
        if (!document || !waitForMode(*document->appState(), QXModeHand, 10000))
            return nullptr;
        QWidget* window = mainviewtest::mainViewOf(document)->window();
        // Sized before any stroke is made, because strokes are placed by the viewport's current
        // geometry.
        window->resize(1280, 800);
        testsupport::spinEventLoop(200);
        return document;
    }

    static std::shared_ptr<QXIPLayer> addFilter(const std::shared_ptr<QXDocument>& document)
    {
        const auto active = document->imageProcessor()->activeIPLayer();
        const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kDodgeBurn, active);
        if (!active || !filter)
            return nullptr;
        // Adding the filter to the active layer is what brings its row into the adjustments list,
        // where panelFor() looks for it.
        active->addLayer(filter);
        return filter;
    }

    // Finds the list once, then polls up to ten seconds for the filter's row and its tool panel,
    // which appear some time after the filter is added. The cast result is assigned in the loop,
    // so after a timeout the panel is null.
    static QXDodgeBurnViewController* panelFor(const std::shared_ptr<QXDocument>& document, const std::shared_ptr<QXIPLayer>& filter)
    {
        QWidget* window = mainviewtest::mainViewOf(document)->window();
        QXAdjustListViewController* list = nullptr;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (auto* part = dynamic_cast<QXAdjustListViewController*>(widget))
                list = part;
        QXDodgeBurnViewController* panel = nullptr;
        testsupport::waitUntil([&] {
            QXFilterViewController* row = list ? list->filterViewControllerForFilter(filter) : nullptr;
            if (!row || !row->toolController())
                return false;
            for (const auto& shown : row->toolController()->panels())
                if ((panel = dynamic_cast<QXDodgeBurnViewController*>(shown.data())))
                    return true;
            return false;
        }, 10000);
        return panel;
    }

    // Null until the option area holds the dodge and burn bar, which happens after the mode
    // change; the tests therefore poll it.
    static QXDodgeBurnOptionSegment* bar(const std::shared_ptr<QXDocument>& document)
    {
        auto* view = mainviewtest::mainViewOf(document);
        auto* option = view ? dynamic_cast<QXOptionSegmentViewController*>(view->optionHandler()) : nullptr;
        return option ? dynamic_cast<QXDodgeBurnOptionSegment*>(option->currentContainer()) : nullptr;
    }

    // Hidden image views are passed over, as a stroke sent to one would not reach the canvas on
    // screen.
    static QXImageView* imageView(const std::shared_ptr<QXDocument>& document)
    {
        for (QWidget* widget : mainviewtest::mainViewOf(document)->window()->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<QXImageView*>(widget); view && view->isVisible())
                return view;
        return nullptr;
    }

    // A horizontal drag across the picture at the relative height `y` (y up), from x 0.15 to 0.85.
    static void stroke(QXImageView* view, double y)
    {
        // Two probes give the linear map from viewport points to relative points.
        QWidget* port = view->viewport();
        // The probes are opposite corners of the viewport. They may lie outside the picture,
        // giving values below 0 or above 1, which the mapping handles.
        const QPointF a = view->relativePointForViewPoint(view->viewPointFromWidget(QPointF(0, 0)));
        const QPointF b = view->relativePointForViewPoint(view->viewPointFromWidget(QPointF(port->width(), port->height())));
        const auto widgetPoint = [&](double rx, double ry) {
            // Inverts the probes' map. With a.x -0.25, b.x 1.25 and a width of 900, rx 0.5 gives
            // 0.75 / 1.5 * 900 = 450. The upward y needs no special case: with a.y 1.2, b.y -0.2
            // and a height of 700, ry 0.7 gives -0.5 / -1.4 * 700 = 250.
            return QPoint(int((rx - a.x()) / (b.x() - a.x()) * port->width()), int((ry - a.y()) / (b.y() - a.y()) * port->height()));
        };
        QTest::mousePress(port, Qt::LeftButton, {}, widgetPoint(0.15, y));
        // Fourteen moves of 0.05 lead from 0.15 to 0.85, where the button is released.
        for (int i = 1; i <= 14; ++i) {
            // A drag's move event names no button as its cause but lists the left one as held;
            // without the held button it would be a mere hover.
            QMouseEvent move(QEvent::MouseMove, widgetPoint(0.15 + 0.05 * i, y), port->mapToGlobal(widgetPoint(0.15 + 0.05 * i, y)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
            // Lets the canvas handle each move before the next one comes.
            testsupport::spinEventLoop(10);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, widgetPoint(0.85, y));
        testsupport::spinEventLoop(100);
    }

    // Waits until history registers again, no level is being applied and user interaction is
    // allowed; an undo or export started earlier could meet a half-finished step. The last spin
    // gives queued work time to run.
    static void settle(const std::shared_ptr<QXDocument>& document)
    {
        const auto history = document->historyManager();
        testsupport::waitUntil([&] {
            return !history->disableHistoryRegistration() && !history->applyingHistoryLevel()
                && history->userInteractionsEnabled();
        }, 10000);
        testsupport::spinEventLoop(200);
    }

    // Mean luminance of a row band of the exported picture, at the relative height `y` (y up).
    static double bandLuminance(const QImage& image, double y)
    {
        // Image rows count downwards, so the height is turned over: y 0.7 in a picture 300 high is
        // row 90, and rows 88 to 92 are averaged. Rows are not clamped, so y has to stay clear of
        // the edges. Columns run from 0.3 to 0.7 of the width, well inside the stroke's ends at
        // 0.15 and 0.85.
        const int row = int((1 - y) * image.height());
        double sum = 0;
        int count = 0;
        for (int yy = row - 2; yy <= row + 2; ++yy)
            for (int x = int(0.3 * image.width()); x < int(0.7 * image.width()); ++x) {
                sum += qGray(image.pixel(x, yy));
                ++count;
            }
        return sum / count;
    }
};

} // namespace

// Uses three bands: 0.7 for the dodge stroke, 0.3 for the burn stroke and 0.5 as a control between
// them. Comparing each with the same band of the first export cancels the picture's own
// brightness.
TEST_F(DodgeBurnRoadTest, StrokesLightenAndDarkenTheExportAndUndoOneByOne)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    const QImage before = mainviewtest::exportedImage(document);
    ASSERT_FALSE(before.isNull());

    const auto filter = addFilter(document);
    ASSERT_TRUE(filter);
    QXDodgeBurnViewController* panel = panelFor(document, filter);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->preferredContentSize().height(), 60);
    ASSERT_TRUE(panel->amountViewController());
    // The amount control must work on the layer that the strokes are painted into.
    EXPECT_EQ(panel->amountViewController()->layer(), panel->dodgeBurnLayer());
    settle(document);
    EXPECT_TRUE(panel->grab().save(mainviewtest::screenshotPath(QStringLiteral("tools-dodgeburn-panel.png"))));
    // One grey level of difference is allowed between the two exports.
    EXPECT_LE(std::abs(bandLuminance(mainviewtest::exportedImage(document), 0.5) - bandLuminance(before, 0.5)), 1)
        << "a new filter changes nothing";

    QTest::mouseClick(panel->operationButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeDodgeBurn, 10000));
    EXPECT_TRUE(panel->operationButton()->pushed());
    const auto settings = state.dodgeBurnSettings();
    ASSERT_TRUE(settings);
    // The application state and the panel must hand out the same settings, or values set below
    // would not reach the brush.
    EXPECT_EQ(settings, panel->settings());
    EXPECT_EQ(settings->layer(), panel->dodgeBurnLayer());
    QXDodgeBurnOptionSegment* segment = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (segment = bar(document)) != nullptr; }));
    EXPECT_TRUE(segment->dodgeButton()->pushed());
    EXPECT_FALSE(settings->layer()->isEnabled()) << "off until the first stroke";
    settle(document);

    QXImageView* view = imageView(document);
    ASSERT_TRUE(view);
    const auto history = document->historyManager();
    // Level before painting; the two strokes are expected as the next two levels, named after what
    // each did.
    const quint64 level = history->currentLevelOfHistory();
    // Set away from the starting values of 50 so that the stroke is strong enough to pass the
    // margin of 4 grey levels below.
    settings->setBrushRadius(30);
    settings->setStrength(100);
    stroke(view, 0.7);
    settle(document);
    EXPECT_TRUE(settings->layer()->isEnabled());
    ASSERT_TRUE(settings->layer()->blendMode());
    EXPECT_EQ(settings->layer()->blendMode()->identifier(), QStringLiteral("Overlay"));
    EXPECT_EQ(history->actionNameOfLevel(level + 1), QStringLiteral("Dodge & Burn: Brush Lighten"));

    QTest::mouseClick(segment->burnButton(), Qt::LeftButton);
    EXPECT_TRUE(segment->burnButton()->pushed());
    // Set again after the switch because burn keeps its own radius and strength; dodge's 30 and
    // 100 do not carry over.
    settings->setBrushRadius(30);
    settings->setStrength(100);
    stroke(view, 0.3);
    settle(document);
    EXPECT_EQ(history->actionNameOfLevel(level + 2), QStringLiteral("Dodge & Burn: Brush Darken"));

    QTest::mouseClick(segment->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 10000));
    settle(document);
    EXPECT_FALSE(panel->operationButton()->pushed());

    const QImage painted = mainviewtest::exportedImage(document);
    ASSERT_EQ(painted.size(), before.size());
    // The painted bands must move by more than 4 levels while the control stays within 2, so an
    // overall shift in brightness cannot pass for a stroke.
    EXPECT_GT(bandLuminance(painted, 0.7), bandLuminance(before, 0.7) + 4) << "dodged";
    EXPECT_LT(bandLuminance(painted, 0.3), bandLuminance(before, 0.3) - 4) << "burnt";
    EXPECT_NEAR(bandLuminance(painted, 0.5), bandLuminance(before, 0.5), 2) << "untouched between the strokes";

    // The first undo after Done must already remove the burn stroke, so leaving the mode may not
    // put a history step of its own on top. Strokes go in reverse order, burn before dodge.
    history->undo();
    settle(document);
    const QImage oneUndone = mainviewtest::exportedImage(document);
    EXPECT_NEAR(bandLuminance(oneUndone, 0.3), bandLuminance(before, 0.3), 2) << "the burn stroke is gone";
    EXPECT_GT(bandLuminance(oneUndone, 0.7), bandLuminance(before, 0.7) + 4) << "the dodge stroke stays";
    history->undo();
    settle(document);
    EXPECT_NEAR(bandLuminance(mainviewtest::exportedImage(document), 0.7), bandLuminance(before, 0.7), 2);
}

// Keeps one overlay layer through the whole test and reads its enabled flag as the sign that
// strokes are present: on after a stroke, off after Reset or after a preset on the layer holding
// the filter.
TEST_F(DodgeBurnRoadTest, ResetAndPresetsOnOtherLayersOrDocuments)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    const auto filter = addFilter(document);
    ASSERT_TRUE(filter);
    QXDodgeBurnViewController* panel = panelFor(document, filter);
    ASSERT_TRUE(panel);
    QTest::mouseClick(panel->operationButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeDodgeBurn, 10000));
    const auto settings = state.dodgeBurnSettings();
    ASSERT_TRUE(settings);
    QXDodgeBurnOptionSegment* segment = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (segment = bar(document)) != nullptr; }));
    settle(document);
    QXImageView* view = imageView(document);
    ASSERT_TRUE(view);
    // Held by pointer, so the checks keep looking at this overlay whatever happens to the bar or
    // the current document.
    const auto overlay = settings->layer();

    // The bar in each state.
    segment->onErase();
    EXPECT_TRUE(segment->eraseButton()->pushed());
    // Erasing works at a fixed full strength, so the button shows 100% and cannot be used; burn
    // makes it available again.
    EXPECT_FALSE(segment->strengthButton()->isEnabled());
    EXPECT_EQ(segment->strengthButton()->text(), QStringLiteral("100%"));
    EXPECT_TRUE(segment->grab().save(mainviewtest::screenshotPath(QStringLiteral("tools-dodgeburn-bar-erase.png"))));
    segment->onBurn();
    EXPECT_TRUE(segment->strengthButton()->isEnabled());
    EXPECT_TRUE(segment->grab().save(mainviewtest::screenshotPath(QStringLiteral("tools-dodgeburn-bar-burn.png"))));
    segment->onDodge();
    settings->setBrushRadius(50);
    // The button shows twice the stored radius, so 50 reads as 100.
    EXPECT_EQ(segment->sizeButton()->text(), QStringLiteral("100"));
    EXPECT_TRUE(segment->grab().save(mainviewtest::screenshotPath(QStringLiteral("tools-dodgeburn-bar-dodge.png"))));

    stroke(view, 0.5);
    settle(document);
    // The overlay has to be on at this point, otherwise the checks that it stays on would fail for
    // the wrong reason.
    ASSERT_TRUE(overlay->isEnabled());

    // Presets on a layer that does not hold the filter, or in another document, keep the strokes.
    const auto sibling = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("LightAdjustmentLayer"), document->imageProcessor()->activeIPLayer());
    ASSERT_TRUE(sibling);
    // The sibling is only setup, so it is added without a history step among those of the strokes.
    document->runBlockWithoutHistoryRegistration([&] { document->imageProcessor()->activeIPLayer()->addLayer(sibling); });
    settle(document);
    EXPECT_TRUE(overlay->isEnabled()) << "a new filter beside it";
    EXPECT_EQ(state.currentMode(), quint64(QXModeDodgeBurn));
    // The three preset calls in this test use different UUIDs, so none of them repeats a value set
    // before.
    sibling->setPresetUUID(QStringLiteral("0B0B0B0B-0000-4000-8000-000000000001"));
    EXPECT_TRUE(overlay->isEnabled());
    // The count is taken before opening, because the open ends later; once it has grown, the last
    // document is taken as the new one.
    const auto opened = controller->documents().size();
    controller->applicationOpenFiles({ writeJpeg(QStringLiteral("second.jpg"), 300, 200) });
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().size() > opened; }, 10000));
    const auto other = controller->documents().back();
    // This wait also ends when an alert was dismissed, so loading is asserted on its own
    // afterwards.
    ASSERT_TRUE(testsupport::waitUntil([&] { return other->documentLoaded() || mainviewtest::dismissAlert(); }, 15000));
    ASSERT_TRUE(other->documentLoaded());
    other->imageProcessor()->activeIPLayer()->setPresetUUID(QStringLiteral("0B0B0B0B-0000-4000-8000-000000000002"));
    EXPECT_TRUE(overlay->isEnabled()) << "another document's preset";

    // Reset takes the strokes back; the next stroke brings the overlay back with its look.
    segment->onReset();
    settle(document);
    EXPECT_FALSE(overlay->isEnabled());
    // Moved away from Overlay on purpose: if the blend mode were left alone, the check after the
    // stroke would pass even if the stroke restored nothing.
    overlay->setBlendMode(QXBlendMode::blendModeWithIdentifier(QXBlendMode::kQXBlendModeNormal));
    stroke(view, 0.5);
    settle(document);
    EXPECT_TRUE(overlay->isEnabled());
    EXPECT_EQ(overlay->blendMode()->identifier(), QStringLiteral("Overlay"));

    // A preset on the layer that holds the filter replaces it: the strokes go.
    document->imageProcessor()->activeIPLayer()->setPresetUUID(QStringLiteral("0B0B0B0B-0000-4000-8000-000000000003"));
    // The sibling's preset left the overlay on; this one is set on the layer that owns the filter,
    // and the overlay goes off at once, without a settle().
    EXPECT_FALSE(overlay->isEnabled());
}
