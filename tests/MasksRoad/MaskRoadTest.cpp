#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Classes/Masks/Brush/QXDrawingModeController.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Masks/Gradient/QXRadialGradientModeController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QTest>

using namespace mainviewtest;

namespace {

class MaskRoadTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        document = openImage(480, 320);
        ASSERT_TRUE(document);
        window = document->windowForSheet();
        window->resize(1400, 900);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        processor = document->imageProcessor();
        layer = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
        ASSERT_TRUE(layer);
        // An edit the mask can show: a brighter exposure on the layer, hidden by an empty mask.
        const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
            QStringLiteral("LightAdjustmentLayer"), layer);
        layer->addLayer(filter);
        const auto exposure = filter->effects().first()->parameters().first();
        exposure->setValue(exposure->maxValue());
        layer->createMaskAndFillWith(0, true);
        settle();
    }

    void settle(int ms = 900) { testsupport::spinEventLoop(ms); }

    QImage canvasPixels()
    {
        settle();
        auto* preview = window->findChild<QXPreviewViewController*>();
        return preview ? preview->imageView()->grab().toImage() : QImage();
    }

    QXLayerViewController* rowOf(const std::shared_ptr<QXIPLayer>& target)
    {
        auto* list = window->findChild<QXLayerListViewController*>();
        return list ? list->rowForLayer(target) : nullptr;
    }

    // The row's mask tool menu, chosen as a user would after the brush button opened it.
    void chooseFromRowMenu(const QString& title)
    {
        QXLayerViewController* row = rowOf(layer);
        ASSERT_NE(row, nullptr);
        const auto menu = row->brushToolsPopover();
        menu->validateItems();
        for (const auto& item : menu->items())
            if (item->title() == title) {
                menu->performItem(*item);
                settle();
                return;
            }
        FAIL() << "no item " << title.toStdString();
    }

    static int difference(const QImage& a, const QImage& b, QPoint at)
    {
        const QRgb p = a.pixel(at), q = b.pixel(at);
        return std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
    }

    void pressEscape()
    {
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
    }

    std::shared_ptr<QXDocument> document;
    QWidget* window = nullptr;
    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXIPLayer> layer;
};

void drag(QWidget* view, QPoint from, QPoint to, int steps = 8)
{
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = QPointF(from) + QPointF(to - from) * (double(i) / steps);
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

} // namespace

TEST_F(MaskRoadTest, RadialMaskFromTheLayerRowAppliesAsOneStepAndUndoes)
{
    const QImage before = canvasPixels();
    ASSERT_FALSE(before.isNull());
    chooseFromRowMenu(QStringLiteral("Radial Mask"));
    EXPECT_EQ(document->appState()->currentMode(), 10u);
    EXPECT_EQ(processor->editedLayer(), layer);
    auto* control = window->findChild<QXRadialGradientControlView*>();
    ASSERT_NE(control, nullptr) << "the canvas hosts the radial control";
    EXPECT_TRUE(control->waitForBeginning());
    EXPECT_NE(window->findChild<QXRadialGradientModeController*>(), nullptr) << "the mode's bar";

    // A circle drawn from the control's centre: 40 points inner, 80 outer.
    const QPoint centre = control->rect().center();
    control->updateStateForWidgetPoint(centre);
    drag(control, centre, centre + QPoint(40, 0));
    const QImage drawn = canvasPixels();
    const QPoint inCanvas = window->findChild<QXPreviewViewController*>()->imageView()->mapFrom(control, centre);
    EXPECT_GT(difference(before, drawn, inCanvas), 20) << "the edit shows inside the ellipse";
    EXPECT_LE(difference(before, drawn, inCanvas + QPoint(150, 0)), 2) << "and nowhere outside it";
    EXPECT_LE(difference(before, drawn, QPoint(4, 4)), 2);
    drawn.save(screenshotPath(QStringLiteral("masks-road-radial.png")));

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    pressEscape();
    EXPECT_NE(document->appState()->currentMode(), 10u);
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(history->actionNameOfLevel(history->currentLevelOfHistory()).value_or(QString()), QStringLiteral("Radial Mask: Apply"));
    EXPECT_GT(difference(before, canvasPixels(), inCanvas), 20) << "applied, still shown";

    history->undo();
    EXPECT_LE(difference(before, canvasPixels(), inCanvas), 2) << "undo restores the pixels";
}

TEST_F(MaskRoadTest, BrushStrokeFromTheLayerRowAndTheBarsReset)
{
    const QImage before = canvasPixels();
    chooseFromRowMenu(QStringLiteral("Brush"));
    EXPECT_EQ(document->appState()->currentMode(), 1u);
    auto* bar = window->findChild<QXDrawingModeController*>();
    ASSERT_NE(bar, nullptr) << "the mode's bar";
    auto* preview = window->findChild<QXPreviewViewController*>();
    QWidget* canvas = preview->imageView()->viewport();
    const QPoint middle = canvas->rect().center();
    drag(canvas, middle - QPoint(60, 0), middle + QPoint(60, 0));
    const QImage painted = canvasPixels();
    const QPoint inImage = preview->imageView()->mapFrom(canvas, middle);
    EXPECT_GT(difference(before, painted, inImage), 20) << "the stroke shows the edit";
    EXPECT_LE(difference(before, painted, QPoint(4, 4)), 2);

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    EXPECT_LE(difference(before, canvasPixels(), inImage), 2) << "Reset brings back the mask of when painting began";
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_TRUE(history->actionNameOfLevel(history->currentLevelOfHistory()).value_or(QString()).endsWith(QStringLiteral(": Brush Reset")));
}
