#include "tests/AppCanvas/PreviewTestSupport.h"
#include "tests/AppCanvas/ToolDoubles.h"

#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QPointer>

using namespace previewtest;

namespace {

constexpr double kPi = 3.141592653589793;

class ToolViewsTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        tooldoubles::registerToolDoubles();
        tooldoubles::reset();
        tooldoubles::configurators().finishTransformAtOnce = true;
    }
    void go(quint64 mode)
    {
        document->appState()->transitStartWithRelease(mode);
        for (int i = 0; i < 4 && document->appState()->currentMode() == QXModeTransit; ++i)
            step(1.1);
        ASSERT_EQ(document->appState()->currentMode(), mode);
    }
    tooldoubles::CloneView& cloneView() { return dynamic_cast<tooldoubles::CloneView&>(*controller->cloneAndStampView()); }
    // The last gradient entry the edited layer's mask logged.
    QVariantMap lastGradient(const QString& id)
    {
        QVariantMap found;
        for (const QVariant& entry : document->imageProcessor()->editedLayer()->mask()->historyBrushStack())
            if (entry.toMap().value(QXLayerMask::kIDKey) == id)
                found = entry.toMap();
        return found;
    }
};

} // namespace

// The transform view shows the layer's corners; dragging them sets the layer's transform and
// the option bar's size and angle (a view turned by π/2 shows 90°).
TEST_F(ToolViewsTest, TransformCornersDriveTheLayerAndTheSettings)
{
    openDocument();
    go(QXModeTransform);
    auto& view = dynamic_cast<tooldoubles::TransformView&>(*controller->transformView());
    EXPECT_EQ(view.pointColor, QColor(Qt::white));
    EXPECT_EQ(view.pointRadius, 6);
    ASSERT_EQ(view.corners.size(), 3);
    const QSizeF image = controller->transformImageSize();
    ASSERT_FALSE(image.isEmpty());

    // Move every corner by (10, 5) view points and report a drag.
    for (auto& corner : view.corners)
        corner += QPointF(10, 5);
    view.setAngle(kPi / 2);
    view.eventCallback(1, nullptr);
    const auto transform = controller->transformLayer()->affineTransform();
    ASSERT_TRUE(transform);
    const QList<QPointF> points = controller->newTransformPoints();
    EXPECT_NEAR(transform->map(QPointF(0, image.height())).x(), points[0].x(), 1e-6);
    EXPECT_NEAR(transform->map(QPointF(0, 0)).y(), points[1].y(), 1e-6);
    EXPECT_NEAR(transform->map(QPointF(image.width(), 0)).x(), points[2].x(), 1e-6);

    controller->updateTransformSettings();
    const auto& settings = document->appState()->transformSettings();
    EXPECT_DOUBLE_EQ(settings.angle(), 90);
    EXPECT_NEAR(settings.size().width(), std::hypot(points[2].x() - points[1].x(), points[2].y() - points[1].y()), 1e-3);

    // A smart magnify zooms instead of transforming.
    const auto before = controller->transformLayer()->affineTransform();
    for (auto& corner : view.corners)
        corner += QPointF(30, 0);
    view.eventCallback(QXTransformControlViewProtocol::kSmartMagnifyEventType, nullptr);
    EXPECT_EQ(controller->transformLayer()->affineTransform(), before);
}

// Clone and stamp: the processor's points reach the overlay; news from another processor is
// ignored; the apply adds the painted result directly above the active layer as one step, and
// the mode change waits for it.
TEST_F(ToolViewsTest, CloneApplyAddsTheResultAboveTheActiveLayerAsOneStep)
{
    openDocument();
    go(QXModeClone);
    const auto clone = controller->cloneAndStampProcessor();
    ASSERT_TRUE(clone) << "the configurator's processor is connected";
    EXPECT_TRUE(controller->beginDrawController()->isVisible());
    EXPECT_EQ(cloneView().mode(), 0u);

    cloneView().setBrushRadius(10);
    controller->viewChooseClonePoint(cloneView(), { 200, 150 });
    settle();
    EXPECT_EQ(cloneView().mode(), 1u);
    EXPECT_FALSE(controller->beginDrawController()->isVisible());
    controller->viewChooseStampPoint(cloneView(), { 260, 170 }, 1);
    controller->viewDrawToPoint(cloneView(), { 270, 170 }, 1);
    controller->viewEndDrawAtPoint(cloneView(), { 270, 170 });
    settle();
    EXPECT_EQ(cloneView().mode(), 2u);
    EXPECT_TRUE(clone->enoughChangesForApply());

    // A stamp-point report of another processor changes nothing.
    cloneView().setMode(1);
    QXNotificationCenter::defaultCenter().post(QXCloneAndStampProcessor::kQXCloneAndStampStampPointUpdated, this);
    EXPECT_EQ(cloneView().mode(), 1u);

    const auto processor = document->imageProcessor();
    const auto active = processor->activeIPLayer();
    const qsizetype activeIndex = processor->indexOfLayer(active);
    const qsizetype layers = processor->layers().size();
    const auto state = document->appState();
    // The clone panel: holds the change check, asks for the apply, gives its own hold back.
    QXNotificationObserver panel(QXAppStateService::kQXTransitChangeCheckNotification, state.get(), [&](const QXNotification&) {
        QXTransitHold hold(state, QStringLiteral("[test panel]:1"));
        QXNotificationCenter::defaultCenter().post(QXCloneAndStampSettings::QXCloneAndStampDidApply,
                                                   &state->cloneAndStampSettings());
    });
    state->transitStartWithRelease(QXModeHand);
    EXPECT_EQ(state->transitStep(), 1u) << "held in the change check while the layer is made";
    for (int i = 0; i < 4 && state->currentMode() == QXModeTransit; ++i)
        step(1.1);
    EXPECT_EQ(state->currentMode(), quint64(QXModeHand));
    ASSERT_EQ(processor->layers().size(), layers + 1);
    const auto added = processor->layers().at(activeIndex + 1);
    EXPECT_EQ(processor->activeIPLayer(), added);
    EXPECT_EQ(added->name(), QStringLiteral("Clone & Stamp"));
    EXPECT_EQ(document->historyManager()->undoActionName().value_or(QString()),
              QStringLiteral("Clone And Stamp: Apply"));
    EXPECT_FALSE(controller->cloneAndStampProcessor()) << "leaving the mode disconnects the processor";
}

// Without enough changes the apply adds nothing and the mode change goes on at once.
TEST_F(ToolViewsTest, CloneApplyWithoutChangesReleasesAtOnce)
{
    openDocument();
    go(QXModeClone);
    const auto state = document->appState();
    const qsizetype layers = document->imageProcessor()->layers().size();
    QXNotificationObserver panel(QXAppStateService::kQXTransitChangeCheckNotification, state.get(), [&](const QXNotification&) {
        QXTransitHold hold(state, QStringLiteral("[test panel]:1"));
        QXNotificationCenter::defaultCenter().post(QXCloneAndStampSettings::QXCloneAndStampDidApply,
                                                   &state->cloneAndStampSettings());
    });
    state->transitStartWithRelease(QXModeHand);
    EXPECT_GE(state->transitStep(), 2u);
    for (int i = 0; i < 4 && state->currentMode() == QXModeTransit; ++i)
        step(1.1);
    EXPECT_EQ(state->currentMode(), quint64(QXModeHand));
    EXPECT_EQ(document->imageProcessor()->layers().size(), layers);
}

// A new layer lies above the active layer, or above the top-level layer that holds a sublayer.
TEST_F(ToolViewsTest, InsertIndexClimbsFromASublayerToItsTopLevelLayer)
{
    openDocument();
    const auto processor = document->imageProcessor();
    const auto top = processor->activeIPLayer();
    const auto filter = lightFilter();
    const quint64 topIndex = quint64(processor->indexOfLayer(top));
    EXPECT_EQ(QXPreviewViewController::insertIndexAboveLayer(*processor, top), topIndex + 1);
    EXPECT_EQ(QXPreviewViewController::insertIndexAboveLayer(*processor, filter), topIndex + 1);
    EXPECT_EQ(QXPreviewViewController::insertIndexAboveLayer(*processor, nullptr), quint64(processor->layers().size()));
}


// The gradient and radial controls' reports reach the edited mask in the image's stored
// orientation; with a rotated crop the gradient's angle loses the rotation and the radial's
// gains it. Leaving for the pipette after drawing keeps the control, hidden.
TEST_F(ToolViewsTest, GradientAndRadialReportsReachTheMask)
{
    openDocument();
    document->imageProcessor()->setEditedLayer(lightFilter());
    go(QXModeGradient);
    auto* gradient = dynamic_cast<tooldoubles::GradientControl*>(controller->gradientControlView());
    ASSERT_TRUE(gradient);
    EXPECT_TRUE(gradient->waitForBeginning());
    EXPECT_DOUBLE_EQ(gradient->deltaAngle, kPi);
    EXPECT_TRUE(gradient->invertAngleTitle);
    EXPECT_TRUE(controller->beginDrawController()->isVisible());

    const auto mask = document->imageProcessor()->editedLayer()->mask();
    gradient->callback_(0, false, 0.3, 0.2, 0.4, 0.6);
    mask->applyGradient(); // what the mode's bar does when the mode is left
    settle();
    auto entry = lastGradient(QXLayerMask::kDrawGradientID);
    EXPECT_FALSE(gradient->waitForBeginning());
    EXPECT_FALSE(controller->beginDrawController()->isVisible());
    EXPECT_FLOAT_EQ(entry.value(QXLayerMask::kGradientRotationKey).toFloat(), 0.3f);
    EXPECT_FLOAT_EQ(entry.value(QXLayerMask::kGradientBlendKey).toFloat(), 0.2f);

    QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(document->imageProcessor()->canvasSize());
    crop.setRotation(0.1);
    controller->workingProcessor()->setCropDescription(crop);
    settle();
    gradient->callback_(0, false, 0.3, 0.2, 0.5, 0.5);
    mask->applyGradient();
    settle();
    entry = lastGradient(QXLayerMask::kDrawGradientID);
    EXPECT_NEAR(entry.value(QXLayerMask::kGradientRotationKey).toDouble(), 0.2, 1e-6);

    go(QXModePipette);
    ASSERT_EQ(controller->gradientControlView(), gradient) << "kept while the pipette is visited";
    EXPECT_FALSE(gradient->isVisible());
    go(QXModeHand);
    EXPECT_FALSE(controller->gradientControlView());

    document->imageProcessor()->setEditedLayer(lightFilter());
    go(QXModeRadial);
    auto* radial = dynamic_cast<tooldoubles::RadialControl*>(controller->radialControlView());
    ASSERT_TRUE(radial);
    radial->callback_(false, 0, false, 0.3, 0.1, 0.2, 1.0, 0.5, 0.5);
    document->imageProcessor()->editedLayer()->mask()->applyGradient();
    settle();
    entry = lastGradient(QXLayerMask::kDrawRadialGradientID);
    EXPECT_NEAR(entry.value(QXLayerMask::kGradientRotationKey).toDouble(), 0.4, 1e-6);
}

// While a gradient or radial control is dragged (low-resolution reports, no history step), the
// canvas shows each report's mask at once, before anything is applied.
TEST_F(ToolViewsTest, DraggedMaskControlsShowOnTheCanvasWhileDrawn)
{
    openDocument();
    const auto layer = lightFilter();
    layer->createMask(); // empty: the edit is hidden everywhere
    exposure()->parameters().first()->setValue(1.5); // after the mask, so the canvas shows it masked
    document->imageProcessor()->setEditedLayer(layer);
    step(0.3); // the full-quality pass
    QWidget* viewport = controller->imageView()->viewport();
    const auto centre = [&] { return qGreen(viewport->grab().toImage().pixel(viewport->rect().center())); };

    go(QXModeRadial);
    auto* radial = dynamic_cast<tooldoubles::RadialControl*>(controller->radialControlView());
    ASSERT_TRUE(radial);
    settle();
    const int hidden = centre();
    radial->callback_(false, 0, true, 0, 0.1, 0.2, 1.0, 0.5, 0.5);
    settle();
    const int drawn = centre();
    EXPECT_GT(drawn, hidden + 10) << "the radial mask shows while it is dragged";
    radial->callback_(true, 0, true, 0, 0.1, 0.2, 1.0, 0.5, 0.5);
    settle();
    EXPECT_LT(centre(), drawn - 10) << "and follows the drag: turned over, the centre is hidden again";
    radial->callback_(false, 0, true, 0, 0.1, 0.2, 1.0, 0.5, 0.5);
    settle();
    EXPECT_EQ(centre(), drawn);
    go(QXModeHand);

    // Right of the circle the radial left in the mask.
    const auto right = [&] {
        return qGreen(viewport->grab().toImage().pixel(int(viewport->width() * 0.85), viewport->height() / 2));
    };
    document->imageProcessor()->setEditedLayer(layer);
    go(QXModeGradient);
    auto* gradient = dynamic_cast<tooldoubles::GradientControl*>(controller->gradientControlView());
    ASSERT_TRUE(gradient);
    settle();
    const int before = right();
    // Turned a quarter, the band's lines stand upright and the edit is on its right.
    gradient->callback_(0, true, M_PI / 2, 0.1, 0.5, 0.5);
    settle();
    EXPECT_GT(right(), before + 10) << "the gradient shows while it is dragged";
    gradient->callback_(0, true, M_PI / 2, 0.1, 1.2, 0.5);
    settle();
    EXPECT_EQ(right(), before) << "and follows the drag";
}

// The radial bar's Invert turns the control over in mode 10 only; a mask bar's Reset (the clear
// notification) puts a fresh control, waiting for a new drawing, in mode 9 and mode 10.
TEST_F(ToolViewsTest, InvertAndClearReachTheMaskControls)
{
    openDocument();
    lightFilter()->createMask();
    document->imageProcessor()->setEditedLayer(lightFilter());
    const auto state = document->appState();
    auto& center = QXNotificationCenter::defaultCenter();
    const auto invert = [&] { center.post(QXAppStateService::kQXRadialGradientToolDidInvertNotification, state.get(), { { "Mode", 1 } }); };
    const auto clear = [&] { center.post(QXDocumentCommands::kQXRadialGradientMaskClearNotification, state.get()); };

    go(QXModeRadial);
    auto* radial = controller->radialControlView();
    ASSERT_TRUE(radial);
    invert();
    EXPECT_TRUE(radial->inverted());
    invert();
    EXPECT_FALSE(radial->inverted());
    center.post(QXAppStateService::kQXRadialGradientToolDidInvertNotification, nullptr); // another document's
    EXPECT_FALSE(radial->inverted());

    radial->setWaitForBeginning(false); // drawn
    controller->beginDrawController()->hide();
    const QPointer<QWidget> before = radial->view();
    clear();
    auto* fresh = dynamic_cast<tooldoubles::RadialControl*>(controller->radialControlView());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(before.isNull()) << "the drawn control is gone";
    EXPECT_TRUE(fresh->waitForBeginning());
    EXPECT_EQ(fresh->resets, 1);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_TRUE(controller->beginDrawController()->isVisible()) << "the hint asks for a new drawing";

    go(QXModeGradient);
    auto* gradient = dynamic_cast<tooldoubles::GradientControl*>(controller->gradientControlView());
    ASSERT_TRUE(gradient);
    invert();
    EXPECT_EQ(controller->gradientControlView(), gradient) << "Invert is the radial mode's";
    gradient->setWaitForBeginning(false);
    const QPointer<QWidget> drawnGradient = gradient->view();
    clear();
    auto* freshGradient = dynamic_cast<tooldoubles::GradientControl*>(controller->gradientControlView());
    ASSERT_TRUE(freshGradient);
    EXPECT_TRUE(drawnGradient.isNull());
    EXPECT_TRUE(freshGradient->waitForBeginning());

    go(QXModeHand);
    clear(); // no control to renew
    EXPECT_FALSE(controller->gradientControlView());
    EXPECT_FALSE(controller->radialControlView());
}

// An inverted mask turns the mode's control over to match it, without drawing it again: the
// gradient by π, the radial silently. The mask tool's add or subtract choice reaches the gradient
// control in mode 9 and draws a drawn gradient again.
TEST_F(ToolViewsTest, MaskInvertAndModeChoiceReachTheControls)
{
    openDocument();
    lightFilter()->createMask();
    document->imageProcessor()->setEditedLayer(lightFilter());
    const auto state = document->appState();
    auto& center = QXNotificationCenter::defaultCenter();
    const auto inverted = [&] { center.post(QXLayerMask::kQXLayerMaskDidInvert, lightFilter()->mask().get()); };
    const auto chooseMode = [&](int mode, const void* sender) {
        center.post(QXPreviewViewController::kQXMaskChangeModeNotification, sender, { { QStringLiteral("Mode"), mode } });
    };

    go(QXModeRadial);
    auto* radial = dynamic_cast<tooldoubles::RadialControl*>(controller->radialControlView());
    ASSERT_TRUE(radial);
    inverted();
    EXPECT_TRUE(radial->inverted());
    EXPECT_TRUE(radial->lastSilent) << "the mask is inverted already";
    inverted();
    EXPECT_FALSE(radial->inverted());
    chooseMode(1, state.get());
    go(QXModeHand);

    document->imageProcessor()->setEditedLayer(lightFilter());
    go(QXModeGradient);
    auto* gradient = dynamic_cast<tooldoubles::GradientControl*>(controller->gradientControlView());
    ASSERT_TRUE(gradient);
    inverted();
    EXPECT_EQ(gradient->inverts, 1);
    chooseMode(1, state.get());
    EXPECT_TRUE(gradient->gradientMode);
    EXPECT_EQ(gradient->callbacksSent, 0) << "nothing drawn yet: the hint still shows";
    controller->beginDrawController()->hide(); // drawn
    chooseMode(0, state.get());
    EXPECT_FALSE(gradient->gradientMode);
    EXPECT_EQ(gradient->callbacksSent, 1);
    chooseMode(1, nullptr); // another document's
    EXPECT_FALSE(gradient->gradientMode);

    go(QXModeHand);
    inverted(); // no control to turn
}

// screenshots/tool-mode-*.png: the canvas as the clone and gradient modes open (the hint over
// the picture, the tools' own overlays laid where the canvas puts them).
TEST_F(ToolViewsTest, Screenshots)
{
    QXApplicationAppearance::apply();
    openDocument(900, 600);
    window->resize(900, 640);
    settle();
    go(QXModeClone);
    clock.advance(0.2);
    settle();
    EXPECT_TRUE(window->grab().save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("tool-mode-clone.png"))));
    go(QXModeHand);
    lightFilter()->createMask();
    document->imageProcessor()->setEditedLayer(lightFilter());
    go(QXModeGradient);
    clock.advance(0.2);
    settle();
    EXPECT_TRUE(window->grab().save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("tool-mode-gradient.png"))));
}
