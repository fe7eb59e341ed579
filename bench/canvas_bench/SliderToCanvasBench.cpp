// UI/SliderToCanvas: one parameter of the standard stack changed as its slider changes it (the
// continuous form, which posts the state change at once), on a 6000 × 4000 JPEG whose fitted
// preview is 1700 px long, through the real document, processor and canvas controller:
//   .../0  to the low-resolution pass painted on the canvas (what a drag shows)
//   .../1  from the delayed full-quality pass starting to its picture painted
#include "CanvasBenchDocument.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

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
