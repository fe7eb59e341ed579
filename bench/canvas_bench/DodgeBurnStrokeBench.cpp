// View/DodgeBurnStroke: one 20-point segment of a dodge stroke on the dodge-and-burn filter of a
// 6000 × 4000 JPEG (fitted preview 1700 px long), through the real document, processor, brush
// mask and canvas controller in mode 1003: from the image view's point callback to the
// stroke's preview painted.
#include "StrokeSegmentTiming.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"

#include "BenchSteps.h"

#include <benchmark/benchmark.h>

namespace {

struct DodgeBurnCanvas : canvasbench::DocumentCanvas {
    std::shared_ptr<QXDodgeBurnSettings> settings = std::make_shared<QXDodgeBurnSettings>();

    DodgeBurnCanvas()
    {
        const auto top = document->imageProcessor()->activeIPLayer();
        const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
            QStringLiteral("DodgeBurnAdjustmentLayer"), top);
        // Without its brush layer the mode is not entered and the case skips its run.
        if (!filter || filter->subLayers().isEmpty())
            return;
        top->addLayer(filter);
        settings->setLayer(std::dynamic_pointer_cast<QXIPLayer>(filter->subLayers().first()));
        settings->setBrushRadius(10);
        settings->setStrength(60);
        auto& state = *document->appState();
        state.setCurrentModeFilterSettings(settings);
        state.transitStartWithRelease(QXModeDodgeBurn);
        waitFor([&] { return state.currentMode() == QXModeDodgeBurn; }, 5000);
        shown = false;
        waitFor([] { return false; }, 500);
        clock.advance(0.3);
        waitFor([&] { return shown; }, 5000);
    }
};

DodgeBurnCanvas& canvas()
{
    static DodgeBurnCanvas instance;
    return instance;
}

void BM_DodgeBurnStroke(benchmark::State& state)
{
    DodgeBurnCanvas& c = canvas();
    if (c.document->appState()->currentMode() != QXModeDodgeBurn) {
        bench::skipRun(state, "dodge-and-burn mode not entered");
        return;
    }
    canvasbench::timeStrokeSegments(state, c);
}

} // namespace

BENCHMARK(BM_DodgeBurnStroke)->Name("View/DodgeBurnStroke")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)->ReportAggregatesOnly(true);
