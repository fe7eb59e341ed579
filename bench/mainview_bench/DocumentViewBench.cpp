// Moving about a document and cropping it, as a user waits for it, through the real window on
// the offscreen platform over the 24 MP JPEG with the standard stack:
//   UI/ZoomScroll/Zoom    one wheel zoom step at 100 %, from the wheel event to the frame that
//                         shows the new scale painted; region_* is the canvas's re-render of the
//                         newly visible region, from its request (after the view has rested) to
//                         its picture painted
//   UI/ZoomScroll/Scroll  the same for a trackpad scroll step at 100 %; joined_moves counts the
//                         re-renders made of the last picture moved and the uncovered strips
//   UI/CropDrag           one turning drag step of the crop frame (outside the frame), from the
//                         mouse event to the repainted frame
#include "BenchSteps.h"
#include "MainViewBenchWindow.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using mainviewbench::spin;
constexpr auto send = mainviewbench::sendMouse;
using mainviewbench::waitFor;

struct Navigated : mainviewbench::BenchWindow {
    QXPreviewViewController* view = nullptr;
    // The count of region requests when a full picture last reached the view, and the frame
    // count then (none: painted before the watch began). A request the canvas drops because the
    // view moved on is answered by the later one, so only the newest request counts.
    quint64 answered = 0;
    std::optional<quint64> framesAtAnswer;

    bool openAtActualSize()
    {
        if (!open() || !(view = canvas()))
            return false;
        const auto& counters = view->counters();
        answered = counters.fullShown == counters.fullRequests ? counters.fullRequests : 0;
        view->previewShown = [this](bool lowRes) {
            if (lowRes)
                return;
            answered = view->counters().fullRequests;
            framesAtAnswer = view->imageView()->paintedFrameCount();
        };
        view->imageView()->actualSizeShouldBeInCenter(true);
        waitFor([&] { return !view->imageView()->croppedImageLayer().isAnimating(); }, 5000);
        return settle();
    }
    ~Navigated()
    {
        if (view)
            view->previewShown = {};
    }
    // The newest region the view asked for is shown and painted.
    bool current() const
    {
        return answered == view->counters().fullRequests
            && (!framesAtAnswer || view->imageView()->paintedFrameCount() > *framesAtAnswer);
    }
    bool settle()
    {
        spin(400);
        return waitFor([&] { return current(); }, 10000);
    }
};

// Per iteration: the event made by `event(step)` sent to the viewport, to the next painted frame;
// then the re-render it causes, from its request to its painted picture, kept as region_*.
void timeNavigation(benchmark::State& state, const std::function<QWheelEvent(int step, QPointF at)>& event)
{
    Navigated n;
    if (!n.openAtActualSize()) {
        bench::skipRun(state, "the image did not open at 100 %");
        return;
    }
    QXImageView& view = *n.view->imageView();
    QWidget* viewport = view.viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    bench::StepTimes steps(state);
    bench::StepPercentiles regions(state, "region_");
    int step = 0;
    int unrendered = 0;
    const quint64 joinedBefore = n.view->counters().joinedMoves;
    for (auto _ : state) {
        const quint64 frames = view.paintedFrameCount();
        const quint64 requests = n.view->counters().fullRequests;
        QWheelEvent wheel = event(step++, at);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(viewport, &wheel);
        const bool framed = waitFor([&] { return view.paintedFrameCount() > frames; }, 2000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!framed) {
            state.SkipWithError("the view did not repaint");
            break;
        }
        state.PauseTiming();
        // A step back to a region the canvas still holds asks for no render.
        if (!waitFor([&] { return n.view->counters().fullRequests > requests; }, 1000)) {
            ++unrendered;
            state.ResumeTiming();
            continue;
        }
        QElapsedTimer region;
        region.start();
        const bool shown = waitFor([&] { return n.current(); }, 10000);
        regions.add(double(region.nsecsElapsed()) / 1e9);
        if (!shown) {
            state.SkipWithError("the re-rendered region was not painted");
            break;
        }
        n.settle();
        state.ResumeTiming();
    }
    state.counters["steps_without_render"] = unrendered;
    // Re-renders made of the last picture moved and the strips it lacked.
    state.counters["joined_moves"] = double(n.view->counters().joinedMoves - joinedBefore);
}

void BM_DocumentZoom(benchmark::State& state)
{
    // In and out in turn, so the scale stays about 100 %.
    timeNavigation(state, [](int step, QPointF at) {
        return QWheelEvent(at, at, QPoint(), QPoint(0, step % 2 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
    });
}
BENCHMARK(BM_DocumentZoom)->Name("UI/ZoomScroll/Zoom")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_DocumentScroll(benchmark::State& state)
{
    // Ten steps right, ten back: new pixels each step, the picture stays in view.
    timeNavigation(state, [](int step, QPointF at) {
        const int dx = (step / 10) % 2 ? -40 : 40;
        return QWheelEvent(
            at, at, QPoint(dx, 10), QPoint(), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    });
}
BENCHMARK(BM_DocumentScroll)->Name("UI/ZoomScroll/Scroll")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);


void BM_DocumentCropDrag(benchmark::State& state)
{
    mainviewbench::BenchWindow w;
    QXPreviewViewController* canvas = w.open() ? w.canvas() : nullptr;
    if (!canvas || !w.enter(QXModeCrop)) {
        bench::skipRun(state, "the crop mode did not open");
        return;
    }
    spin(800);
    QXImageView& view = *canvas->imageView();
    QWidget* vp = view.viewport();
    // Above the frame's top edge, outside it: a turning drag along an arc over the top.
    const QPointF centre(vp->width() / 2.0, vp->height() / 2.0);
    const double radius = vp->height() / 2.0 - 10;
    const auto at
        = [&](double angle) { return centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle)); };
    send(vp, QEvent::MouseMove, at(0), Qt::NoButton);
    send(vp, QEvent::MouseButtonPress, at(0), Qt::LeftButton);
    bench::StepTimes steps(state);
    int step = 0;
    bool turned = false;
    for (auto _ : state) {
        const double angle = 0.004 * double((step++ % 40) < 20 ? step % 20 : 20 - step % 20);
        const quint64 frames = view.paintedFrameCount();
        QElapsedTimer timer;
        timer.start();
        send(vp, QEvent::MouseMove, at(angle), Qt::LeftButton);
        const bool painted = waitFor([&] { return view.paintedFrameCount() > frames; }, 2000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError("the crop frame was not repainted");
            break;
        }
        turned = turned || view.cropDescription().value_or(QXTCropDescription()).rotation() != 0;
    }
    send(vp, QEvent::MouseButtonRelease, at(0), Qt::NoButton);
    if (!turned)
        state.SkipWithError("the drag did not turn the crop");
    spin(300);
}
BENCHMARK(BM_DocumentCropDrag)->Name("UI/CropDrag")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(60)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
