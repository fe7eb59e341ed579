// The denoise road through the real main window: a noisy photo at ISO 3200, denoise from the
// main menu, the ISO's preset, amount 80, Done, the export measurably smoother;
// undo and redo, save the project, reopen it and export again. Also the bar's screenshots.
#include "tests/AppTools/DenoiseTestSupport.h"

#include "Classes/Canvas/Compare/QXSCompareViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Tools/Denoise/QXDenoiseStrengthMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using denoisetest::DenoiseToolsTest;
using denoisetest::grainOf;
using mainviewtest::waitForMode;

// Judges denoising by the grain left in exported pictures, and the screen layout by widget frames
// and grabbed pixels. Both tests start from the same generated JPEG, whose grain is fixed, so the
// figures repeat from run to run. The first takes a grain baseline and holds the exports after
// Done, undo and reopening against it; the second checks where the bar, zoom label and compare
// line stand in the window. Mode changes and renders end later than the calls that start them, so
// a wait or settle() stands between an action and the reading of its result.
TEST_F(DenoiseToolsTest, NoisyPhotoIsDenoisedAsALayerThatSurvivesUndoSaveAndReopen)
{
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    const auto processor = document->imageProcessor();
    const QImage before = mainviewtest::exportedImage(document);
    ASSERT_FALSE(before.isNull());
    // Baseline for the ratios below; the limits are relative, so they do not depend on the
    // absolute strength of the grain.
    const double grainBefore = grainOf(before);

    // Tools > Denoise in the main menu.
    QXMainMenuController& menus = QXMainMenuController::shared();
    QMenu* tools = menus.menuWithTag(QXMainMenuController::kToolsMenu);
    ASSERT_TRUE(tools);
    // The menu is never popped up here, so its update is called by hand before the item is looked
    // up and its enabled state read.
    menus.menuNeedsUpdate(tools);
    // Mode items are found by tag, 600 plus the mode's number, which does not depend on the
    // title's wording.
    QAction* denoise = qxmenu::itemWithTag(tools, 600 + QXModeDenoise);
    ASSERT_TRUE(denoise);
    ASSERT_TRUE(denoise->isEnabled());
    denoise->trigger();
    ASSERT_TRUE(waitForMode(state, QXModeDenoise, 15000));
    QXDenoiseModeViewController* bar = nullptr;
    // The lambda assigns bar on each poll, so when the wait succeeds the pointer is set and its
    // preset has been applied.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (bar = denoiseBar(document)) && bar->tuned(); }, 10000));
    EXPECT_EQ(bar->selectedStrengthPreset()->name(), QStringLiteral("High"));
    settle(document);
    // The bar takes percent while the layer keeps a fraction: 80 here must read back as 0.8.
    bar->amountDidChange(80);
    settle(document);
    EXPECT_DOUBLE_EQ(state.denoiseSettings().denoiseLayer()->amount(), 0.8);

    const auto active = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    // Index and count are taken before Done, because the new layer is expected directly above the
    // layer active now.
    const qsizetype activeIndex = active ? processor->indexOfLayer(active) : -1;
    const auto layerCount = processor->layers().size();
    QTest::mouseClick(bar->btnDone(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 20000));
    settle(document);
    ASSERT_EQ(processor->layers().size(), layerCount + 1);
    EXPECT_EQ(processor->layers().at(activeIndex + 1)->name(), QStringLiteral("Denoise Layer"));

    const QImage denoised = mainviewtest::exportedImage(document);
    ASSERT_EQ(denoised.size(), before.size());
    const double grainAfter = grainOf(denoised);
    // A grain of 8 before must fall below 5.6. Undo is held to more than 0.9 of the baseline, 7.2
    // here, so one picture cannot pass both checks.
    EXPECT_LT(grainAfter, grainBefore * 0.7) << "before " << grainBefore << ", after " << grainAfter;

    const auto history = document->historyManager();
    history->undo();
    settle(document);
    EXPECT_EQ(processor->layers().size(), layerCount);
    EXPECT_GT(grainOf(mainviewtest::exportedImage(document)), grainBefore * 0.9) << "undo takes the layer away";
    history->redo();
    settle(document);
    ASSERT_EQ(processor->layers().size(), layerCount + 1);

    // Saved only after the redo has settled, so that the project on disk holds the denoise layer.
    const auto reopened = mainviewtest::saveAndReopen(*controller, document, QDir(folder.path()).filePath(QStringLiteral("denoised.zvrn")));
    ASSERT_TRUE(reopened);
    settle(reopened);
    EXPECT_EQ(reopened->imageProcessor()->layers().size(), layerCount + 1);
    const QImage again = mainviewtest::exportedImage(reopened);
    ASSERT_EQ(again.size(), before.size());
    EXPECT_NEAR(grainOf(again), grainAfter, grainAfter * 0.1) << "the reopened project exports the same smooth picture";
}

TEST_F(DenoiseToolsTest, Screenshots)
{
    const auto document = openNoisy(3200);
    ASSERT_TRUE(document);
    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    settle(document);
    QWidget* window = mainviewtest::mainViewOf(document)->window();
    // A fixed size gives the frames and screenshots the same room on every run; the spin lets the
    // layout follow before anything is measured.
    window->resize(1280, 800);
    testsupport::spinEventLoop(300);
    EXPECT_TRUE(bar->grab().save(mainviewtest::screenshotPath(QStringLiteral("tools-denoise-bar.png"))));
    EXPECT_TRUE(window->grab().save(mainviewtest::screenshotPath(QStringLiteral("tools-denoise-window.png"))));
    // The zoom label the mode's 200 % shows stands below the bar, not under its slider.
    QWidget* zoomLabel = window->findChild<QWidget*>(QStringLiteral("QXPreviewScaleLabel"));
    ASSERT_NE(zoomLabel, nullptr);
    // Both edges are mapped into the window, as the two widgets' own coordinates cannot be
    // compared directly.
    EXPECT_GE(zoomLabel->mapTo(window, QPoint(0, 0)).y(), bar->mapTo(window, QPoint(0, bar->height())).y());
    // The compare's split line runs down the picture only: not through the bar nor the label.
    auto* canvas = dynamic_cast<QXPreviewViewController*>(mainviewtest::mainViewOf(document)->previewHandler());
    ASSERT_NE(canvas, nullptr);
    QXSCompareViewController* compare = canvas->compareViewController();
    QWidget* line = compare->splitLineView();
    ASSERT_TRUE(line->isVisible());
    const QRect lineInWindow(line->mapTo(window, QPoint(0, 0)), line->size());
    // The picture's frame is fractional, so the checks below round its top down and its bottom up,
    // allowing the line the partly covered pixel rows.
    const QRectF picture = compare->mainViewContentFrame().translated(compare->mapTo(window, QPoint(0, 0)));
    EXPECT_GE(lineInWindow.top(), bar->mapTo(window, QPoint(0, bar->height())).y());
    EXPECT_GE(lineInWindow.top(), int(std::floor(picture.top())));
    EXPECT_LE(lineInWindow.bottom(), int(std::ceil(picture.bottom())));
    const QImage shot = window->grab().toImage();
    const int x = lineInWindow.center().x();
    const auto orange = [&](int y) {
        // The grab can have more pixels than the window has points, so positions are scaled: x 640
        // in a window 1280 wide is column 1280 of a 2560 pixel grab. A pixel counts as orange when
        // red exceeds blue by more than 24.
        const QColor c = shot.pixelColor(x * shot.width() / window->width(), y * shot.height() / window->height());
        return c.red() - c.blue() > 24;
    };
    const QRect label(zoomLabel->mapTo(window, QPoint(0, 0)), zoomLabel->size());
    const auto orangeRows = [&](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y)
            rows += orange(y) ? 1 : 0;
        return rows;
    };
    EXPECT_EQ(orangeRows(bar->mapTo(window, QPoint(0, 0)).y(), bar->mapTo(window, QPoint(0, bar->height())).y()), 0)
        << "the line shows in the bar";
    ASSERT_TRUE(zoomLabel->isVisible());
    // Without this the next check would prove nothing, since a label beside the line has no orange
    // in it anyway.
    ASSERT_TRUE(label.left() <= x && x <= label.right()) << "the label is centred over the line";
    // Two rows are left out at each edge of the label: at a height of 20, rows 2 to 17 are looked
    // at.
    EXPECT_EQ(orangeRows(label.top() + 2, label.bottom() - 1), 0) << "the line shows through the zoom label";

    bar->btnStrengthPressed();
    testsupport::spinEventLoop(300);
    ASSERT_TRUE(bar->strengthMenu().isShown());
    ASSERT_TRUE(bar->strengthMenu().contentController());
    EXPECT_TRUE(bar->strengthMenu().contentController()->window()->grab().save(
        mainviewtest::screenshotPath(QStringLiteral("tools-denoise-strength-menu.png"))));
    bar->strengthMenu().close();
    testsupport::spinEventLoop(100);
    EXPECT_FALSE(bar->btnStrenthPresets()->pushed()) << "closing the menu lets the button go";
}
