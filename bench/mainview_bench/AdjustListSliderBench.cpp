// UI/SliderToCanvas/AdjustList: one drag step of a real slider in the adjust list, through the
// real document controller, window, adjust list and canvas (offscreen): the light filter's
// Exposure slider of the standard stack on the active layer of the 24 MP JPEG, from
// the mouse event on the slider to the canvas having painted the low-resolution pass that shows
// the new value (what a drag shows). The window is sized so that the fitted preview is about
// 1700 px long.
#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "ravx/processor/ImageProcessor.h"
#include "tests/AppMainView/MainViewTestHelpers.h"
#include "BenchInputs.h"
#include "BenchSteps.h"
#include "MainViewBenchWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using mainviewbench::spin;
constexpr auto send = mainviewbench::sendMouse;
using mainviewbench::waitFor;


void BM_SliderToCanvasFromAdjustList(benchmark::State& state)
{
    mainviewbench::BenchWindow opened;
    if (!opened.open()) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    QXPreviewViewController* canvas = opened.canvas();
    QXWindowController* windowController = QXDocumentController::windowControllerOf(*opened.document);
    QXWindow* window = windowController ? windowController->window() : nullptr;
    if (!canvas || !window) {
        bench::skipRun(state, "no canvas or window");
        return;
    }
    window->show();
    // A window whose fitted preview is about 1700 px long.
    QSize size = window->size();
    for (int attempt = 0; attempt < 4; ++attempt) {
        window->resize(size);
        spin(300);
        canvas->imageView()->fitToScreenAnimated(false);
        spin(100);
        const QSizeF shown = canvas->imageView()->croppedImageSize();
        const double longest = std::max(shown.width(), shown.height());
        if (longest <= 0 || std::abs(longest - 1700) < 10)
            break;
        const double grow = 1700 / longest;
        size = QSize(int(size.width() + (grow - 1) * shown.width() * 1.02),
            int(size.height() + (grow - 1) * shown.height() * 1.02));
    }
    const std::shared_ptr<QXIPLayer>& light = opened.light;
    spin(500);

    // The list builds its rows and their panels as the stack's changes reach it: look again until
    // the light filter's row is there, opened (as a user opens it before dragging its slider),
    // with its Exposure slider shown.
    QXAdjustListViewController* list = nullptr;
    QXFilterViewController* row = nullptr;
    QXContinuousParamViewController* control = nullptr;
    waitFor([&] {
        list = mainviewtest::shownWidget<QXAdjustListViewController>(window);
        row = list ? list->filterViewControllerForFilter(light) : nullptr;
        if (!row || !row->toolController())
            return false;
        if (row->filterViewModel() && !row->filterViewModel()->expanded())
            row->filterViewModel()->setExpanded(true);
        control = mainviewtest::sliderFor(row, QStringLiteral("Exposure"));
        return control && control->sliderView() && control->parameter();
    }, 20000);
    QXSSliderView* slider = control ? control->sliderView() : nullptr;
    if (!slider || !control->parameter()) {
        bench::skipRun(state, !list ? "no adjust list shown"
                                    : !row ? "no row of the light filter in the adjust list"
                                           : "no Exposure slider in the light filter's row");
        return;
    }
    list->outlineView()->ensureWidgetVisible(slider);
    const QPointer<QXSSliderView> kept(slider);
    spin(300);
    if (!kept || !kept->isVisible()) {
        bench::skipRun(state, "the Exposure slider went away before the drag");
        return;
    }
    const double y = slider->height() / 2.0;
    const double from = slider->positionForValue(slider->value());
    send(slider, QEvent::MouseButtonPress, QPointF(from, y), Qt::LeftButton);
    spin(500);
    // The low-resolution picture's arrival and the first paint after it (it may come in the
    // same pass of the event loop).
    mainviewbench::PaintAfterArrival paint(canvas->imageView());
    canvas->previewShown = [&](bool lowRes) {
        if (lowRes)
            paint.arrived();
    };
    std::vector<double> arrivals;
    int resumed = 0;
    bench::StepTimes steps(state);
    int step = 0;
    for (auto _ : state) {
        // A place along the track not used before: no cached answer stands in for the render.
        ++step;
        const double x = from + double(step % 30) + 1e-3 * double(step);
        const double before = control->parameter()->value();
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        send(slider, QEvent::MouseMove, QPointF(x, y), Qt::LeftButton);
        const bool arrived = waitFor([&] { return paint.hasArrived(); }, 5000);
        arrivals.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Whether the step rendered from the composite kept below the edited filter.
        if (const auto lowRes = canvas->lowResPreviewProcessor(); arrived && lowRes && lowRes->cppProcessor())
            resumed += lowRes->cppProcessor()->renderer().lastResumedFilter() >= 0;
        const bool painted = arrived && paint.waitPainted(2000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (control->parameter()->value() == before) {
            state.SkipWithError("the slider step did not change the value");
            break;
        }
        if (!painted) {
            state.SkipWithError(arrived ? "the low-resolution picture was not painted" : "no low-resolution picture came");
            break;
        }
    }
    canvas->previewShown = {};
    if (!arrivals.empty()) {
        std::nth_element(arrivals.begin(), arrivals.begin() + arrivals.size() / 2, arrivals.end());
        state.counters["arrival_ms"] = arrivals[arrivals.size() / 2];
        state.counters["resumed_share"] = double(resumed) / double(arrivals.size());
    }
    send(slider, QEvent::MouseButtonRelease, QPointF(from, y), Qt::NoButton);
    const QSizeF shown = canvas->imageView()->croppedImageSize();
    state.counters["preview_long_side"] = std::max(shown.width(), shown.height());
    spin(500);
}

} // namespace

BENCHMARK(BM_SliderToCanvasFromAdjustList)
    ->Name("UI/SliderToCanvas/AdjustList")
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
