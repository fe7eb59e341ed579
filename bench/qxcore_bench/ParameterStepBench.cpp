// Processor/ParameterStep: the cost of one edit as a slider makes it: one continuous change
// of a parameter of the standard stack (ten adjustments on one adjustment layer over the
// 24-megapixel input, in a document with its history), then the 1700 px preview request
// answered on the main thread. The counter change_ms is the change alone (the climb to the
// processor and the value handed to the engine), the rest is the render and its delivery.
#include "BenchCpu.h"
#include "BenchInputs.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>

#include <benchmark/benchmark.h>

namespace {

struct Setting {
    const char* effect;
    const char* parameter;
    double value;
};

// The standard stack's adjustments and their values; the curve and the look keep their
// defaults here (their data is the engine bench's business).
const Setting kStandardStack[] = {
    { "RAVXExposureEffect", "Exposure", 0.5 },     { "RAVXContrastEffect", "Contrast", 20 },
    { "RAVXHighlightsEffect", "Highlights", -30 }, { "RAVXHighlightsEffect", "Shadows", 25 },
    { "RAVXSaturationEffect", "Saturation", 20 },  { "RAVXWhiteBalanceEffect", "Temperature", 15 },
    { "RAVXCurveEffect", nullptr, 0 },             { "RAVXStructureEffect", "Amount", 30 },
    { "RAVXVignetteEffect", "Amount", 30 },        { "RAVXSharpenEffect", nullptr, 0 },
    { "RAVXLUTMappingEffect", nullptr, 0 },
};

void waitFor(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The standard stack in a processor with its history; `slider` the parameter a drag moves.
struct StandardStack {
    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<QXIPParameter> slider;
};

bool makeStandardStack(benchmark::State& state, StandardStack& made)
{
    const auto processor = QXRavxProcessor::create();
    const auto history = std::make_shared<QXHistoryManager>();
    processor->setHistoryManager(history);
    const auto initial = std::make_shared<QXIPImageLayer>();
    if (!initial->configureWithImageAtURL(QString::fromStdString(bench::in24Tiff()), false)) {
        state.SkipWithError("the input could not be read");
        return false;
    }
    processor->setInitialLayer(initial);
    made.processor = processor;
    made.history = history;
    const auto layer = processor->createLayer();
    std::shared_ptr<QXIPParameter> slider;
    std::shared_ptr<QXIPEffect> last;
    for (const Setting& s : kStandardStack) {
        if (!last || last->identifier() != QLatin1String(s.effect)) {
            last = QXIPEffect::effectWithIdentifier(QLatin1String(s.effect));
            if (!last) {
                state.SkipWithError(s.effect);
                return false;
            }
            layer->addEffect(last);
        }
        if (s.parameter)
            if (const auto p = last->parameterWithIdentifier(QLatin1String(s.parameter))) {
                p->setValue(s.value);
                if (!slider)
                    slider = p;
            }
    }
    if (!slider) {
        state.SkipWithError("no parameter to change");
        return false;
    }
    made.slider = slider;
    return true;
}

void BM_ParameterStep(benchmark::State& state)
{
    StandardStack stack;
    if (!makeStandardStack(state, stack))
        return;
    const auto& processor = stack.processor;
    const auto& slider = stack.slider;

    QXIPProcessParams request = QXIPProcessParams::defaultParams();
    const QSizeF canvas = processor->canvasSize();
    request.rect = QRectF(QPointF(0, 0), canvas);
    request.fitSize = QSizeF(1700, std::round(1700 * canvas.height() / canvas.width()));
    request.applyCrop = true;
    bool done = false;
    const auto answered = [&](auto, auto, auto, auto, QSizeF, QRectF) { done = true; };
    processor->processImageWithParams(request, answered);
    waitFor(done);

    double value = 0.5;
    double changeNs = 0;
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        value = value >= 1.5 ? 0.5 : value + 0.01;
        done = false;
        QElapsedTimer change;
        change.start();
        slider->setContinuousChangedValue(value);
        changeNs += double(change.nsecsElapsed());
        processor->processImageWithParams(request, answered);
        waitFor(done);
    }
    state.counters["change_ms"] = benchmark::Counter(changeNs / 1e6 / double(state.iterations()));
    processor->imageProcessingQueue().waitUntilAllOperationsAreFinished();
}
BENCHMARK(BM_ParameterStep)->Name("Processor/ParameterStep")->Unit(benchmark::kMillisecond)->UseRealTime();

// Processor/FirstNudge: the first change of a drag, which registers the undo step (the history
// keeps the state from before the drag), to the call's return; no render is asked for.
void BM_FirstNudge(benchmark::State& state)
{
    StandardStack stack;
    if (!makeStandardStack(state, stack))
        return;
    double value = 0.5;
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        state.PauseTiming();
        // A plain change closes the burst before: the next continuous change opens a new step.
        stack.slider->setValue(value + 0.005);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        value = value >= 1.5 ? 0.5 : value + 0.01;
        stack.slider->setContinuousChangedValue(value);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    stack.processor->imageProcessingQueue().waitUntilAllOperationsAreFinished();
}
BENCHMARK(BM_FirstNudge)->Name("Processor/FirstNudge")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
