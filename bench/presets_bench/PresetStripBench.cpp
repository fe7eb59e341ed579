// The preset strip as the user waits for it: one thumbnail rendered on the low-resolution copy
// at 340 × 230, a full refresh of the eight cells a window shows, and one scroll step of the
// strip to its repainted cells.

#include "bench/presets_bench/BenchPicture.h"

#include "Classes/Presets/Cache/QXPresetImageCache.h"
#include "Classes/Presets/Panel/QXPresetCellController.h"
#include "Classes/Presets/Panel/QXPresetCollectionView.h"
#include "Classes/Presets/Panel/QXThumbnailManager.h"
#include "Classes/Presets/QXLayerManager.h"
#include "Platform/QXOperation.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "ravx/processor/ImageLayer.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using presetsbench::waitFor;

// The picture as the strip's delegate, with the renderer over it.
struct Strip : presetsbench::Picture, QXThumbnailManagerDelegate {
    Strip()
    {
        manager = std::make_unique<QXThumbnailManager>(this, &cache);
        presets = QXPresetService::allPresetsExcludingUser(true);
    }
    std::shared_ptr<QXRavxProcessor> thumbnailManagerWantsImageProcessor(QXThumbnailManager&) override { return processor; }
    void thumbnailManagerDidUpdate(QXThumbnailManager&) override { ++updates; }
    // The preset's layers in thumbnail mode, as a cell model builds them.
    QXThumbnailGenerating::Layers layersFor(const std::shared_ptr<QXPreset>& preset)
    {
        return QXLayerManager::createLayersWithPreset(*preset, manager->presetProcessor()->activeIPLayer(), true);
    }
    bool prepare()
    {
        const int before = updates;
        manager->updateThumbnails(true);
        return waitFor([&] { return updates > before; });
    }

    QTemporaryDir folder;
    QXPresetImageCache cache { folder.path() };
    std::unique_ptr<QXThumbnailManager> manager;
    QXPresetService::Presets presets;
    int updates = 0;
};

Strip& strip()
{
    static Strip instance;
    return instance;
}

void BM_Thumbnail(benchmark::State& state)
{
    Strip& s = strip();
    if (s.presets.isEmpty() || !s.prepare()) {
        state.SkipWithError("no shipped presets or no thumbnail processor");
        return;
    }
    qint64 n = 0;
    for (auto _ : state) {
        const auto preset = s.presets[n % s.presets.size()];
        const auto layers = s.layersFor(preset);
        bool done = false;
        // Held as a cell model holds it: a delivery nobody holds any more is withdrawn.
        const auto delivery = s.manager->createThumbnailFromLayers(layers, QSizeF(340, 230), QStringLiteral("bench-%1").arg(n++),
                                             [&](const QImage& image) {
                                                 benchmark::DoNotOptimize(image);
                                                 done = true;
                                             });
        waitFor([&] { return done; });
    }
}
BENCHMARK(BM_Thumbnail)->Name("Presets/Thumbnail340x230")->Unit(benchmark::kMillisecond)->UseRealTime();

// From the clearing request (its 0.2 s coalescing delay included) to eight thumbnails delivered.
void BM_FullRefresh(benchmark::State& state)
{
    Strip& s = strip();
    if (s.presets.isEmpty()) {
        state.SkipWithError("no shipped presets");
        return;
    }
    for (auto _ : state) {
        if (!s.prepare()) {
            state.SkipWithError("no thumbnail processor");
            return;
        }
        int delivered = 0;
        std::vector<std::shared_ptr<QXOperation>> deliveries;
        for (int i = 0; i < 8; ++i)
            deliveries.push_back(s.manager->createThumbnailFromLayers(s.layersFor(s.presets[i % s.presets.size()]), QSizeF(340, 230),
                                                 QStringLiteral("refresh-%1").arg(i), [&](const QImage&) { ++delivered; }));
        waitFor([&] { return delivered == 8; });
    }
}
BENCHMARK(BM_FullRefresh)->Name("Presets/StripRefresh8")->Unit(benchmark::kMillisecond)->UseRealTime();

// One wheel-sized scroll step of a strip of 60 cells with thumbnails, to the painted viewport.
void BM_StripScroll(benchmark::State& state)
{
    struct Cells : QXPresetCollectionViewDelegate {
        QImage thumbnail { 340, 230, QImage::Format_RGB32 };
        int numberOfItems(QXPresetCollectionView&) override { return 60; }
        QWidget* cellForItem(QXPresetCollectionView&, int) override
        {
            auto* cell = new QXPresetCellController;
            cell->fillWithThumbnail(thumbnail, false);
            return cell;
        }
    } cells;
    cells.thumbnail.fill(QColor(90, 120, 160));
    QXPresetCollectionView view(&cells);
    view.resize(1400, 128);
    view.show();
    view.reloadData();
    waitFor([] { return false; }, 100); // shown and laid out before the first step
    QScrollBar* bar = view.horizontalScrollBar();
    int step = 120;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_StripScroll)->Name("Presets/StripScroll")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
