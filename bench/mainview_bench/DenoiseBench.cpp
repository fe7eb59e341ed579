// Denoise mode as a user waits for it, through the real window on the offscreen platform, on a
// 24 MP JPEG:
//   UI/DenoiseAmount  the amount slider moved, until the canvas has shown the working copy's new
//                     preview and painted it: one click on the slider per step (each writes its
//                     history state file), and, "/drag", steps of one drag (the button held: the
//                     history states are written when it ends)
//   UI/DenoiseApply   a click on Done, until the canvas, back in the hand mode, has painted the
//                     document with its new "Denoise Layer"
#include "MainViewBenchWindow.h"
#include "BenchSteps.h"

#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXRunLoop.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::waitFor;

struct DenoiseWindow : mainviewbench::BenchWindow {
    DenoiseWindow() { open(); }

    QXDenoiseModeViewController* enter()
    {
        document->appState()->transitStartWithRelease(QXModeDenoise);
        QXDenoiseModeViewController* shown = nullptr;
        waitFor([&] { return (shown = bar<QXDenoiseModeViewController>()) && shown->tuned(); });
        waitFor([] { return false; }, 1500);
        return shown;
    }
};

DenoiseWindow& window()
{
    // Kept to the end of the process: both cases share it, and it outlives the application.
    static auto* instance = new DenoiseWindow;
    return *instance;
}

void runAmountSteps(benchmark::State& state, bool drag)
{
    DenoiseWindow& w = window();
    QXDenoiseModeViewController* bar = w.document ? w.enter() : nullptr;
    QXPreviewViewController* canvas = w.canvas();
    if (!bar || !canvas) {
        bench::skipRun(state, "denoise mode not entered");
        return;
    }
    mainviewbench::PaintAfterArrival paint(canvas->imageView());
    canvas->previewShown = [&](bool) { paint.arrived(); };
    // What the event monitor says while the slider's button is held.
    qxrunloop::setTracking(drag);
    int value = 50;
    bench::StepTimes steps(state);
    for (auto _ : state) {
        value = value == 50 ? 70 : 50;
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        bar->amountDidChange(value);
        const bool painted = paint.waitPainted(5000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError(paint.hasArrived() ? "the new preview was not painted" : "no new preview came");
            break;
        }
        // The full-quality pass after it is not what the slider waits for.
        waitFor([] { return false; }, 300);
    }
    qxrunloop::setTracking(false);
    canvas->previewShown = {};
    bar->cancelButtonClick();
    waitFor([&] { return w.document->appState()->currentMode() == QXModeHand; });
}

void BM_DenoiseAmount(benchmark::State& state) { runAmountSteps(state, false); }
void BM_DenoiseAmountDrag(benchmark::State& state) { runAmountSteps(state, true); }
BENCHMARK(BM_DenoiseAmount)->Name("UI/DenoiseAmount")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_DenoiseAmountDrag)->Name("UI/DenoiseAmount/drag")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_DenoiseApply(benchmark::State& state)
{
    DenoiseWindow& w = window();
    QXPreviewViewController* canvas = w.canvas();
    if (!canvas) {
        bench::skipRun(state, "no canvas");
        return;
    }
    const auto images = w.document->imageProcessor();
    qsizetype layers = 0;
    const auto applied = [&] {
        return w.document->appState()->currentMode() == QXModeHand && images->layers().size() > layers;
    };
    mainviewbench::PaintAfterArrival paint(canvas->imageView());
    // The document's picture with the new layer, shown back in the hand mode.
    canvas->previewShown = [&](bool) {
        if (applied())
            paint.arrived();
    };
    bench::StepTimes steps(state);
    for (auto _ : state) {
        QXDenoiseModeViewController* bar = w.document ? w.enter() : nullptr;
        if (!bar || !bar->btnDone()) {
            state.SkipWithError("denoise mode not entered");
            break;
        }
        layers = images->layers().size();
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(bar->btnDone(), Qt::LeftButton);
        const bool painted = paint.waitPainted(120000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError(applied() ? "the picture with the denoise layer was not painted" : "the denoise layer never came");
            break;
        }
        waitFor([] { return false; }, 1000);
    }
    canvas->previewShown = {};
}
BENCHMARK(BM_DenoiseApply)->Name("UI/DenoiseApply")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(3);

} // namespace
