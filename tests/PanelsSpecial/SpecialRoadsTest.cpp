/*
 * Follows two effect panels from user input to rendered pixels and back through undo. The curve
 * test drags a point with synthetic mouse events, while the pipette test writes the picked colour
 * and position straight into the pipette settings. Both compare previews taken before the edit,
 * after it and after undoing, and let the processor settle before reading the later ones. The
 * pipette test also needs a QXDocument, because the mode and the pipette settings belong to its
 * app state.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Special/Curves/QXCurveEffectViewController.h"
#include "Classes/Panels/Special/Curves/QXCurveView.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/QXCoreInjectorService.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {
// Averages HSL lightness, from 0 to 1, over all pixels. An image without pixels would give 0 / 0,
// which is NaN, so the first preview is asserted to be non-null before it gets here.
double meanLightness(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).lightnessF();
    return sum / (image.width() * image.height());
}

// Delivers a left-button mouse event at a point given y-up. Qt counts y downwards, so in a widget
// 100 high a point at y 30 is sent as 70.
void send(QWidget* widget, QEvent::Type type, QPointF yUp)
{
    const QPointF at(yUp.x(), widget->height() - yUp.y());
    // Qt reports the buttons held after the event, so a release must no longer include the left
    // one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// An even grey with a warm cast: red over blue.
std::shared_ptr<QXIPImageLayer> warmGreyLayer()
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 64, 48 });
    data->fill(ravx::PixelRGB<float> { 0.40f, 0.35f, 0.30f });
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data)));
}
} // namespace

// Curves: the middle of the RGB curve dragged up brightens the picture; undo restores it.
TEST(SpecialRoadsTest, RaisingTheRGBCurveBrightensThePictureAndUndoRestoresIt)
{
    TestDocument doc;
    const auto before = doc.preview();
    ASSERT_FALSE(before.isNull());
    const auto filter = doc.addFilter(QStringLiteral("CurveAdjustmentLayer"));
    const auto binding = bindEffect(doc, filter, effectOf(filter, QStringLiteral("RAVXCurveEffect")));
    QXCurveEffectViewController panel;
    panel.setViewModel(binding.viewModel);
    panel.show();
    QXCurveView* view = panel.curveView();
    // Turns curve coordinates from 0 to 1 into view points, still y-up; send() does the flip.
    const auto at = [](double x, double y) { return QXCurveView::convertRelativePoint({ x, y }, QXCurveView::curveBounds()); };
    send(view, QEvent::MouseButtonPress, at(0.5, 0.5));
    send(view, QEvent::MouseMove, at(0.5, 0.6));
    send(view, QEvent::MouseMove, at(0.5, 0.72));
    send(view, QEvent::MouseButtonRelease, at(0.5, 0.72));
    doc.settle();
    const auto brighter = doc.preview();
    EXPECT_GT(meanLightness(brighter), meanLightness(before) + 0.03);

    // The drag may have left more than one undo step, so steps are undone until the curve
    // parameter holds no data. Checking canUndo() first ends the loop if the history runs out.
    while (doc.history->canUndo() && filter->effects().first()->parameters().first()->optionalData())
        doc.history->undo();
    doc.settle();
    EXPECT_NEAR(meanLightness(doc.preview()), meanLightness(before), 0.005);
}

// White balance: the pipette on a grey patch with a warm cast neutralises it; undo brings it back.
TEST(SpecialRoadsTest, ThePipetteOnAGreyPatchRemovesTheCastAndUndoRestoresIt)
{
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    qxcommands::registerCommandClasses();
    TestDocument fixture(warmGreyLayer());
    const auto document = QXDocument::create();
    // Sharing the fixture's history and processor lets a pick made through the document be undone
    // with fixture.history and seen in fixture.preview().
    document->setHistoryManager(fixture.history);
    document->setImageProcessor(fixture.processor);
    // Starts in mode 2, the mode expected again once the pick is done.
    document->appState()->transitStartWithRelease(2);
    const auto cast = [](const QImage& image) {
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return c.redF() - c.blueF();
    };
    const QImage before = fixture.preview();
    ASSERT_GT(cast(before), 0.1);

    const auto filter = fixture.addFilter(QStringLiteral("WhiteBalanceAdjustmentLayer"));
    auto binding = bindEffect(fixture, filter, effectOf(filter, QStringLiteral("RAVXWhiteBalanceEffect")));
    // Replaces the main model with the document, so that the panel's button changes the mode of
    // the app state watched below.
    binding.viewModel->setMainModel(document.get());
    QXColorTemperatureEffectViewController panel;
    panel.setViewModel(binding.viewModel);
    panel.loadViewIfNeeded();
    panel.operationButton()->click();
    ASSERT_EQ(document->appState()->currentMode(), 1006u);
    const auto settings = document->appState()->pipetSettings();
    // What the canvas does: the colour under the magnifier, then the click.
    settings->setHotSpotColor(before.pixelColor(before.width() / 2, before.height() / 2));
    // The centre of the 64 by 48 layer, matching the pixel the colour was taken from.
    settings->setHotSpot(QPointF(32, 24));
    fixture.settle();
    EXPECT_EQ(document->appState()->currentMode(), 2u);
    const QImage after = fixture.preview();
    // The absolute value matters: an overcorrection towards blue makes the difference negative,
    // which would otherwise pass however strong it was.
    EXPECT_LT(std::abs(cast(after)), 0.04) << "the cast is gone";

    fixture.history->undo();
    fixture.history->undo();
    fixture.settle();
    EXPECT_NEAR(cast(fixture.preview()), cast(before), 0.01);
    document->close();
}
