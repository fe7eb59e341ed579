// What a user waits for in the effect panels, through the real widgets on the offscreen
// platform over the tests' small document: building a panel, bringing a pooled panel back
// for another effect of the same kind, and one slider step reaching the parameter.

#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace effectpanelstest;

namespace {

TestDocument& document()
{
    static TestDocument doc;
    return doc;
}

// What the window's event loop does between two user steps: the posted layout and paint
// requests run and the rows a group panel dropped are deleted.
void turnEventLoop()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<QXIPLayer> hslFilter()
{
    return document().addFilter(QStringLiteral("HSLAdjustmentLayer"));
}

// A new HSL panel, built and laid out.
void BM_BuildPanel(benchmark::State& state)
{
    const auto filter = hslFilter();
    const EffectBinding models
        = bindEffect(document(), filter, effectOf(filter, QStringLiteral("RAVXHSLEffect")));
    for (auto _ : state) {
        QXEffectViewController panel;
        panel.setMainModel(&document());
        panel.setViewModel(models.viewModel);
        panel.loadViewIfNeeded();
        benchmark::DoNotOptimize(panel.controllers().size());
        turnEventLoop();
    }
}
BENCHMARK(BM_BuildPanel)->Name("UI/EffectPanelBuild")->Unit(benchmark::kMillisecond)->UseRealTime();

// A pooled panel given the view model of another HSL filter: every row is kept.
void BM_ReusePanel(benchmark::State& state)
{
    const auto a = hslFilter(), b = hslFilter();
    const EffectBinding first = bindEffect(document(), a, effectOf(a, QStringLiteral("RAVXHSLEffect")));
    const EffectBinding second = bindEffect(document(), b, effectOf(b, QStringLiteral("RAVXHSLEffect")));
    QXEffectViewController panel;
    panel.setMainModel(&document());
    panel.setViewModel(first.viewModel);
    panel.loadViewIfNeeded();
    bool flip = false;
    for (auto _ : state) {
        panel.setViewModel(flip ? first.viewModel : second.viewModel);
        flip = !flip;
        turnEventLoop();
        benchmark::DoNotOptimize(panel.controllers().size());
    }
}
BENCHMARK(BM_ReusePanel)->Name("UI/EffectPanelReuse")->Unit(benchmark::kMicrosecond)->UseRealTime();

// One drag step of a slider to the parameter's stored value (undo step and engine push included).
void BM_SliderStep(benchmark::State& state)
{
    const auto filter = hslFilter();
    const auto parameter = effectOf(filter, QStringLiteral("RAVXHSLEffect"))
                               ->parameterWithIdentifier(QStringLiteral("RedHue"));
    QXContinuousParamViewController control(parameter);
    control.setMainModel(&document());
    control.resize(214, 40);
    control.show();
    QXZevraneSliderView* slider = control.sliderView();
    const double y = slider->height() - 9;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(slider->positionForValue(0), y),
        slider->mapToGlobal(QPointF(0, y)), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(slider, &press);
    int step = 0;
    for (auto _ : state) {
        const double x = slider->positionForValue(double((step++ % 80) - 40));
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), slider->mapToGlobal(QPointF(x, y)), Qt::NoButton,
            Qt::LeftButton, {});
        QCoreApplication::sendEvent(slider, &move);
        benchmark::DoNotOptimize(parameter->value());
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, y), slider->mapToGlobal(QPointF(0, y)),
        Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(slider, &release);
    document().settle();
}
BENCHMARK(BM_SliderStep)->Name("UI/SliderToParameter")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
