// The preset strip of the real window as a user waits for it, on the 24 MP JPEG with the standard
// stack on the picture and the presets going to an empty layer above it:
//   UI/PresetClickToPreview     a click on a preset's thumbnail in the strip, until the canvas has
//                               painted the picture with the preset
//   UI/PresetStripFullRefresh8  Alt-click on the layer list's add button (a new layer, active: the
//                               strip renders every visible thumbnail anew), until the first eight
//                               cells have painted their new thumbnails
#include "MainViewBenchWindow.h"
#include "BenchSteps.h"

#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/QXLayersListHeaderController.h"
#include "Classes/Presets/Panel/QXPresetCellController.h"
#include "Classes/Presets/Panel/QXPresetCollectionView.h"
#include "Classes/Presets/Panel/QXPresetGroupSelectionController.h"
#include "Classes/Presets/Panel/QXPresetGroupType.h"
#include "Classes/Presets/Panel/QXPresetViewController.h"
#include "Classes/Presets/Panel/QXPresetViewModel.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QHash>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::spin;
using mainviewbench::waitFor;

constexpr int kCells = 8;

struct StripWindow : mainviewbench::BenchWindow {
    QXPresetViewController* strip = nullptr;
    QXLayersListHeaderController* header = nullptr;

    // The strip shown with its first cells rendered, and an empty layer on top for the presets.
    bool prepare()
    {
        seedPresets();
        if (!open())
            return false;
        document->appState()->setPresetsVisible(true);
        QWidget* window = mainView()->window();
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<QXPresetViewController*>(child); found && found->model()
                && found->model()->mainModel() == document)
                strip = found;
            if (auto* list = dynamic_cast<QXLayerListViewController*>(child);
                list && list->document() == std::static_pointer_cast<QXMainModelProtocol>(document))
                header = dynamic_cast<QXLayersListHeaderController*>(list->header());
        }
        if (!strip || !header || !addLayer())
            return false;
        return waitFor([&] { return allRendered(); }, 60000);
    }
    // The shipped presets are fewer than eight: copies of them in the user's group fill the strip
    // of all presets (the benchmark's own container).
    static void seedPresets()
    {
        const auto shipped = QXPresetService::allPresetsExcludingUser(true);
        for (qsizetype i = 0; i < shipped.size() && QXPresetService::allPresets().size() < kCells + 2; ++i) {
            QVariantMap dictionary = shipped[i]->serialize();
            const QString name = QStringLiteral("Bench copy %1").arg(i + 1);
            dictionary.remove(QXPreset::kUuidKey);
            dictionary.remove(QXPreset::kDisplayNameKey);
            dictionary.insert(QXPreset::kIdentifierKey, QXPreset::identifierForName(name));
            dictionary.insert(QXPreset::kGroupIdentifierKey, QXPresetGroup::kUserGroupIdentifier);
            QXPresetService::createPresetWithDic(dictionary);
        }
        QXUserDefaults::standard().setValue(QXPresetGroupSelectionController::kSelectedIndexKey, int(QXPresetGroupTypeAllPresets));
    }
    bool allRendered() const
    {
        for (int i = 0; i < kCells; ++i)
            if (!strip->cellAt(i) || strip->cellAt(i)->thumbnail().isNull())
                return false;
        return true;
    }
    // Alt-click on the add button: a new empty adjustment layer on top, active.
    bool addLayer()
    {
        const auto count = document->imageProcessor()->layers().size();
        QTest::mouseClick(header->addLayerButton(), Qt::LeftButton, Qt::AltModifier);
        return waitFor([&] { return document->imageProcessor()->layers().size() > count; }, 10000);
    }
};

StripWindow& window()
{
    // Kept to the end of the process: both cases share it, and it outlives the application.
    static auto* instance = [] {
        auto* w = new StripWindow;
        if (!w->prepare())
            w->strip = nullptr;
        return w;
    }();
    return *instance;
}

void BM_PresetClickToPreview(benchmark::State& state)
{
    StripWindow& w = window();
    if (!w.strip) {
        bench::skipRun(state, "no preset strip with rendered thumbnails");
        return;
    }
    QXPreviewViewController* canvas = w.canvas();
    const auto layer = w.document->imageProcessor()->activeIPLayer();
    mainviewbench::PaintAfterArrival paint(canvas->imageView());
    std::shared_ptr<QXPreset> clicked;
    canvas->previewShown = [&](bool) {
        // The picture with the clicked preset, not a render asked before it was installed.
        if (clicked && layer->presetUUID() == clicked->uuid())
            paint.arrived();
    };
    int item = 0;
    bench::StepTimes steps(state);
    for (auto _ : state) {
        // Another preset than the one on the layer, so every click changes the layers.
        item = (item + 1) % kCells;
        QXPresetCellController* cell = w.strip->cellAt(item);
        clicked = w.strip->presets().value(item);
        if (!cell || !clicked) {
            state.SkipWithError("no cell to click");
            break;
        }
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(60, 40));
        const bool painted = paint.waitPainted(10000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError(paint.hasArrived() ? "the preset's preview was not painted" : "no preview with the preset came");
            break;
        }
        // The full-quality pass after it is not what the click waits for.
        spin(500);
    }
    canvas->previewShown = {};
}
BENCHMARK(BM_PresetClickToPreview)->Name("UI/PresetClickToPreview")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(14)->Repetitions(3)->ReportAggregatesOnly(true);

// Watches the strip's first cells for the first paint of a thumbnail other than the one each had.
class NewThumbnailsPainted : public QObject {
public:
    explicit NewThumbnailsPainted(QXPresetViewController* strip)
    {
        for (int i = 0; i < kCells; ++i)
            if (QXPresetCellController* cell = strip->cellAt(i)) {
                m_before.insert(cell, cell->thumbnail().cacheKey());
                cell->installEventFilter(this);
            }
    }
    ~NewThumbnailsPainted() override
    {
        for (auto it = m_before.begin(); it != m_before.end(); ++it)
            it.key()->removeEventFilter(this);
    }
    bool allPainted() const { return m_before.size() == kCells && m_painted.size() == kCells; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* cell = static_cast<QXPresetCellController*>(watched);
            const QImage shown = cell->thumbnail();
            if (!shown.isNull() && shown.cacheKey() != m_before.value(cell))
                m_painted.insert(cell, true);
        }
        return false;
    }

private:
    QHash<QXPresetCellController*, qint64> m_before;
    QHash<QXPresetCellController*, bool> m_painted;
};

void BM_PresetStripFullRefresh8(benchmark::State& state)
{
    StripWindow& w = window();
    if (!w.strip) {
        bench::skipRun(state, "no preset strip with rendered thumbnails");
        return;
    }
    const auto history = w.document->historyManager();
    bench::StepTimes steps(state);
    for (auto _ : state) {
        NewThumbnailsPainted watch(w.strip);
        QElapsedTimer timer;
        timer.start();
        const bool added = w.addLayer();
        const bool painted = added && waitFor([&] { return watch.allPainted(); }, 60000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError(added ? "the strip did not paint eight new thumbnails" : "no layer was added");
            break;
        }
        // The layer taken away again (the strip refreshes for that too), out of the timing.
        NewThumbnailsPainted undone(w.strip);
        history->undo();
        waitFor([&] { return undone.allPainted(); }, 60000);
        spin(300);
    }
    state.counters["visible"] = double(w.strip->collectionView()->visibleIndexPaths().size());
}
BENCHMARK(BM_PresetStripFullRefresh8)->Name("UI/PresetStripFullRefresh8")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(6)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
