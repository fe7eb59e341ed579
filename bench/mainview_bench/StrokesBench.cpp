// Strokes on the canvas as a user waits for them, through the real window on the offscreen
// platform, over a 24 MP JPEG with the standard stack (previews at 1700 px long side):
//   UI/MaskBrushStroke   one 20-point segment of a 20-point brush stroke on the light filter's
//                        (empty) mask, from the mouse event on the canvas to the canvas having
//                        painted the picture with the newly painted part of the mask
//   UI/DodgeBurnStroke   the same for a dodge stroke on a dodge-and-burn filter over the stack
#include "BenchSteps.h"
#include "MainViewBenchWindow.h"

#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::spin;
using mainviewbench::waitFor;

// Drags a stroke over the middle band of the shown picture, 20 points per step, a new row each
// pass so every step paints pixels nothing painted before; each step waits for the canvas to
// have painted the picture the step made.
void timeStroke(benchmark::State& state, mainviewbench::BenchWindow& w)
{
    QXPreviewViewController* canvas = w.canvas();
    QXImageView* view = canvas->imageView();
    QWidget* port = view->viewport();
    const QRectF shown = view->frameForImageVisiblePart();
    const auto onPicture = [&](double u, double v) {
        return view->widgetPointFromView(
            QPointF(shown.left() + u * shown.width(), shown.top() + v * shown.height()));
    };
    mainviewbench::PaintAfterArrival paint(view);
    canvas->previewShown = [&paint](bool) { paint.arrived(); };
    QPointF at = onPicture(0.25, 0.3);
    mainviewbench::sendMouse(port, QEvent::MouseMove, at, Qt::NoButton);
    mainviewbench::sendMouse(port, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The stroke's first picture (the mask's change made whole) is not what a step costs.
    paint.reset();
    at += QPointF(20, 0);
    mainviewbench::sendMouse(port, QEvent::MouseMove, at, Qt::LeftButton);
    paint.waitPainted(10000);
    spin(300);
    bench::StepTimes steps(state);
    double row = 0.3;
    for (auto _ : state) {
        at += QPointF(20, 0);
        if (at.x() > onPicture(0.75, row).x()) {
            row += 0.05;
            at = onPicture(0.25, row);
        }
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        mainviewbench::sendMouse(port, QEvent::MouseMove, at, Qt::LeftButton);
        const bool painted = paint.waitPainted(5000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError(paint.hasArrived() ? "the stroke's picture was not painted"
                                                   : "no picture of the stroke came");
            break;
        }
    }
    mainviewbench::sendMouse(port, QEvent::MouseButtonRelease, at, Qt::NoButton);
    canvas->previewShown = {};
    spin(300);
}

void BM_MaskBrushStroke(benchmark::State& state)
{
    mainviewbench::BenchWindow w;
    if (!w.open()) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    // An empty mask: the light filter shows only where the brush paints.
    w.light->createMask();
    w.document->imageProcessor()->setEditedLayer(w.light);
    w.document->appState()->brushSettings().setBrushRadius(10);
    spin(500);
    if (!w.enter(QXModeBrush)) {
        bench::skipRun(state, "the brush mode did not open");
        return;
    }
    spin(800);
    timeStroke(state, w);
}
BENCHMARK(BM_MaskBrushStroke)
    ->Name("UI/MaskBrushStroke")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_DodgeBurnStroke(benchmark::State& state)
{
    mainviewbench::BenchWindow w;
    if (!w.open()) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("DodgeBurnAdjustmentLayer"), w.picture);
    if (!filter) {
        bench::skipRun(state, "no dodge-and-burn filter");
        return;
    }
    w.picture->addLayer(filter);
    // The tool on the filter's dodge-and-burn layer, as its panel's button starts it (the
    // panel of the eighth filter may lie out of the adjust list's view).
    auto settings = std::make_shared<QXDodgeBurnSettings>();
    // The filter makes its painted layer once it is in the document.
    waitFor([&] { return !filter->subLayers().isEmpty(); }, 20000);
    const auto layers = filter->subLayers();
    settings->setLayer(layers.isEmpty() ? nullptr : std::dynamic_pointer_cast<QXIPLayer>(layers.first()));
    if (!settings->layer()) {
        bench::skipRun(state, layers.isEmpty() ? "the filter made no layer" : "the filter's layer is not a picture layer");
        return;
    }
    const auto appState = w.document->appState();
    appState->setCurrentModeFilterSettings(settings);
    if (!w.enter(QXModeDodgeBurn) || !appState->dodgeBurnSettings()) {
        bench::skipRun(state, "dodge and burn did not open");
        return;
    }
    appState->dodgeBurnSettings()->setBrushRadius(10);
    appState->dodgeBurnSettings()->setStrength(60);
    spin(800);
    timeStroke(state, w);
}
BENCHMARK(BM_DodgeBurnStroke)
    ->Name("UI/DodgeBurnStroke")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
