// The filter modes as a user waits for them, through the real window on the offscreen platform,
// over a 24 MP JPEG with the standard stack's light filter (previews at 1700 px long side):
//   UI/SunDrag      one drag step of the sun-rays marker, from the mouse event to the canvas
//                   having painted the new rays
//   UI/PipetteLens  one pointer move in the pipette mode, from the event to the lens window
//                   standing at the new place with its new picture
#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Classes/Tools/SunRays/QXSunLightRaysControlView.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "BenchInputs.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

template <class Done> bool waitFor(Done done, int timeoutMs = 60000)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The 24 MP JPEG in the real window, the light filter and one filter of `identifier` on it.
struct Opened {
    QXZevDocumentController controller;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXIPLayer> filter;
    QXPreviewViewController* canvas = nullptr;

    bool open(const QString& identifier)
    {
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
        controller.setPluginMode(false);
        controller.setQuitApplication([] { });
        controller.openUntitledDocumentAndDisplay(true, nullptr);
        spin(100);
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(QString::fromStdString(bench::in24Jpeg())), true, {});
        if (!waitFor([&] {
                document = std::dynamic_pointer_cast<QXDocument>(controller.currentMainModel());
                return document && document->documentLoaded() && document->appState()->currentMode() == QXModeHand;
            }))
            return false;
        const auto top = document->imageProcessor()->activeIPLayer();
        const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
        top->addLayer(provider->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), top));
        filter = provider->makeAdjustmentLayer(identifier, top);
        top->addLayer(filter);
        auto* view = dynamic_cast<QXMainViewController*>(document->mainViewController());
        canvas = view ? dynamic_cast<QXPreviewViewController*>(view->previewHandler()) : nullptr;
        spin(1500);
        return canvas != nullptr;
    }
    std::shared_ptr<QXIPEffect> effect(const QString& identifier) const
    {
        for (const auto& candidate : filter->effects())
            if (candidate->identifier() == identifier)
                return candidate;
        return nullptr;
    }
    template <class Settings> bool enter(quint64 mode, const std::shared_ptr<QXIPEffect>& effect)
    {
        auto settings = std::make_shared<Settings>();
        settings->setEffect(effect);
        settings->setLayer(filter);
        document->appState()->setCurrentModeFilterSettings(settings);
        document->appState()->transitStartWithRelease(mode);
        const bool entered = waitFor([&] { return document->appState()->currentMode() == mode; });
        spin(800);
        return entered;
    }
    ~Opened()
    {
        if (document) {
            document->appState()->transitStartWithRelease(QXModeHand);
            waitFor([&] { return document->appState()->currentMode() == QXModeHand; }, 15000);
        }
        for (const auto& open : std::vector(controller.documents()))
            open->close();
        spin(200);
    }
};

void send(QWidget* widget, QEvent::Type type, const QPointF& yUp, Qt::MouseButtons held)
{
    const QPointF at(yUp.x(), widget->height() - yUp.y());
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void BM_SunDrag(benchmark::State& state)
{
    Opened opened;
    if (!opened.open(QStringLiteral("SunLightRaysAdjustmentLayer"))) {
        state.SkipWithError("the image did not open");
        return;
    }
    const auto effect = opened.effect(QStringLiteral("RAVXSunLightRaysEffect"));
    effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(80);
    if (!opened.enter<QXSunLightRaysSettings>(QXModeSunLightRays, effect)) {
        state.SkipWithError("sun rays did not open");
        return;
    }
    QXSunLightRaysControlView* sun = nullptr;
    for (QWidget* child : opened.canvas->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<QXSunLightRaysControlView*>(child))
            sun = found;
    if (!sun) {
        state.SkipWithError("no sun marker");
        return;
    }
    const QPointF start = sun->originFromRelativeOrigin();
    send(sun, QEvent::MouseMove, start, Qt::NoButton);
    send(sun, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const double offset = double((step++ % 40) - 20) * 2;
        const quint64 frames = opened.canvas->imageView()->paintedFrameCount();
        QElapsedTimer timer;
        timer.start();
        send(sun, QEvent::MouseMove, start + QPointF(offset, offset / 2), Qt::LeftButton);
        const bool painted = waitFor([&] { return opened.canvas->imageView()->paintedFrameCount() > frames; }, 2000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError("the canvas did not repaint");
            break;
        }
    }
    send(sun, QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_SunDrag)->Name("UI/SunDrag")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

void BM_PipetteLens(benchmark::State& state)
{
    Opened opened;
    if (!opened.open(QStringLiteral("WhiteBalanceAdjustmentLayer"))) {
        state.SkipWithError("the image did not open");
        return;
    }
    QWidget* window = opened.canvas->window();
    window->activateWindow();
    QTest::qWaitForWindowActive(window);
    if (!opened.enter<QXPipetSettings>(QXModePipette, opened.effect(QStringLiteral("RAVXWhiteBalanceEffect")))) {
        state.SkipWithError("the pipette did not open");
        return;
    }
    QXImageView* view = opened.canvas->imageView();
    const QRectF shown = view->frameForImageVisiblePart();
    const QPointF middle = view->widgetPointFromView(shown.center());
    const auto lens = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("QXPipetLensWindow"))
                return top;
        return static_cast<QWidget*>(nullptr);
    };
    int step = 0;
    for (auto _ : state) {
        const QPointF widget = middle + QPointF(double((step++ % 20) * 3), 0);
        const QPoint global = view->viewport()->mapToGlobal(widget.toPoint());
        QElapsedTimer timer;
        timer.start();
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, widget, QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        const bool moved = waitFor([&] {
            QWidget* shownLens = lens();
            return shownLens && shownLens->isVisible() && shownLens->geometry().left() == global.x() + 5;
        }, 2000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!moved) {
            state.SkipWithError("the lens did not follow");
            break;
        }
    }
}
BENCHMARK(BM_PipetteLens)->Name("UI/PipetteLens")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

} // namespace
