// The mask tools as a user reaches them in the main window: a layer row's brush button opens the
// mask tool menu, the chosen mode's bar and the canvas's control or brush edit the layer's mask,
// Esc applies, undo takes it back; what the canvas shows is read from its pixels.
#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/QXLayersListHeaderController.h"
#include "Classes/Layers/Row/QXLayerImageButton.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Classes/Masks/Brush/QXDrawingModeController.h"
#include "Classes/Masks/Gradient/QXGradientControlView.h"
#include "Classes/Masks/Gradient/QXGradientModeController.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Masks/Gradient/QXRadialGradientModeController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace mainviewtest;

namespace {

// Rows of the mask tool menu, top to bottom.
enum MenuRow { BrushRow = 0, RadialRow = 1, GradientRow = 2 };

class MaskRoadTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        document = openImage(480, 320);
        ASSERT_TRUE(document);
        ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
        window = document->windowForSheet();
        window->resize(1400, 900);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        list = findWidget<QXLayerListViewController>(window);
        ASSERT_TRUE(list && list->header());
        processor = document->imageProcessor();

        // A new adjustment layer (Alt-click on the list's add button) that brightens, its edit
        // hidden everywhere by an empty mask until a mask tool shows it.
        auto* header = dynamic_cast<QXLayersListHeaderController*>(list->header());
        ASSERT_TRUE(header);
        const qsizetype count = processor->layers().size();
        QTest::mouseClick(header->addLayerButton(), Qt::LeftButton, Qt::AltModifier);
        settle();
        ASSERT_EQ(processor->layers().size(), count + 1);
        layer = processor->layers().last();
        layer->createMask();
        const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
            QStringLiteral("LightAdjustmentLayer"), layer);
        ASSERT_TRUE(light);
        layer->addLayer(light);
        // Set after the mask, so the canvas's refresh of the change shows the layer masked.
        for (const auto& effect : light->effects())
            if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
                effect->parameters().first()->setValue(1.0);
        settle();
    }

    void settle(int ms = 900)
    {
        testsupport::waitUntil([&] { return !document->historyManager()->disableHistoryRegistration(); });
        testsupport::spinEventLoop(ms);
        testsupport::waitUntil([&] { return !processor->isProcessing(); }, 10000);
        testsupport::spinEventLoop(200);
    }

    QXPreviewViewController* canvas() const { return findWidget<QXPreviewViewController>(window); }
    QWidget* viewport() const { return canvas()->imageView()->viewport(); }
    QImage canvasPixels()
    {
        settle();
        return viewport()->grab().toImage();
    }
    // `point` of `widget` in the canvas's pixels.
    QPoint onCanvas(QWidget* widget, QPoint point) const { return viewport()->mapFromGlobal(widget->mapToGlobal(point)); }

    // The layer row's brush button, then a row of the menu it shows, clicked as a user would.
    void chooseFromRowMenu(MenuRow row)
    {
        QXLayerViewController* layerRow = list->rowForLayer(layer);
        ASSERT_TRUE(layerRow);
        ASSERT_TRUE(layerRow->brushButton()->isVisible()) << "the row of a layer that takes a mask";
        QTest::mouseClick(layerRow->brushButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([] { return QXSuperPopoverController::currentPopover() != nullptr; }));
        QWidget* content = QXSuperPopoverController::currentPopover()->contentViewController();
        auto* menu = dynamic_cast<QXSuperMenuView*>(content);
        if (!menu)
            menu = findWidget<QXSuperMenuView>(content);
        ASSERT_TRUE(menu);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(row).center().toPoint());
        settle();
    }

    void pressEscape()
    {
        QTest::keyClick(viewport(), Qt::Key_Escape);
        settle();
    }

    QString lastStepName() const
    {
        const auto history = document->historyManager();
        return history->actionNameOfLevel(history->currentLevelOfHistory()).value_or(QString());
    }

    std::shared_ptr<QXDocument> document;
    QWidget* window = nullptr;
    QXLayerListViewController* list = nullptr;
    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXIPLayer> layer;
};

// The largest channel difference at `at`.
int difference(const QImage& a, const QImage& b, QPoint at)
{
    const QRgb p = a.pixel(at), q = b.pixel(at);
    return std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
}

// Moves with the left button held, the event loop turning between steps.
void moveHeld(QWidget* view, QPoint from, QPoint to, int steps = 8)
{
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = QPointF(from) + QPointF(to - from) * (double(i) / steps);
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        testsupport::spinEventLoop(20);
    }
}

void drag(QWidget* view, QPoint from, QPoint to, int steps = 8)
{
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    moveHeld(view, from, to, steps);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

} // namespace

TEST_F(MaskRoadTest, RadialMaskFromTheLayerRowInvertsAppliesAsOneStepAndUndoes)
{
    chooseFromRowMenu(RadialRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeRadial);
    EXPECT_EQ(processor->editedLayer(), layer);
    auto* control = findWidget<QXRadialGradientControlView>(window);
    ASSERT_TRUE(control) << "the canvas hosts the radial control";
    EXPECT_TRUE(control->waitForBeginning());
    auto* bar = findWidget<QXRadialGradientModeController>(window);
    ASSERT_TRUE(bar) << "the mode's bar";
    const QImage before = canvasPixels();

    // A circle drawn out from the middle of the picture: the canvas shows it while it is drawn.
    const QPoint centre = control->rect().center();
    QTest::mousePress(control, Qt::LeftButton, {}, centre);
    moveHeld(control, centre, centre + QPoint(60, 0));
    EXPECT_GT(difference(before, canvasPixels(), onCanvas(control, centre)), 20) << "the circle shows while it is drawn";
    QTest::mouseRelease(control, Qt::LeftButton, {}, centre + QPoint(60, 0));
    settle();
    EXPECT_FALSE(control->waitForBeginning());
    window->grab().save(screenshotPath(QStringLiteral("masks-road-radial.png")));

    // Invert turns the control over; a second Invert turns it back.
    QTest::mouseClick(bar->invertButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(control->inverted());
    EXPECT_TRUE(bar->invertButton()->isEnabled());
    QTest::mouseClick(bar->invertButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(control->inverted());

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    pressEscape();
    EXPECT_TRUE(waitForMode(*document->appState(), QXModeHand));
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1) << "one step";
    EXPECT_EQ(lastStepName(), QStringLiteral("Radial Mask: Apply"));
    const QPoint inside = onCanvas(canvas(), canvas()->rect().center());
    const QPoint outside = inside + QPoint(380, 0);
    const QImage applied = canvasPixels();
    EXPECT_GT(difference(before, applied, inside), 20) << "the edit shows inside the ellipse";
    EXPECT_LE(difference(before, applied, outside), 3) << "and not outside it";
    window->grab().save(screenshotPath(QStringLiteral("masks-road-radial-applied.png")));

    history->undo();
    settle();
    EXPECT_LE(difference(before, canvasPixels(), inside), 3) << "undo takes the circle back";
}

// Gradient mode: Reset takes the drawing back and leaves a fresh control; leaving after it
// registers nothing; a new drawing applies as one step on Esc, and undoes.
TEST_F(MaskRoadTest, GradientMaskResetThenDrawnAndApplied)
{
    chooseFromRowMenu(GradientRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeGradient);
    EXPECT_EQ(processor->editedLayer(), layer);
    auto* bar = findWidget<QXGradientModeController>(window);
    ASSERT_TRUE(bar);
    auto* control = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->waitForBeginning());
    const QPoint centre = control->rect().center();
    drag(control, centre - QPoint(0, 30), centre + QPoint(0, 30));
    settle();
    EXPECT_FALSE(control->waitForBeginning());
    window->grab().save(screenshotPath(QStringLiteral("masks-road-gradient.png")));

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    settle();
    auto* fresh = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->waitForBeginning()) << "a fresh control waits for a drawing";
    pressEscape();
    EXPECT_TRUE(waitForMode(*document->appState(), QXModeHand));
    EXPECT_EQ(history->currentLevelOfHistory(), level) << "nothing drawn, nothing applied";

    chooseFromRowMenu(GradientRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeGradient);
    control = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(control);
    drag(control, centre - QPoint(0, 30), centre + QPoint(0, 30));
    settle();
    pressEscape();
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(lastStepName(), QStringLiteral("Gradient Mask: Apply"));
    history->undo();
    settle();
    EXPECT_EQ(history->currentLevelOfHistory(), level);
}

// Brush mode: a stroke on the canvas shows the edit along it; the bar's Reset takes the mask back
// to when painting began, as one step.
TEST_F(MaskRoadTest, BrushStrokeFromTheLayerRowAndTheBarsReset)
{
    chooseFromRowMenu(BrushRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeBrush);
    EXPECT_EQ(processor->editedLayer(), layer);
    auto* bar = findWidget<QXDrawingModeController>(window);
    ASSERT_TRUE(bar) << "the mode's bar";
    const QImage before = canvasPixels();
    QWidget* view = viewport();
    const QPoint middle = view->rect().center();
    drag(view, middle - QPoint(60, 0), middle + QPoint(60, 0));
    settle();
    const QImage painted = canvasPixels();
    EXPECT_GT(difference(before, painted, middle), 20) << "the stroke shows the edit";
    EXPECT_LE(difference(before, painted, middle + QPoint(0, 150)), 3) << "and only along it";
    window->grab().save(screenshotPath(QStringLiteral("masks-road-brush.png")));

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    settle();
    EXPECT_LE(difference(before, canvasPixels(), middle), 3) << "Reset brings back the mask of when painting began";
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_TRUE(lastStepName().endsWith(QStringLiteral(": Brush Reset"))) << lastStepName().toStdString();
}
