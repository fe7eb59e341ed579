/*
 * Exercises the operations that touch the whole layer list: merging, cropping, applying presets
 * and emptying the processor for reuse. The merge helper turns the call with a completion into one
 * that waits, and each time checks that the completion ran on the main thread and that the engine
 * list matches the tree. The tests then look at names, order, the active layer and the enabled
 * state, which also has to survive a render that fails.
 */
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXDispatch.h"
#include "LayerTestSupport.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using layertest::NotificationRecorder;
using layertest::RecordingHistory;

namespace {

// A 16 by 12 picture of one colour, which gives the merges something to render.
std::shared_ptr<QXIPImageLayer> pictureLayer()
{
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(
        std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 16, 12 }, ravx::PixelRGB<float> { 0.5f, 0.4f, 0.3f }))));
}

class WholeListTest : public testing::Test {
protected:
    void SetUp() override
    {
        layertest::useSourceResources();
        processor = QXRavxProcessor::create();
        processor->setHistoryManager(history);
        initial = pictureLayer();
        processor->setInitialLayer(initial);
    }
    // Appends one layer per name, so the first name ends up at the bottom with index 0, and the
    // indexes given to merge() follow the order of the names.
    void addLayers(const QStringList& names)
    {
        for (const QString& name : names)
            processor->addLayer(layertest::namedLayer(name));
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto& layer : processor->layers())
            list << layer->name();
        return list;
    }
    std::vector<std::shared_ptr<ravx::BaseLayer>> engineLayers()
    {
        std::vector<std::shared_ptr<ravx::BaseLayer>> list;
        processor->performOnImageProcessingQueue([&] { list = processor->cppProcessor()->layers(); }, true);
        return list;
    }
    // Merges and waits for the completion.
    std::shared_ptr<QXIPLayer> merge(const QList<qint64>& indexes, quint64 leaveState)
    {
        // The completion writes to these locals by reference, so the function must not return
        // before it has run; the wait below sees to that.
        bool done = false;
        std::shared_ptr<QXIPLayer> result;
        processor->mergeLayersWithIndexes(indexes, leaveState, [&](std::shared_ptr<QXIPLayer> layer) {
            EXPECT_TRUE(qxdispatch::isMainThread());
            result = layer;
            done = true;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
        // Asks the processor for its initial layer and does not use the fixture's field, because
        // one test clears the initial layer before it merges.
        EXPECT_EQ(engineLayers(),
                  QXRavxLayersValidation::expectedEngineLayers(processor->initialLayer(), processor->layers()));
        return result;
    }
    static QString localized(const QString& key) { return QXSLocalization::localizedStringForKey(key); }

    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
    std::shared_ptr<QXIPImageLayer> initial;
};

} // namespace

// Merges indexes 1 and 3 of five layers. L1 and Layer 5 disappear and the result takes the place
// of the upper one, which gives L0, L2, merged, L4. Its name ends in the 5 of Layer 5.
TEST_F(WholeListTest, MergeBySelectedLayersLeavesTheRestAndTakesTheirPlace)
{
    addLayers({ "L0", "L1", "L2", "Layer 5", "L4" });
    // This layer lies between the two selected ones without being selected, so the render must
    // leave it out while the list keeps it.
    const auto between = processor->layers()[2];
    const auto merged = merge({ 1, 3 }, QXRavxProcessor::kMergeLeaveSelected);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXIPImageLayer>(merged));
    EXPECT_EQ(merged->name(), localized(QXRavxProcessor::kMergedLayerNameKey) + "5");
    EXPECT_EQ(names(), (QStringList { "L0", "L2", merged->name(), "L4" }));
    EXPECT_TRUE(between->isEnabled()); // off for the render, on again afterwards
    EXPECT_EQ(processor->activeIPLayer(), merged);
}

// A stamp adds its result on top and removes nothing, so three layers become four. Rasterizing
// then replaces B at index 1 with an image layer in the same place, and the count stays four.
TEST_F(WholeListTest, StampKeepsEveryLayerAndRasterizeReplacesOne)
{
    addLayers({ "A", "B", "C" });
    const auto stamped = merge({ 0, 1, 2 }, QXRavxProcessor::kMergeLeaveStamp);
    ASSERT_TRUE(stamped);
    EXPECT_EQ(names(), (QStringList { "A", "B", "C", localized(QXRavxProcessor::kStampedLayerNameKey) }));

    const auto raster = merge({ 1 }, QXRavxProcessor::kMergeLeaveRasterize);
    ASSERT_TRUE(raster);
    EXPECT_EQ(processor->indexOfLayer(raster), 1);
    EXPECT_EQ(raster->name(), localized(QXRavxProcessor::kRasterizeLayerNameKey) + "B");
    EXPECT_EQ(processor->layers().size(), 4);
}

// All three indexes are passed, but B is disabled and so is neither merged nor removed. A and C
// become one layer, which stands above B where C was.
TEST_F(WholeListTest, MergeOfVisibleLayersKeepsTheDisabledOnes)
{
    addLayers({ "A", "B", "C" });
    processor->layers()[1]->setEnabled(false);
    const auto merged = merge({ 0, 1, 2 }, QXRavxProcessor::kMergeLeaveVisible);
    ASSERT_TRUE(merged);
    EXPECT_EQ(names(), (QStringList { "B", merged->name() }));
}

TEST_F(WholeListTest, AFailedRenderLeavesTheListAsItWas)
{
    addLayers({ "A", "B", "C" });
    // A copy of the list, so the later comparison covers the same layer objects in the same order
    // and not just their names.
    const auto before = processor->layers();
    processor->setActiveLayer(before[2]);
    // No image to render any more: the render hands out nothing.
    processor->setInitialLayer(nullptr);
    // B at index 1 is not selected and would be switched off for the render. The checks below
    // require it enabled again and C still active, although nothing was rendered.
    const auto merged = merge({ 0, 2 }, QXRavxProcessor::kMergeLeaveSelected);
    EXPECT_EQ(merged, nullptr);
    EXPECT_EQ(processor->layers(), before);
    EXPECT_TRUE(before[1]->isEnabled());
    EXPECT_EQ(processor->activeIPLayer(), before[2]);
}

// A crop has to reach the initial layer, each listed layer and the engine, and also a layer that
// is added while the crop is set. Clearing it must reach them in the same way.
TEST_F(WholeListTest, TheCropReachesEveryLayerAndTheEngine)
{
    addLayers({ "A", "B" });
    QXTCropDescription crop;
    crop.setCropRect(QRectF(2, 2, 8, 6));
    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorCropDescriptionWillChange,
                                    QXRavxProcessor::kQXImageProcessorWillRestoreFromCropState,
                                    QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange });
    processor->setCropDescription(crop);
    // Setting an equal crop again must do nothing: one history step is recorded for the two calls,
    // and no further notifications are sent.
    processor->setCropDescription(crop);
    EXPECT_EQ(history->steps.count(QXRavxProcessor::kCropApplyActionName), 1);
    EXPECT_EQ(initial->cropDescription(), crop);
    for (const auto& layer : processor->layers())
        EXPECT_EQ(layer->cropDescription(), crop);
    const auto late = layertest::namedLayer("late");
    processor->addLayer(late);
    EXPECT_EQ(late->cropDescription(), crop);
    ravx::CropDescription engineCrop;
    // The engine's crop is read on its queue, and the call waits so that the local is filled
    // before the checks.
    processor->performOnImageProcessingQueue([&] { engineCrop = processor->cppProcessor()->getCropDescription(); }, true);
    EXPECT_EQ(engineCrop.rect.width, 8);
    EXPECT_EQ(engineCrop.rect.height, 6);

    processor->setCropDescription(std::nullopt);
    processor->performOnImageProcessingQueue([&] { engineCrop = processor->cppProcessor()->getCropDescription(); }, true);
    EXPECT_TRUE(engineCrop == ravx::CropDescriptionNone);
    EXPECT_EQ(late->cropDescription(), std::nullopt);
    // Setting the crop sends two notifications and clearing it two more. Clearing starts with the
    // restore notification in place of the will-change one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.entries.size() == 4; }));
    EXPECT_EQ(recorder.names(), (QStringList { QXRavxProcessor::kQXImageProcessorCropDescriptionWillChange,
                                               QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange,
                                               QXRavxProcessor::kQXImageProcessorWillRestoreFromCropState,
                                               QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange }));
}

TEST_F(WholeListTest, PresetLayersReplaceTheFiltersOfTheTarget)
{
    addLayers({ "A", "B" });
    const auto a = processor->layers()[0];
    processor->setActiveLayer(a);
    a->addLayer(layertest::namedLayer("old"));
    // With a null target the preset goes to the active layer, A. Its filter "old" is replaced and
    // not added to, so two filters remain.
    processor->applyPresetWithLayers({ layertest::namedLayer("p1"), layertest::namedLayer("p2") }, "uuid-1", nullptr);
    ASSERT_EQ(a->layers().size(), 2);
    EXPECT_EQ(a->layers()[0]->name(), "p1");
    EXPECT_EQ(a->presetUUID(), "uuid-1");
    const auto b = processor->layers()[1];
    // An explicit target wins over the active layer: B takes the new identifier and A, although
    // active, keeps its own.
    processor->applyPresetWithLayers({ layertest::namedLayer("q") }, "uuid-2", b);
    EXPECT_EQ(b->presetUUID(), "uuid-2");
    EXPECT_EQ(a->presetUUID(), "uuid-1");

    // Without a preset the layers become filters of a new layer, which is added at the top of the
    // list.
    const auto appended = processor->applyLayers({ layertest::namedLayer("f") });
    EXPECT_EQ(processor->layers().last(), appended);
    EXPECT_EQ(appended->layers().size(), 1);
    EXPECT_EQ(engineLayers(), QXRavxLayersValidation::expectedEngineLayers(initial, processor->layers()));
}

// After the call nothing may remain: no listed layers, no active layer, and an engine list without
// even the initial layer.
TEST_F(WholeListTest, ReuseEmptiesTheProcessor)
{
    addLayers({ "A", "B" });
    processor->setActiveLayer(processor->layers()[1]);
    processor->canvasSize();
    processor->clearAndPrepareForReuse();
    EXPECT_TRUE(processor->layers().isEmpty());
    EXPECT_FALSE(processor->isLoaded());
    EXPECT_EQ(processor->activeLayer(), nullptr);
    EXPECT_TRUE(engineLayers().empty());
    // No check follows; an emptied processor just has to get through being given an empty size.
    processor->setCanvasSize(QSizeF());
}
