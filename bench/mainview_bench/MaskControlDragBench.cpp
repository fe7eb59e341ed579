// The gradient and radial mask controls as a user waits for them, through the real window on the
// offscreen platform, over a 24 MP JPEG with the standard stack's light filter's mask edited (previews at 1700 px
// long side):
//   UI/RadialMaskDrag    one drag step of a radial mask being drawn, from the mouse event to the
//                        canvas having painted the picture with the new mask
//   UI/GradientMaskDrag  the same for a gradient mask
#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Masks/Gradient/QXGradientControlView.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "ravx/processor/ImageProcessor.h"
#include "BenchInputs.h"
#include "BenchSteps.h"
#include "MainViewBenchWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::spin;
constexpr auto send = mainviewbench::sendMouse;
using mainviewbench::waitFor;


// Opens the picture with the standard stack and enters `mode` with the stack's light filter's
// (empty) mask edited; then times drag steps on the mode's control.
template <class Control> void timeControlDrag(benchmark::State& state, quint64 mode, QPointF direction)
{
    mainviewbench::BenchWindow opened;
    if (!opened.open()) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    const std::shared_ptr<QXDocument>& document = opened.document;
    const std::shared_ptr<QXIPLayer>& light = opened.light;
    light->createMask();
    document->imageProcessor()->setEditedLayer(light);
    auto* view = dynamic_cast<QXMainViewController*>(document->mainViewController());
    auto* canvas = view ? dynamic_cast<QXPreviewViewController*>(view->previewHandler()) : nullptr;
    spin(1500);
    document->appState()->transitStartWithRelease(mode);
    if (!canvas || !waitFor([&] { return document->appState()->currentMode() == mode; })) {
        bench::skipRun(state, "the mask mode did not open");
        return;
    }
    spin(800);
    Control* control = nullptr;
    for (QWidget* child : canvas->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<Control*>(child); found && found->isVisible())
            control = found;
    if (!control) {
        bench::skipRun(state, "no control on the canvas");
        return;
    }
    // The frame count when the new picture was handed to the image view: a later frame paints it.
    bool shown = false;
    bool shownLowRes = false;
    quint64 shownAtFrame = 0;
    canvas->previewShown = [&](bool lowRes) {
        shown = true;
        shownLowRes = lowRes;
        shownAtFrame = canvas->imageView()->paintedFrameCount();
    };
    const QPointF start = QRectF(control->rect()).center();
    send(control, QEvent::MouseMove, start, Qt::NoButton);
    send(control, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The first step draws the control: its first picture is not what a step costs.
    send(control, QEvent::MouseMove, start + direction * 60, Qt::LeftButton);
    waitFor([&] { return shown; }, 10000);
    spin(200);
    bench::StepTimes steps(state);
    int step = 0;
    int lowResSteps = 0;
    // The share of the picture each step's render made anew (the rest kept from the last one).
    double renderedShare = 0;
    const auto processor = document->imageProcessor();
    for (auto _ : state) {
        // Out and back over 40 points, so the control stays on the picture.
        const double offset = 60 + double(step++ % 40);
        shown = false;
        QElapsedTimer timer;
        timer.start();
        send(control, QEvent::MouseMove, start + direction * offset, Qt::LeftButton);
        const bool painted = waitFor([&] { return shown && canvas->imageView()->paintedFrameCount() > shownAtFrame; }, 5000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        lowResSteps += shownLowRes;
        if (!painted) {
            state.SkipWithError("the canvas did not show the new mask");
            break;
        }
        processor->performOnImageProcessingQueue(
            [&] {
                const auto engine = processor->cppProcessor();
                const auto result = engine->getLastResult();
                const ravx::_Rect<int> r = engine->lastRenderedRect();
                if (result && !result->isEmpty())
                    renderedShare += double(r.width) * r.height / (double(result->width()) * result->height());
            },
            true);
    }
    // Whether a step's picture came from the low-resolution pass or the full-quality one.
    if (step > 0) {
        state.counters["lowres_share"] = double(lowResSteps) / double(step);
        state.counters["rendered_share"] = renderedShare / double(step);
    }
    send(control, QEvent::MouseButtonRelease, start + direction * 60, Qt::NoButton);
    canvas->previewShown = {};
}

void BM_RadialMaskDrag(benchmark::State& state)
{
    timeControlDrag<QXRadialGradientControlView>(state, QXModeRadial, QPointF(1, 0));
}
BENCHMARK(BM_RadialMaskDrag)->Name("UI/RadialMaskDrag")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(40)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_GradientMaskDrag(benchmark::State& state)
{
    timeControlDrag<QXGradientControlView>(state, QXModeGradient, QPointF(0, 1));
}
BENCHMARK(BM_GradientMaskDrag)->Name("UI/GradientMaskDrag")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(40)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
