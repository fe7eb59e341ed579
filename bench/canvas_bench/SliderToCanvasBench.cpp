// UI/SliderToCanvas: one parameter of the standard stack changed as its slider changes it (the
// continuous form, which posts the state change at once), on a 6000 × 4000 JPEG whose fitted
// preview is 1700 px long, through the real document, processor and canvas controller:
//   .../0  to the low-resolution pass painted on the canvas (what a drag shows)
//   .../1  from the delayed full-quality pass starting to its picture painted
// UI/PipetLens: one pipette lens request (5 × 5 sample, rendered with its margin on the lens copy)
// at a new point of the same canvas, to the lens image answered.
// UI/HistogramRecompute: the histogram panel given the document's processed thumbnail, to the
// new picture installed (280 × 94 points at the view's scale).
#include "Classes/Canvas/Histogram/QXHistogramView.h"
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
#include "QXCore/ImageProcessing/QXIPImage.h"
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

void BM_PipetLens(benchmark::State& state)
{
    SliderCanvas& c = canvas();
    c.window->activateWindow();
    if (!SliderCanvas::waitFor([&] { return QApplication::activeWindow() == c.window.get(); }, 5000)) {
        state.SkipWithError("the canvas window is not active");
        return;
    }
    QXImageView* view = c.controller->imageView();
    const QRectF visible = view->frameForImageVisiblePart();
    static int step = 0;
    for (auto _ : state) {
        // A point not asked before: no cached region answers.
        ++step;
        const QPointF inView(visible.left() + visible.width() * (0.2 + 0.6 * ((step * 37) % 101) / 100.0),
                             visible.top() + visible.height() * (0.2 + 0.6 * ((step * 53) % 97) / 96.0));
        const QPointF screen = view->viewport()->mapToGlobal(view->widgetPointFromView(inView));
        bool answered = false;
        QElapsedTimer timer;
        timer.start();
        c.controller->getLensImageForPoint(screen, { 5, 5 }, [&](const QImage& image, const QColor&) {
            answered = !image.isNull();
        });
        if (!SliderCanvas::waitFor([&] { return answered; }, 5000)) {
            state.SkipWithError("no lens image");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

void BM_HistogramRecompute(benchmark::State& state)
{
    SliderCanvas& c = canvas();
    const auto thumbnail = std::dynamic_pointer_cast<QXIPImage>(c.document->processedThumbnail());
    if (!thumbnail || thumbnail->image().isNull()) {
        state.SkipWithError("no processed thumbnail");
        return;
    }
    QXHistogramView view;
    view.resize(280, 94);
    view.show();
    for (auto _ : state) {
        // A new image object each time, as every render hands the document a new thumbnail.
        const auto image = std::make_shared<QXIPImage>(thumbnail->image());
        const qint64 before = view.histogramImage().cacheKey();
        QElapsedTimer timer;
        timer.start();
        view.setImage(image);
        if (!SliderCanvas::waitFor([&] { return view.histogramImage().cacheKey() != before; }, 5000)) {
            state.SkipWithError("no histogram picture");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["thumbnail_px"] = double(thumbnail->imageWidth() * thumbnail->imageHeight());
}

} // namespace

BENCHMARK(BM_PipetLens)->Name("UI/PipetLens")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HistogramRecompute)->Name("UI/HistogramRecompute")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SliderToCanvas)->Name("UI/SliderToCanvas")->ArgName("full")->Arg(0)->Arg(1)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
