#include <benchmark/benchmark.h>

#include "BenchInputs.h"
#include "ravx/clone/CloneAndStampController.h"
#include "ravx/core/ThreadPool.h"

#include <memory>

using namespace ravx;

namespace {

// The benchmark picture's pixels (bench/support/BenchInputs), 6000 × 4000 floats.
std::shared_ptr<const RGBImageData> picture24()
{
    static const std::shared_ptr<const RGBImageData> data = [] {
        auto d = std::make_shared<RGBImageData>(_Size<int> { bench::kInputWidth, bench::kInputHeight });
        parallelForRows(d->height(), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < d->width(); ++x)
                    d->at(x, y) = { bench::inputValue(x, y, 0) / 255.0f, bench::inputValue(x, y, 1) / 255.0f,
                                    bench::inputValue(x, y, 2) / 255.0f };
        });
        return d;
    }();
    return data;
}

} // namespace

// One stroke of 100 dabs (radius 2 % of the short side, 80 px, half soft) across the
// picture, each batch of ten dabs followed by the redraw a canvas of 1700 px would ask for.
static void BM_Clone_Stroke24MP(benchmark::State& state)
{
    CloneAndStampController controller(picture24());
    controller.setClonePoint({ 1000, 1000 });
    controller.setStampPoint({ 2000, 1500 });
    const _Rect<float> region { 0, 0, 6000, 4000 };
    const _Size<int> view { 1700, 1133 };
    controller.getLastResult(region, view, RectZero);
    for (auto _ : state) {
        controller.beginStroke();
        for (int i = 0; i < 100; ++i) {
            controller.paint({ (2000.0f + 20.0f * float(i)) / 6000.0f, 1500.0f / 4000.0f }, { 0.02f, 1.0f, 0.5f });
            if (i % 10 == 9)
                benchmark::DoNotOptimize(controller.getLastResult(region, view, controller.getWorkingImageUpdateRect()));
        }
        controller.endStroke();
    }
    state.counters["dabs/s"] = benchmark::Counter(100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Clone_Stroke24MP)->Name("Clone/Stroke24MP")->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole painted picture handed out for the new layer.
static void BM_Clone_FullResult24MP(benchmark::State& state)
{
    CloneAndStampController controller(picture24());
    for (auto _ : state)
        benchmark::DoNotOptimize(controller.getFullResult(false));
}
BENCHMARK(BM_Clone_FullResult24MP)->Name("Clone/FullResult24MP")->Unit(benchmark::kMillisecond)->UseRealTime();
