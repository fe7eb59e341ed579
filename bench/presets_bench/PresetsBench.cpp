// A preset click as the user waits for it: the shipped preset's layers built in the background,
// installed on the active layer as one step, and the new low-resolution preview rendered, on a
// 1700-pixel picture (the preview's fit size).

#include "Classes/Presets/QXPresetHelpers.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "ravx/processor/ImageLayer.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

struct Document {
    Document()
    {
        const int width = 1700, height = 1133;
        auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { width, height });
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QColor c = QColor::fromHsvF(float(x) / float(width), 0.6f, 0.9f - 0.5f * float(y) / float(height));
                data->at(x, y) = ravx::PixelRGB<float> { float(c.redF()), float(c.greenF()), float(c.blueF()) };
            }
        history = std::make_shared<QXHistoryManager>();
        processor = QXRavxProcessor::create();
        processor->setHistoryManager(history);
        processor->setInitialLayer(
            std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(data))));
        if (!processor->useInitialLayerAsFirst())
            processor->createLayer();
        processor->setActiveLayer(processor->layers().last(), true);
        waitFor([this] { return !history->disableHistoryRegistration(); });
    }
    void renderPreview()
    {
        bool done = false;
        processor->processLowResWithCompletionHandler(
            [&](auto preview, auto, auto, auto, QSizeF, QRectF) {
                benchmark::DoNotOptimize(preview);
                done = true;
            });
        waitFor([&] { return done; });
    }
    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<QXRavxProcessor> processor;
};

Document& document()
{
    static Document doc;
    return doc;
}

void BM_PresetClick(benchmark::State& state)
{
    const auto presets = QXPresetService::allPresetsExcludingUser(true);
    if (presets.isEmpty()) {
        state.SkipWithError("no shipped presets");
        return;
    }
    Document& doc = document();
    qsizetype index = 0;
    for (auto _ : state) {
        const auto preset = presets[index++ % presets.size()];
        // Another preset than the one on the layer, so every click changes the layers.
        QXPresetHelpers::installLayersCreatedWithPreset(preset, doc.processor);
        waitFor([&] { return doc.processor->activeIPLayer()->presetUUID() == preset->uuid(); });
        doc.renderPreview();
    }
    state.counters["presets"] = double(presets.size());
}
BENCHMARK(BM_PresetClick)->Name("UI/PresetClickToPreview")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir container;
    qputenv("ZEVRANE_CONTAINER", container.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
