// UI/BrushStroke: one 20-point segment of a 20-point mask-brush stroke on the light filter's mask of a
// 6000 × 4000 JPEG (fitted preview 1700 px long), through the real document, processor, mask and
// canvas controller: from the image view's point callback to the stroke's preview painted.
#include "CanvasBenchDocument.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"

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
        state.SkipWithError("brush mode not entered");
        return;
    }
    QXImageView& view = *c.controller->imageView();
    const QSizeF canvasSize = c.document->imageProcessor()->canvasSize();
    c.controller->imageViewDidBeginDrawing(view);
    c.waitFor([] { return false; }, 200);
    // A 20-point brush moved 20 points on the screen per segment, over fresh pixels each time
    // (a new row per pass).
    const double segment = 20 / view.croppedImageScale();
    static double x = canvasSize.width() / 4;
    static double y = 0.3;
    for (auto _ : state) {
        x += segment;
        if (x > 3 * canvasSize.width() / 4) {
            x = canvasSize.width() / 4;
            y += 0.05;
        }
        c.shown = false;
        QElapsedTimer timer;
        timer.start();
        c.controller->imageViewDidDrawAtRelatedPoint(view, { x / canvasSize.width(), y }, 1, false);
        if (!c.waitFor([&] { return c.shown; }, 5000)) {
            state.SkipWithError("the stroke's preview never came");
            break;
        }
        const quint64 painted = view.paintedFrameCount();
        if (!c.waitFor([&] { return view.paintedFrameCount() != painted; }, 2000)) {
            state.SkipWithError("the stroke's preview was never painted");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    c.controller->imageViewDidEndDrawing(view);
}

} // namespace

BENCHMARK(BM_BrushStroke)->Name("UI/BrushStroke")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)->ReportAggregatesOnly(true);
