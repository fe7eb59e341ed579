// The filter modes as a user waits for them, through the real window on the offscreen platform,
// over a 24 MP JPEG with the standard stack (previews at 1700 px long side):
//   UI/SunDrag      one drag step of the sun-rays marker, from the mouse event to the canvas
//                   having painted the new rays
//   UI/PipetteLens  one pointer move in the pipette mode, from the event to the lens window
//                   standing at the new place with its new picture
#include "MainViewBenchWindow.h"
#include "BenchSteps.h"

#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Classes/Tools/SunRays/QXSunLightRaysControlView.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QCursor>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::spin;
using mainviewbench::waitFor;

// The 24 MP JPEG in the real window, the standard stack and one filter of `identifier` on it.
struct Opened : mainviewbench::BenchWindow {
    std::shared_ptr<QXIPLayer> filter;
    QXPreviewViewController* canvas = nullptr;

    bool open(const QString& identifier)
    {
        if (!BenchWindow::open())
            return false;
        filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(identifier, picture);
        if (!filter)
            return false;
        picture->addLayer(filter);
        canvas = BenchWindow::canvas();
        spin(1500);
        return true;
    }
    std::shared_ptr<QXIPEffect> effect(const QString& identifier) const
    {
        for (const auto& candidate : filter->effects())
            if (candidate->identifier() == identifier)
                return candidate;
        return nullptr;
    }
    template <class Settings> bool enter(quint64 mode, const std::shared_ptr<QXIPEffect>& effect)
    {
        auto settings = std::make_shared<Settings>();
        settings->setEffect(effect);
        settings->setLayer(filter);
        document->appState()->setCurrentModeFilterSettings(settings);
        const bool entered = BenchWindow::enter(mode);
        spin(800);
        return entered;
    }
};

void send(QWidget* widget, QEvent::Type type, const QPointF& yUp, Qt::MouseButtons held)
{
    mainviewbench::sendMouse(widget, type, QPointF(yUp.x(), widget->height() - yUp.y()), held);
}

void BM_SunDrag(benchmark::State& state)
{
    Opened opened;
    if (!opened.open(QStringLiteral("SunLightRaysAdjustmentLayer"))) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    const auto effect = opened.effect(QStringLiteral("RAVXSunLightRaysEffect"));
    const auto amount = effect ? effect->parameterWithIdentifier(QStringLiteral("Amount")) : nullptr;
    if (!amount) {
        bench::skipRun(state, "no sun-rays effect with an amount");
        return;
    }
    amount->setValue(80);
    if (!opened.enter<QXSunLightRaysSettings>(QXModeSunLightRays, effect)) {
        bench::skipRun(state, "sun rays did not open");
        return;
    }
    QXSunLightRaysControlView* sun = nullptr;
    for (QWidget* child : opened.canvas->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<QXSunLightRaysControlView*>(child))
            sun = found;
    if (!sun) {
        bench::skipRun(state, "no sun marker");
        return;
    }
    const QPointF start = sun->originFromRelativeOrigin();
    send(sun, QEvent::MouseMove, start, Qt::NoButton);
    send(sun, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The marker's own move repaints the canvas under it: wait for the new rays' preview and
    // the paint that shows it.
    mainviewbench::PaintAfterArrival paint(opened.canvas->imageView());
    bool firstLowRes = false;
    opened.canvas->previewShown = [&](bool lowRes) {
        if (!paint.hasArrived())
            firstLowRes = lowRes;
        paint.arrived();
    };
    int step = 0;
    int lowResSteps = 0;
    bench::StepTimes steps(state);
    for (auto _ : state) {
        const double offset = double((step++ % 40) - 20) * 2;
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        send(sun, QEvent::MouseMove, start + QPointF(offset, offset / 2), Qt::LeftButton);
        const bool painted = paint.waitPainted(2000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        lowResSteps += firstLowRes;
        if (!painted) {
            state.SkipWithError(paint.hasArrived() ? "the new rays were not painted" : "no new preview came");
            break;
        }
    }
    // Whether a step's first picture came from the low-resolution pass or the full-quality one.
    if (step > 0)
        state.counters["lowres_share"] = double(lowResSteps) / double(step);
    opened.canvas->previewShown = {};
    send(sun, QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_SunDrag)->Name("UI/SunDrag")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(60)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PipetteLens(benchmark::State& state)
{
    Opened opened;
    if (!opened.open(QStringLiteral("WhiteBalanceAdjustmentLayer"))) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    QWidget* window = opened.canvas->window();
    if (QApplication::activeWindow() != window) {
        bench::skipRun(state, "the window did not come to the front");
        return;
    }
    if (!opened.enter<QXPipetSettings>(QXModePipette, opened.effect(QStringLiteral("RAVXWhiteBalanceEffect")))) {
        bench::skipRun(state, "the pipette did not open");
        return;
    }
    QXImageView* view = opened.canvas->imageView();
    const QRectF shown = view->frameForImageVisiblePart();
    const QPointF middle = view->widgetPointFromView(shown.center());
    const auto lens = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("QXPipetLensWindow"))
                return top;
        return static_cast<QWidget*>(nullptr);
    };
    // The first move makes the lens's copy of the processor: not what a move costs.
    {
        const QPoint global = view->viewport()->mapToGlobal((middle + QPointF(1, 1)).toPoint());
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, middle + QPointF(1, 1), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        waitFor([&] { return lens() && lens()->isVisible(); }, 60000);
    }
    int step = 0;
    bench::StepTimes steps(state);
    for (auto _ : state) {
        const QPointF widget = middle + QPointF(double((step++ % 20) * 3) - 30, 0);
        const QPoint global = view->viewport()->mapToGlobal(widget.toPoint());
        QElapsedTimer timer;
        timer.start();
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, widget, QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        const bool moved = waitFor([&] {
            QWidget* shownLens = lens();
            // The screen may clamp the pointer: follow where it really is.
            return shownLens && shownLens->isVisible() && shownLens->geometry().left() == QCursor::pos().x() + 5;
        }, 2000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!moved) {
            state.SkipWithError("the lens did not follow");
            break;
        }
    }
}
BENCHMARK(BM_PipetteLens)->Name("UI/PipetteLens")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(60)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
