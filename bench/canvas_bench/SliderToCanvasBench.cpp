// UI/SliderToCanvas: one parameter of the standard stack changed as its slider changes it (the
// continuous form, which posts the state change at once), on a 6000 × 4000 JPEG whose fitted
// preview is 1700 px long, through the real document, processor and canvas controller:
//   .../0  to the low-resolution pass painted on the canvas (what a drag shows)
//   .../1  from the delayed full-quality pass starting to its picture painted
#include "Classes/Canvas/Preview/QXCanvasRegistration.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/Periphery/QXDocumentPeripheryRegistration.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/QXCoreInjectorService.h"
#include "tests/AppCanvas/PreviewManualClock.h"

#include "BenchInputs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

struct SliderCanvas {
    QTemporaryDir container;
    previewtest::ManualClock clock;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXPreviewProtocol> preview;
    QXPreviewViewController* controller = nullptr;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<QXIPParameter> parameter;
    bool shown = false;

    static bool waitFor(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer guard;
        guard.start();
        while (!done() && guard.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return done();
    }

    SliderCanvas()
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxfile::setContainerDirectory(container.path());
        QXIPEffectsProvider::sharedEffectsProvider();
        qxcommands::registerCommandClasses();
        qxdocumentperiphery::registerPeripheryClasses();
        qxcanvas::registerCanvasClasses(QXInjectorService::shared());
        document = QXDocument::create<QXZevDocument>();
        window = std::make_unique<QWidget>();
        window->resize(1780, 1213);
        preview = QXInjectorService::shared().makeInstanceByProtocol<QXPreviewProtocol>(document);
        controller = dynamic_cast<QXPreviewViewController*>(preview.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
        window->show();
        document->setURL(QUrl::fromLocalFile(QString::fromStdString(bench::in24Jpeg())));
        document->addWindowController(window.get());
        waitFor([&] { return document->documentLoaded(); }, 120000);
        // The document places its window by the stored frame: size it for a 1700-px preview again.
        window->resize(1780, 1213);
        controller->imageView()->fitToScreenAnimated(false);
        // The load's own refreshes and backgrounds on the real clock, then time by hand.
        QElapsedTimer quiet;
        quiet.start();
        waitFor([&] { return quiet.elapsed() > 3000; }, 4000);
        QXPreviewClock::setShared(&clock);
        const auto top = document->imageProcessor()->activeIPLayer();
        std::shared_ptr<QXIPLayer> light;
        for (const auto& layer : top->layers())
            if (layer->identifier() == QStringLiteral("LightAdjustmentLayer"))
                light = layer;
        if (!light) {
            light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), top);
            top->addLayer(light);
        }
        for (const auto& effect : light->effects())
            if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
                parameter = effect->parameters().first();
        controller->previewShown = [this](bool) { shown = true; };
    }

    // Waits for a preview and the frame that paints it.
    bool shownAndPainted()
    {
        if (!waitFor([&] { return shown; }, 5000))
            return false;
        const quint64 painted = controller->imageView()->paintedFrameCount();
        return waitFor([&] { return controller->imageView()->paintedFrameCount() != painted; }, 2000);
    }
};

SliderCanvas& canvas()
{
    static SliderCanvas instance;
    return instance;
}

void BM_SliderToCanvas(benchmark::State& state)
{
    SliderCanvas& c = canvas();
    const bool full = state.range(0) == 1;
    // A value never used before each time: no cached answer stands in for the render.
    static int step = 0;
    for (auto _ : state) {
        const double value = 0.1 + 0.001 * ++step;
        c.shown = false;
        QElapsedTimer timer;
        timer.start();
        c.parameter->setContinuousChangedValue(value);
        if (!c.shownAndPainted()) {
            state.SkipWithError("no low-resolution picture");
            break;
        }
        const double lowRes = timer.nsecsElapsed() / 1e9;
        c.shown = false;
        timer.restart();
        c.clock.runNow(c.controller, QStringLiteral("updatePreview"));
        if (!c.shownAndPainted()) {
            state.SkipWithError("no full-quality picture");
            break;
        }
        state.SetIterationTime(full ? timer.nsecsElapsed() / 1e9 : lowRes);
    }
}

} // namespace

BENCHMARK(BM_SliderToCanvas)->Name("UI/SliderToCanvas")->ArgName("full")->Arg(0)->Arg(1)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
