// A preset click as the user waits for it: the shipped preset's layers built in the background,
// installed on the active layer as one step, and the new low-resolution preview rendered, on a
// 1700-pixel picture (the preview's fit size).

#include "bench/presets_bench/BenchPicture.h"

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

using presetsbench::waitFor;

struct Document : presetsbench::Picture {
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
BENCHMARK(BM_PresetClick)->Name("Presets/ClickToPreview")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
