// The processor's own cost per request: a preview request through QXRavxProcessor (key,
// cache lookups, queue hop, wrapping, main-thread delivery) beside the same render on the
// bare engine. The processor's result caches are emptied before every request so each one
// renders (marking the state changed leaves its key, and so its cached preview, as it was).
#include "BenchCpu.h"
#include "BenchData.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "fixtures/Fixtures.h"
#include "ravx/io/ImageReader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Argument 0: a 1200 × 800 JPEG; argument 1: 16 × 16, where the render costs next to nothing
// and the difference of the two cases is the processor's own cost.
int sideOf(const benchmark::State& state, bool width)
{
    return state.range(0) == 0 ? (width ? 1200 : 800) : 16;
}

std::shared_ptr<ravx::ImageProcessor> engineOverInput(const benchmark::State& state)
{
    const int w = sideOf(state, true), h = sideOf(state, false);
    const std::string path = bench::dataFolder() + "/processor-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
    if (!std::filesystem::exists(path))
        fixtures::writeJpeg(path, w, h, fixtures::gradient(w, h));
    auto engine = std::make_shared<ravx::ImageProcessor>();
    engine->addLayer(std::make_shared<ravx::ImageLayer>(
        ravx::ImageReader::instance()->readImage(path, ravx::SizeZero, ravx::ImageReader::ReadFlagsBase, {})));
    return engine;
}

// What the low-resolution request hands the engine for this input.
ravx::ImageProcessorSettings lowResSettings(const benchmark::State& state)
{
    ravx::ImageProcessorSettings s;
    s.roi = { 0, 0, float(sideOf(state, true)), float(sideOf(state, false)) };
    s.fitSize = { sideOf(state, true), sideOf(state, false) };
    s.applyCrop = true;
    return s;
}

void BM_Preview_BareEngine(benchmark::State& state)
{
    auto engine = engineOverInput(state);
    const auto s = lowResSettings(state);
    engine->startProcessing(s);
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->startProcessing(s));
        benchmark::DoNotOptimize(engine->getLastResultThumbnail());
    }
}
BENCHMARK(BM_Preview_BareEngine)->Name("Processor/BareEngineLowRes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Preview_ThroughProcessor(benchmark::State& state)
{
    auto processor = QXRavxProcessor::createWithRavxProcessor(engineOverInput(state));
    bool done = false;
    const auto completion = [&](auto, auto, auto, auto, QSizeF, QRectF) { done = true; };
    processor->processLowResWithCompletionHandler(completion);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        processor->previewsCache().removeAllObjects();
        processor->thumbnailsCache().removeAllObjects();
        done = false;
        processor->processLowResWithCompletionHandler(completion);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_Preview_ThroughProcessor)->Name("Processor/LowResRequest")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A repeated request of the same state: answered from the caches, no render.
void BM_Preview_CacheHit(benchmark::State& state)
{
    auto processor = QXRavxProcessor::createWithRavxProcessor(engineOverInput(state));
    bool done = false;
    const auto completion = [&](auto, auto, auto, auto, QSizeF, QRectF) { done = true; };
    processor->processLowResWithCompletionHandler(completion);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        done = false;
        processor->processLowResWithCompletionHandler(completion);
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_Preview_CacheHit)->Name("Processor/CacheHit")->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
