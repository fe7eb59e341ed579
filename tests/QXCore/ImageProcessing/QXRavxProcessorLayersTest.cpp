/*
 * Checks that the layer list of a processor and the list held by its engine stay in step through
 * each kind of change. A fixture templated on the processor class builds a processor with a
 * recording history and an initial image, and reads the engine's list on the image processing
 * queue. Tests change the list through the processor, then compare that reading with the list
 * computed from the tree, or look at names, history steps, the active layer and notifications.
 * History steps are read straight after a call, while list notifications are waited for.
 */
#include "Frameworks/QXServices/QXSLocalization.h"
#include "LayerTestSupport.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXSharpenParameters.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFirst.h"
#include "QXCore/ImageProcessing/Layers/QXLayerSettings.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using layertest::NotificationRecorder;
using layertest::RecordingHistory;

namespace {

// Exposes the list itself, to put the tree out of step with the engine on purpose.
class OpenProcessor : public QXRavxProcessor {
public:
    using QXRavxProcessor::mutableLayers;

protected:
    // Lets code of the base class, such as create<P>(), reach the protected constructor; without
    // it the fixture could not build this type.
    friend class QXRavxProcessor;
    OpenProcessor() = default;
};

// Builds an image layer around an 8 by 6 picture of default pixels. The content does not matter
// here, since the tests compare layer pointers and order and never look at pixels.
std::shared_ptr<QXIPImageLayer> pictureLayer()
{
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(
        ravx::Image::create(std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 8, 6 }, ravx::PixelRGB<float> {}))));
}

// Takes the base name from the same localization key as the processor, so the expected names hold
// in whatever language the resources supply. adjustmentName(4) is that base name, a space and 4.
QString adjustmentName(int n)
{
    return QStringLiteral("%1 %2").arg(QXSLocalization::localizedStringForKey(QXRavxProcessor::kAdjustmentLayerNameKey)).arg(n);
}

// Templated so that the same setup and helpers serve a processor that keeps the initial layer
// outside its list and one that keeps it at index 0.
template <typename P> class ListFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that the resources are in place before the processor is created and
        // before names and limits are read from them.
        layertest::useSourceResources();
        processor = QXRavxProcessor::create<P>();
        processor->setHistoryManager(history);
        // Kept as a member because treeLayers() computes the expected list from it. A test that
        // installs another initial layer must update this field too, or the comparison runs
        // against the old one.
        initial = pictureLayer();
        processor->setInitialLayer(initial);
    }

    // The engine list once the queue has drained, against the tree's pre-order.
    std::vector<std::shared_ptr<ravx::BaseLayer>> engineLayers()
    {
        std::vector<std::shared_ptr<ravx::BaseLayer>> list;
        // The last argument makes the call wait for the block. That is what allows the block to
        // fill a local by reference and the next line to return it.
        processor->performOnImageProcessingQueue([&] { list = processor->cppProcessor()->layers(); }, true);
        return list;
    }
    std::vector<std::shared_ptr<ravx::BaseLayer>> treeLayers() const
    {
        // The expected order comes from the validation helper and is not written out by hand, so
        // tests with nested filters need no list of their own.
        return QXRavxLayersValidation::expectedEngineLayers(initial, processor->layers());
    }
    std::vector<unsigned long> engineLevels()
    {
        // Reads the level of each engine layer in list order, so the result lines up entry by
        // entry with engineLayers().
        std::vector<unsigned long> levels;
        for (const auto& layer : engineLayers())
            levels.push_back(layer->level());
        return levels;
    }
    // A top-level layer holding `filters` filters, the first with a filter of its own.
    std::shared_ptr<QXIPLayer> layerWithFilters(const QString& name, int filters)
    {
        // With "A" and 2 this gives A holding A.f0 and A.f1, with A.f0.g inside A.f0: four layers
        // on three levels. With 0 filters the layer stays bare.
        auto layer = layertest::namedLayer(name);
        for (int i = 0; i < filters; ++i) {
            auto filter = layertest::namedLayer(QStringLiteral("%1.f%2").arg(name).arg(i));
            if (i == 0)
                filter->addLayer(layertest::namedLayer(name + QStringLiteral(".f0.g")));
            layer->addLayer(filter);
        }
        return layer;
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto& layer : processor->layers())
            list << layer->name();
        return list;
    }

    std::shared_ptr<P> processor;
    std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
    std::shared_ptr<QXIPImageLayer> initial;
};

using LayerListTest = ListFixture<OpenProcessor>;
using CurrentEditorListTest = ListFixture<QXZivezor18Processor>;

} // namespace

// The highest number among the top-level layers decides the next name. With 1 and 3 in the list
// and 9 on a filter, the new layer gets 4, and the gap at 2 stays unused.
TEST_F(LayerListTest, NewLayersAreNumberedPastTheLargestTopLevelNumber)
{
    processor->addLayer(layertest::namedLayer(adjustmentName(1)));
    processor->addLayer(layertest::namedLayer(adjustmentName(3)));
    processor->layers()[0]->addLayer(layertest::namedLayer(adjustmentName(9))); // filters do not count
    const auto fourth = processor->createLayer();
    EXPECT_EQ(fourth->name(), adjustmentName(4));
    EXPECT_EQ(history->steps.last(), QXRavxProcessor::kNewAdjustmentLayerActionFormat.arg(adjustmentName(4)));

    // A number that is not one counts as 0; an unknown base starts at the first number.
    processor->addLayer(layertest::namedLayer(QXSLocalization::localizedStringForKey(QXRavxProcessor::kAdjustmentLayerNameKey)
                                              + QStringLiteral(" x")));
    // No layer is called Photo, so the second argument is used as it stands and gives "Photo 2".
    // In the next check layers with the base name exist, so the argument 1 is ignored and the
    // largest number, 4, leads to 5.
    EXPECT_EQ(processor->incrementedLayerName(QStringLiteral("Photo"), 2), QStringLiteral("Photo 2"));
    EXPECT_EQ(processor->incrementedLayerName(QXSLocalization::localizedStringForKey(QXRavxProcessor::kAdjustmentLayerNameKey), 1),
              adjustmentName(5));

    // Gaps are not reused, but an emptied list starts again at 1.
    while (processor->layers().size() > 1)
        processor->removeLastLayer();
    // The loop stops at one layer because an ordinary removal refuses the last one, as the test of
    // refused operations shows for removeLayer(). The forced call takes that layer out as well.
    processor->forceRemoveLastLayer();
    EXPECT_TRUE(processor->layers().isEmpty());
    EXPECT_EQ(processor->createLayer()->name(), adjustmentName(1));
    // The base class makes an adjustment layer for image content too.
    EXPECT_EQ(processor->createImageLayerAtIndex(1)->layerType(), QXIPLayerFactory::kQXLayerTypeAdjustment);
}

// Runs insert, move, duplicate and remove on layers with nested filters and compares both lists
// after each. A has four layers in its subtree, B three and C one, so with the initial layer the
// engine holds nine after the inserts.
TEST_F(LayerListTest, TheEngineListFollowsEveryChangeOfTheList)
{
    const auto a = layerWithFilters(QStringLiteral("A"), 2);
    const auto b = layerWithFilters(QStringLiteral("B"), 1);
    const auto c = layerWithFilters(QStringLiteral("C"), 0);
    // Reads the processor afresh on each call, and the step name goes into the failure text to
    // tell which change broke the match.
    const auto check = [&](const char* step) {
        EXPECT_EQ(engineLayers(), treeLayers()) << step;
        // Levels: the initial layer and every top-level layer at 0, filters below their layer.
        std::vector<unsigned long> levels;
        for (const auto& top : processor->layers())
            for (const auto& entry : top->ravxWaySublayers())
                levels.push_back(entry->level());
        // ravxWaySublayers() yields a top-level layer together with its filters, so the one entry
        // still lacking is the initial layer, whose level 0 goes to the front.
        levels.insert(levels.begin(), 0);
        EXPECT_EQ(engineLevels(), levels) << step;
    };
    processor->addLayer(a);
    processor->addLayer(b);
    // Inserting at 0 pushes A and B up by one, which gives C, A, B.
    processor->addLayer(c, 0);
    check("insert");
    EXPECT_EQ(names(), (QStringList { "C", "A", "B" }));

    // A layer with filters moves with all of them.
    processor->moveLayer(a, 2);
    EXPECT_EQ(names(), (QStringList { "C", "B", "A" }));
    check("move up");
    // From C, B, A the layer goes back to the bottom, giving A, C, B. Moving down is tried apart
    // from moving up because the layers to step over lie on the other side of the moved block.
    processor->moveLayer(a, 0);
    check("move down");
    EXPECT_EQ(history->steps.last(), QXRavxProcessor::kMovedToPositionActionFormat.arg("A") + "|1");

    // The copy lands directly above B, so the list is A, C, B, copy. Removing A and then the copy
    // leaves C and B, which the last check expects.
    const auto copy = processor->duplicateLayer(b);
    ASSERT_TRUE(copy);
    check("duplicate");
    processor->removeLayer(a);
    check("remove");
    processor->removeLayer(copy);
    check("remove copy");
    EXPECT_EQ(names(), (QStringList { "C", "B" }));
}

// Each call below has an argument that must be turned down: a null layer, an index past the end, a
// layer that is not in the list, or the removal of the last layer. None may alter the list, the
// history or the engine.
TEST_F(LayerListTest, RefusedOperationsChangeNothingAndRegisterNothing)
{
    const auto a = layertest::namedLayer("A");
    processor->addLayer(a);
    const auto outsider = layertest::namedLayer("X");
    // Counted after the one valid insert, so any later growth comes from a call that should have
    // been refused.
    const qsizetype steps = history->steps.size();
    processor->addLayer(nullptr);
    processor->addLayer(outsider, 5);
    processor->moveLayer(a, 1); // index equal to the count
    processor->moveLayer(outsider, 0);
    processor->removeLayer(a); // the last remaining layer
    processor->removeLayer(outsider);
    EXPECT_FALSE(processor->duplicateLayer(outsider));
    processor->setActiveLayer(outsider);
    EXPECT_EQ(names(), QStringList { "A" });
    EXPECT_EQ(history->steps.size(), steps);
    EXPECT_EQ(engineLayers(), treeLayers());
}

// Layers up to and including the active one count as active, those above it do not. With index 1
// active among four layers the flags are true, true, false, false, and the engine layers' enabled
// state has to follow them.
TEST_F(LayerListTest, LayersAboveTheActiveOneAreMarkedInactive)
{
    for (const char* name : { "0", "1", "2", "3" })
        processor->addLayer(layertest::namedLayer(name));
    const auto list = processor->layers();
    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorActiveLayerDidChange });
    processor->setActiveLayer(list[1]);
    EXPECT_EQ(history->steps.last(), QXRavxProcessor::kActivatedActionFormat.arg("1"));
    std::vector<bool> active, engineEnabled;
    for (const auto& layer : list)
        active.push_back(layer->isActive());
    EXPECT_EQ(active, (std::vector<bool> { true, true, false, false }));
    // The engine layers are read on the processing queue, and the call waits, so the vector is
    // complete before it is compared.
    processor->performOnImageProcessingQueue(
        [&] {
            for (const auto& layer : list)
                engineEnabled.push_back(layer->cppLayer()->isEnabled());
        },
        true);
    EXPECT_EQ(engineEnabled, active);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.entries.size() == 1; }));

    // Moving the active layer up keeps the marking in step with the new order.
    processor->moveLayer(list[1], 3);
    // The order is now 0, 2, 3, 1, with the active layer on top and nothing above it, so all four
    // flags are true. The loop asks the processor again because the local list still holds the old
    // order.
    active.clear();
    for (const auto& layer : processor->layers())
        active.push_back(layer->isActive());
    EXPECT_EQ(active, (std::vector<bool> { true, true, true, true }));
}

// Removing active layer 2 hands the role to layer 1 below it. Layer 0 has nothing below, so
// removing it while active hands the role to layer 1, the new bottom.
TEST_F(LayerListTest, RemovingTheActiveLayerSelectsTheOneBelowOrTheNewBottom)
{
    for (const char* name : { "0", "1", "2" })
        processor->addLayer(layertest::namedLayer(name));
    // This copy keeps the layers alive and at their old indexes, so list[1] means the same layer
    // after both removals.
    auto list = processor->layers();
    processor->setActiveLayer(list[2]);
    processor->removeLayer(list[2]);
    EXPECT_EQ(processor->activeIPLayer(), list[1]);
    processor->setActiveLayer(list[0]);
    processor->removeLayer(list[0]);
    EXPECT_EQ(processor->activeIPLayer(), list[1]);
    EXPECT_EQ(names(), QStringList { "1" });
}

TEST_F(LayerListTest, EditedLayerFollowsTheActiveOneAndLeavesWithItsLayer)
{
    const auto a = layertest::namedLayer("A");
    const auto b = layerWithFilters("B", 1);
    processor->addLayer(a);
    processor->addLayer(b);
    NotificationRecorder recorder(
        { QXRavxProcessor::kQXImageProcessorEditedLayerWillChange, QXRavxProcessor::kQXImageProcessorEditedLayerDidChange });
    processor->setEditedLayer(a);
    // Checked without waiting, so both notifications must have been recorded, in this order, by
    // the time setEditedLayer() returns.
    EXPECT_EQ(recorder.names(), (QStringList { QXRavxProcessor::kQXImageProcessorEditedLayerWillChange,
                                               QXRavxProcessor::kQXImageProcessorEditedLayerDidChange }));
    // Activating another layer takes the edited layer along, from a to b, without a call to
    // setEditedLayer().
    processor->setActiveLayer(b);
    EXPECT_EQ(processor->editedLayer(), b);

    // Editing one of b's filters: removing b clears it.
    const auto filter = b->layers()[0];
    // The edited layer is now a child of b and not b itself, so its removal has to be noticed
    // through the parent. As b was active too, a becomes active in its place.
    processor->setEditedLayer(filter);
    processor->removeLayer(b);
    EXPECT_EQ(processor->editedLayer(), nullptr);
    EXPECT_EQ(processor->activeIPLayer(), a);
}

TEST_F(LayerListTest, DuplicateSitsAboveItsSourceWithFiltersAndTransform)
{
    const auto a = layerWithFilters("A", 2);
    processor->addLayer(a);
    processor->addLayer(layertest::namedLayer("Top"));
    ravx::ImageTransformSettings transform;
    transform.transformMode = 1;
    transform.transform.tX = 12;
    // The transform is set on the engine layer, on its own queue, and not through the tree. The
    // copy can therefore have these values only if duplication carries the engine layer's settings
    // over.
    processor->performOnImageProcessingQueue([&] { a->cppLayer()->setTransformSettings(transform); }, true);

    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorLayersListDidChange });
    const auto copy = processor->duplicateLayer(a);
    ASSERT_TRUE(copy);
    // The source stays at 0 and the copy takes 1, which pushes Top to 2. The copy also becomes the
    // active layer.
    EXPECT_EQ(processor->indexOfLayer(copy), 1);
    EXPECT_EQ(processor->activeIPLayer(), copy);
    EXPECT_EQ(copy->name(), QXSLocalization::localizedStringForKey(QXRavxProcessor::kCopyOfPrefixKey) + " A");
    EXPECT_TRUE(history->steps.contains(QXRavxProcessor::kDuplicatedActionFormat.arg("A")));
    ASSERT_EQ(copy->layers().size(), 2);
    EXPECT_EQ(copy->layers()[0]->layers().size(), 1);
    // The copied filter needs an engine layer of its own. A shared one would stand twice in the
    // engine list, and a change to the copy would reach the source.
    EXPECT_NE(copy->layers()[0]->cppLayer(), a->layers()[0]->cppLayer());
    ravx::ImageTransformSettings copied;
    processor->performOnImageProcessingQueue([&] { copied = copy->cppLayer()->transformSettings(); }, true);
    EXPECT_EQ(copied.transformMode, 1);
    EXPECT_EQ(copied.transform.tX, 12);
    EXPECT_EQ(engineLayers(), treeLayers());
    // One list notification, with the copy's index.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !recorder.entries.isEmpty(); }));
    // The wait above ends at the first notification. Running the event loop a little longer gives
    // a surplus one time to arrive, so the count of 1 means something.
    testsupport::spinEventLoop(10);
    ASSERT_EQ(recorder.entries.size(), 1);
    EXPECT_EQ(layertest::indexes(recorder.entries[0].userInfo.value(QXRavxProcessor::kQXImageProcessorAddedLayersIndexes)),
              QList<qint64> { 1 });
}

// Four changes give four entries: add A, add B at 0, move B to 1, remove A. The second entry
// carries index 0 for B, and the fourth carries 0 as well, since the move had put A at the bottom.
TEST_F(LayerListTest, ListNotificationsCarryIndexesAndStopWhileNotifyIsOff)
{
    NotificationRecorder recorder({ QXRavxProcessor::kQXImageProcessorLayersListDidChange,
                                    QXRavxProcessor::kQXImageProcessorLayersArrangementDidChange });
    const auto a = layertest::namedLayer("A");
    const auto b = layertest::namedLayer("B");
    processor->addLayer(a);
    processor->addLayer(b, 0);
    processor->moveLayer(b, 1);
    processor->removeLayer(a);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.entries.size() == 4; }));
    EXPECT_EQ(layertest::indexes(recorder.entries[1].userInfo.value(QXRavxProcessor::kQXImageProcessorAddedLayersIndexes)),
              QList<qint64> { 0 });
    EXPECT_EQ(recorder.entries[2].name, QXRavxProcessor::kQXImageProcessorLayersArrangementDidChange);
    EXPECT_EQ(layertest::indexes(recorder.entries[3].userInfo.value(QXRavxProcessor::kQXRemovedLayersIndexes)),
              QList<qint64> { 0 });

    NotificationRecorder state({ QXRavxProcessor::kQXImageProcessorStateDidChange });
    // Emptied so that the later check speaks only of what happens while notifying is off.
    recorder.entries.clear();
    processor->setNotify(false);
    processor->addLayer(layertest::namedLayer("C"));
    processor->removeLastLayer();
    // An absent notification can be shown only by giving it time to arrive. The engine must have
    // followed the add and the removal all the same.
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(recorder.entries.isEmpty());
    EXPECT_TRUE(state.entries.isEmpty());
    EXPECT_EQ(engineLayers(), treeLayers());
}

TEST_F(LayerListTest, LimitsAreAskedNotEnforced)
{
    const quint64 maxLayers = QXLayerSettings::settings().maxLayersCount();
    const quint64 maxFilters = QXLayerSettings::settings().maxFiltersCount();
    // Also bounds the loop below, which adds layers until the limit is reached.
    ASSERT_LT(maxLayers, 100u); // the resources hold a limit
    while (quint64(processor->layers().size()) < maxLayers) {
        EXPECT_TRUE(processor->canAddNewLayers());
        processor->addLayer(layertest::namedLayer("L"));
    }
    EXPECT_FALSE(processor->canAddNewLayers());
    // The limit is reached and the layer still goes in, so the list ends at one more than the
    // maximum. Callers have to ask canAddNewLayers() first.
    processor->addLayer(layertest::namedLayer("over"));
    EXPECT_EQ(quint64(processor->layers().size()), maxLayers + 1);

    const auto active = processor->layers()[0];
    // canAddNewFilters() answers for the active layer, so the layer that is being filled has to be
    // active.
    processor->setActiveLayer(active);
    ASSERT_LT(maxFilters, 100u);
    while (quint64(active->layers().size()) < maxFilters) {
        EXPECT_TRUE(processor->canAddNewFilters());
        active->addLayer(layertest::namedLayer("f"));
    }
    EXPECT_FALSE(processor->canAddNewFilters());
}

// The search goes down from the active layer. With picture, adjust and disabledPicture in the list
// and the top one active, it passes the disabled picture and the adjustment layer and ends at
// picture.
TEST_F(LayerListTest, TextureLayerIsTheNearestEnabledPictureAtOrBelowTheActiveLayer)
{
    const auto picture = pictureLayer();
    picture->setName("picture");
    const auto disabledPicture = pictureLayer();
    processor->addLayer(picture);
    processor->addLayer(layertest::namedLayer("adjust"));
    processor->addLayer(disabledPicture);
    disabledPicture->setEnabled(false);
    EXPECT_EQ(processor->getLastTextureLayer(), nullptr); // no active layer
    processor->setActiveLayer(disabledPicture);
    EXPECT_EQ(processor->getLastTextureLayer(), picture);
    // The order becomes adjust, disabledPicture, picture. With adjust active both pictures lie
    // above it and do not count, so the search falls back to the initial layer.
    processor->moveLayer(picture, 2);
    processor->setActiveLayer(processor->layers()[0]); // the adjustment layer, now at the bottom
    EXPECT_EQ(processor->getLastTextureLayer(), initial);
}

TEST_F(LayerListTest, AFailedValidationIsRetriedOnTheMainThread)
{
    const auto good = layertest::namedLayer("good");
    processor->addLayer(good);
    // A tree layer without an engine layer: the list cannot be carried over in full, which makes
    // the validation fail.
    const auto gap = std::make_shared<QXIPLayer>(std::shared_ptr<ravx::BaseLayer>());
    processor->addLayer(gap);
    // The engine holds the layers before the gap only.
    EXPECT_EQ(engineLayers(), (std::vector<std::shared_ptr<ravx::BaseLayer>> { initial->cppLayer(), good->cppLayer() }));
    const auto later = layertest::namedLayer("later");
    // Swaps the gap at index 1 directly in the list, so none of the processor's own insert code
    // runs. Parent and engine processor therefore have to be set by hand.
    processor->mutableLayers().replace(1, later);
    later->setParent(processor);
    later->setProcessor(processor->cppProcessor());
    // No further change of the list: only the retry brings the engine in line.
    ASSERT_TRUE(testsupport::waitUntil([&] { return engineLayers() == treeLayers(); }));
}

TEST_F(LayerListTest, ClearingTheInitialLayerUnloadsAndEmptiesTheEngine)
{
    processor->addLayer(layertest::namedLayer("A"));
    ASSERT_TRUE(processor->isLoaded());
    processor->setInitialLayer(nullptr);
    EXPECT_FALSE(processor->isLoaded());
    EXPECT_EQ(processor->initialLayer(), nullptr);
    // The list of layers is kept when the image goes. The expectation is computed with a null
    // initial layer, in the same way as for the other tests, and not written out.
    EXPECT_EQ(engineLayers(), QXRavxLayersValidation::expectedEngineLayers(nullptr, processor->layers()));
}

// Here the initial layer is an entry of the list itself, so index 0 is taken and creating a layer
// there returns null. User layers start at index 1, and image content gets a real image layer,
// unlike in the base class.
TEST_F(CurrentEditorListTest, TheInitialLayerLeadsTheListAndStays)
{
    ASSERT_EQ(processor->layers().size(), 1);
    EXPECT_EQ(processor->layers()[0], initial);
    EXPECT_EQ(processor->createLayerAtIndex(0), nullptr);
    const auto first = processor->createLayerAtIndex(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->layerType(), QXIPLayerFactory::kQXLayerTypeAdjustment);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXIPImageLayer>(processor->createImageLayerAtIndex(2)));
    EXPECT_FALSE(processor->canRemoveLayer(initial));
    EXPECT_FALSE(processor->canEditLayer(initial));
    EXPECT_TRUE(processor->canEditLayer(first));
    EXPECT_EQ(engineLayers(), treeLayers());

    // A new image replaces the old one at the bottom, the stack above stays.
    const auto replacement = pictureLayer();
    processor->setInitialLayer(replacement);
    // treeLayers() reads this member, so without the update the expected list would still start
    // with the old image.
    initial = replacement;
    ASSERT_EQ(processor->layers().size(), 3);
    EXPECT_EQ(processor->layers()[0], replacement);
    EXPECT_EQ(processor->layers()[1], first);
    EXPECT_EQ(engineLayers(), treeLayers());
}

// Level 0 must give no layer and leave the list empty. Level 2 gives one layer with a single
// effect and no filters, whose first four parameters are compared with the values of that level.
TEST_F(LayerListTest, SharpenLayerTakesTheLevelsFourValuesInOrder)
{
    EXPECT_FALSE(processor->createSharpenLayerWithLevel(0, 0));
    EXPECT_TRUE(processor->layers().isEmpty());
    const auto values = QXSharpenParameters::sharpenParametersForLevel(2, false);
    ASSERT_TRUE(values);
    const auto layer = processor->createSharpenLayerWithLevel(2, 0);
    ASSERT_TRUE(layer);
    EXPECT_EQ(processor->layers().size(), 1);
    EXPECT_TRUE(layer->layers().isEmpty());
    ASSERT_EQ(layer->effects().size(), 1);
    const auto parameters = layer->effects().first()->parameters();
    // Guards the indexing below. The effect may have more than four parameters; only the first
    // four are compared.
    ASSERT_GE(parameters.size(), 4);
    // The order matters: amount, radius, masking and dehalo must match the effect's parameters 0
    // to 3.
    const double expected[] = { values->amount(), values->radius(), values->masking(), values->dehalo() };
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(parameters[i]->value(), expected[i]) << i;
    EXPECT_EQ(treeLayers(), engineLayers());
}
