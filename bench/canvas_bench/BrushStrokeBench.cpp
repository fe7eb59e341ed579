// View/BrushStroke: one 20-point segment of a 20-point mask-brush stroke on the light filter's mask of a
// 6000 × 4000 JPEG (fitted preview 1700 px long), through the real document, processor, mask and
// canvas controller: from the image view's point callback to the stroke's preview painted.
#include "StrokeSegmentTiming.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"

#include "BenchSteps.h"

#include <benchmark/benchmark.h>

namespace {

struct BrushCanvas : canvasbench::DocumentCanvas {
    BrushCanvas()
    {
        // An empty mask: every segment paints pixels nothing covered before.
        lightFilter()->createMask();
        document->imageProcessor()->setEditedLayer(lightFilter());
        document->appState()->brushSettings().setBrushRadius(10);
        document->appState()->transitStartWithRelease(QXModeBrush);
        waitFor([&] { return document->appState()->currentMode() == QXModeBrush; }, 5000);
        // The full-quality pass of the new mask's change, as the canvas shows it before a stroke.
        shown = false;
        waitFor([] { return false; }, 500);
        clock.advance(0.3);
        waitFor([&] { return shown; }, 5000);
    }
};

BrushCanvas& canvas()
{
    static BrushCanvas instance;
    return instance;
}

void BM_BrushStroke(benchmark::State& state)
{
    BrushCanvas& c = canvas();
    if (c.document->appState()->currentMode() != QXModeBrush) {
        bench::skipRun(state, "brush mode not entered");
        return;
    }
    canvasbench::timeStrokeSegments(state, c);
}

} // namespace

BENCHMARK(BM_BrushStroke)->Name("View/BrushStroke")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)->ReportAggregatesOnly(true);
