// The processor's own cost per request: a preview request through QXRavxProcessor (key,
// cache lookups, queue hop, wrapping, main-thread delivery) beside the same render on the
// bare engine. The state is marked changed before every request so each one renders.
#include "BenchData.h"
#include "QXCore/ImageProcessing/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "fixtures/Fixtures.h"
#include "ravx/io/ImageReader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kWidth = 1200, kHeight = 800;

std::shared_ptr<ravx::Image> input()
{
    static std::shared_ptr<ravx::Image> image = [] {
        const std::string path = bench::dataFolder() + "/processor-1200x800.jpg";
        if (!std::filesystem::exists(path))
            fixtures::writeJpeg(path, kWidth, kHeight, fixtures::gradient(kWidth, kHeight));
        return ravx::ImageReader::instance()->readImage(path, ravx::SizeZero, ravx::ImageReader::ReadFlagsBase, {});
    }();
    return image;
}

std::shared_ptr<ravx::ImageProcessor> engineOverInput()
{
    auto engine = std::make_shared<ravx::ImageProcessor>();
    engine->addLayer(std::make_shared<ravx::ImageLayer>(input()));
    return engine;
}

// What the low-resolution request hands the engine for this input.
ravx::ImageProcessorSettings lowResSettings()
{
    ravx::ImageProcessorSettings s;
    s.roi = { 0, 0, float(kWidth), float(kHeight) };
    s.fitSize = { kWidth, kHeight };
    s.applyCrop = true;
    return s;
}

void BM_Preview_BareEngine(benchmark::State& state)
{
    auto engine = engineOverInput();
    const auto s = lowResSettings();
    engine->startProcessing(s);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->startProcessing(s));
        benchmark::DoNotOptimize(engine->getLastResultThumbnail());
    }
}
BENCHMARK(BM_Preview_BareEngine)->Name("Processor/BareEngineLowRes")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Preview_ThroughProcessor(benchmark::State& state)
{
    auto processor = QXRavxProcessor::createWithRavxProcessor(engineOverInput());
    bool done = false;
    const auto completion = [&](auto, auto, auto, auto, QSizeF, QRectF) { done = true; };
    processor->processLowResWithCompletionHandler(completion);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        processor->setNeedsDisplay();
        done = false;
        processor->processLowResWithCompletionHandler(completion);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_Preview_ThroughProcessor)->Name("Processor/LowResRequest")->Unit(benchmark::kMillisecond)->UseRealTime();

// A repeated request of the same state: answered from the caches, no render.
void BM_Preview_CacheHit(benchmark::State& state)
{
    auto processor = QXRavxProcessor::createWithRavxProcessor(engineOverInput());
    bool done = false;
    const auto completion = [&](auto, auto, auto, auto, QSizeF, QRectF) { done = true; };
    processor->processLowResWithCompletionHandler(completion);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        done = false;
        processor->processLowResWithCompletionHandler(completion);
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_Preview_CacheHit)->Name("Processor/CacheHit")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
