// View/SliderToCanvas: one parameter of the standard stack changed as its slider changes it (a
// continuous change, whose state change is posted at once), on a 6000 × 4000 JPEG whose fitted
// preview is 1700 px long, through the real document, processor and canvas controller:
//   .../0  to the low-resolution pass painted on the canvas (what a drag shows)
//   .../1  from the delayed full-quality pass starting to its picture painted
// View/PipetLens: one pipette lens request (5 × 5 sample, rendered with its margin on the lens copy)
// at a new point of the same canvas, to the lens image answered.
// View/HistogramRecompute: the histogram panel given the document's processed thumbnail, to the
// new picture installed (280 × 94 points at the view's scale).
#include "CanvasBenchDocument.h"

#include "Classes/Canvas/Histogram/QXHistogramView.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/QXIPImage.h"

#include "BenchSteps.h"

#include <benchmark/benchmark.h>

namespace {

struct SliderCanvas : canvasbench::DocumentCanvas {
    std::shared_ptr<QXIPParameter> parameter;

    SliderCanvas()
    {
        for (const auto& effect : lightFilter()->effects())
            if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
                parameter = effect->parameters().first();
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
        // As the adjust list's slider changes it: a continuous change, posted at once.
        c.parameter->setInContinuousChange(true);
        c.parameter->setValue(value);
        c.parameter->setInContinuousChange(false);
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
        bench::skipRun(state, "the canvas window is not active");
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
        bench::skipRun(state, "no processed thumbnail");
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

BENCHMARK(BM_PipetLens)->Name("View/PipetLens")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HistogramRecompute)->Name("View/HistogramRecompute")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SliderToCanvas)->Name("View/SliderToCanvas")->ArgName("full")->Arg(0)->Arg(1)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
