// A twin processor (a synchronised copy) follows the edits of the document's processor: the
// layers are paired position by position and every change of a leader reaches its follower
// through the follower's own setters, down to the engine.
#include "LayerTestSupport.h"
#include "Platform/QXDispatch.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLensCorrectionSettingsProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "Frameworks/QXServices/QXLogger.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QTemporaryDir>


#include <gtest/gtest.h>

using layertest::RecordingHistory;

namespace {

using Layer = std::shared_ptr<QXIPLayer>;

// The order matters: tests name a filter by its index here, so 0 is the light filter, 1 the colour
// filter and 2 the vignette.
const QStringList kFilters { QStringLiteral("LightAdjustmentLayer"), QStringLiteral("ColorAdjustmentLayer"),
                             QStringLiteral("VignetteAdjustmentLayer") };

// Each call builds its own blank image of 8 by 6 pixels, so the leader and the twin never share an
// engine layer and an equal value must have been carried across.
std::shared_ptr<QXIPImageLayer> pictureLayer()
{
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(
        ravx::Image::create(std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 8, 6 }, ravx::PixelRGB<float> {}))));
}

Layer catalogueLayer(const QString& identifier)
{
    return QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(identifier);
}

// A slider of the layer's first effect that can move off its default.
std::shared_ptr<QXIPParameter> slider(const Layer& layer)
{
    // Takes the first match in effect order. Called on a leader and on its follower it finds
    // parameters at the same place, because both layers were made from the same identifier.
    for (const auto& effect : layer->effects())
        for (const auto& parameter : effect->parameters())
            if (parameter->maxValue() > parameter->defaultValue() + 0.2)
                return parameter;
    // Null when no parameter has more than 0.2 of room above its default.
    return nullptr;
}

// Adds nothing to the protocol. The tests only compare pointers, to see that the follower holds
// the leader's very object.
class Settings : public QXLensCorrectionSettingsProtocol { };

// Builds two processors of the same shape by separate calls, so that pairing has only positions to
// go by. Tests with several cases call SetUp again to get a fresh, unpaired leader and twin.
class TwinProcessorTest : public testing::Test {
protected:
    void SetUp() override
    {
        layertest::useSourceResources();
        leader = QXRavxProcessor::create();
        // Only the leader gets a history, and it gets it before its layers are added. Steps of the
        // setup may therefore be in it already, and a test that counts steps clears it first.
        leader->setHistoryManager(history);
        leader->setInitialLayer(pictureLayer());
        twin = QXRavxProcessor::create();
        twin->setInitialLayer(pictureLayer());
        // Two top-level layers of three filters each, so valid indexes are 0 to 1 for the layer
        // and 0 to 2 for the filter. The second layer shows whether a change strays into the wrong
        // branch.
        for (int i = 0; i < 2; ++i) {
            addSameShape(*leader);
            addSameShape(*twin);
        }
    }

    // A top-level layer holding the catalogue filters.
    static void addSameShape(QXRavxProcessor& processor)
    {
        auto layer = std::make_shared<QXIPLayer>();
        for (const QString& identifier : kFilters)
            layer->addLayer(catalogueLayer(identifier));
        // The layer joins the processor with its filters already inside, so the processor receives
        // a complete tree in one addition.
        processor.addLayer(layer);
    }

    // Looks the filter up in the present tree without a bounds check. After an insertion or a
    // removal the same index can name another layer, so tests keep a pointer to any layer they
    // still need.
    Layer leaderFilter(int top, int filter) const { return leader->layers()[top]->layers()[filter]; }
    Layer twinFilter(int top, int filter) const { return twin->layers()[top]->layers()[filter]; }

    // An engine layer's settings once the queue has run everything before.
    template <typename F> auto engineRead(QXRavxProcessor& processor, const Layer& layer, F read)
    {
        // The type follows from what the reader returns. The block writes to this local by
        // reference, so the call has to wait for it, which is what the closing true asks for.
        decltype(read(*layer->cppLayer())) value {};
        processor.performOnImageProcessingQueue([&] { value = read(*layer->cppLayer()); }, true);
        return value;
    }

    // Made once per test and kept when SetUp runs again, unlike the two processors.
    std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
    std::shared_ptr<QXRavxProcessor> leader, twin;
};

} // namespace

// Walks the whole tree after pairing: processor, initial layer, top-level layers, filters and
// effects. The links run from follower to leader only.
TEST_F(TwinProcessorTest, PairsEveryLayerAtItsPlace)
{
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    EXPECT_EQ(twin->syncProcessor(), leader);
    // The leader's image layer is converted to the base pointer so that both sides of the
    // comparison have the same type.
    EXPECT_EQ(twin->initialLayer()->syncLayer(), std::shared_ptr<QXIPLayer>(leader->initialLayer()));
    for (int top = 0; top < 2; ++top) {
        EXPECT_EQ(twin->layers()[top]->syncLayer(), leader->layers()[top]);
        for (int filter = 0; filter < kFilters.size(); ++filter) {
            EXPECT_EQ(twinFilter(top, filter)->syncLayer(), leaderFilter(top, filter));
            for (qsizetype e = 0; e < twinFilter(top, filter)->effects().size(); ++e)
                EXPECT_EQ(twinFilter(top, filter)->effects()[e]->syncEffect(), leaderFilter(top, filter)->effects()[e]);
        }
    }
    // Pairing again with the same leaders changes nothing.
    const auto layer = twin->layers()[0];
    // Pairing with the present leader again answers true and keeps the link.
    EXPECT_TRUE(layer->syncWithLayer(leader->layers()[0]));
    EXPECT_EQ(layer->syncLayer(), leader->layers()[0]);
    // The leader is not made to follow its twin.
    EXPECT_EQ(leader->layers()[0]->syncLayer(), nullptr);
    EXPECT_EQ(leader->syncProcessor(), nullptr);
}

// All edits come before the pairing, so no change notice can bring them over; only the copying
// done by the pairing itself can.
TEST_F(TwinProcessorTest, PairingCopiesTheLeadersSettingsIntoTheEngine)
{
    // The last filter of the second layer, so the copying has to reach the end of the tree and not
    // just its first branch.
    const auto source = leaderFilter(1, 2);
    source->setAmount(0.25);
    source->setEffectsAmount(0.5);
    source->setEnabled(false);
    source->setBlendMode(QXBlendMode::blendModeWithIdentifier(QStringLiteral("Multiply")));
    const auto settings = std::make_shared<Settings>();
    source->setLensCorrectionSettings(settings);
    // The slider is moved off its default, since a follower that was never written would otherwise
    // hold the same value and pass.
    const auto parameter = slider(source);
    ASSERT_NE(parameter, nullptr);
    parameter->setValue(parameter->defaultValue() + 0.2);

    // The twin's queue is busy until this thread first blocks on it (a main-thread wait serves
    // syncMain), so the writes of the pairing are still waiting when its loop ends.
    twin->performOnImageProcessingQueue([] { qxdispatch::syncMain([] {}); }, false);
    // With the queue held by the block above, the engine writes are sure to be still pending here.
    // On an idle queue they could finish during the pairing, and losing pending writes would go
    // unnoticed.
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    const auto follower = twinFilter(1, 2);
    EXPECT_EQ(follower->amount(), 0.25);
    EXPECT_EQ(follower->effectsAmount(), 0.5);
    EXPECT_FALSE(follower->isEnabled());
    EXPECT_EQ(follower->blendMode()->identifier(), QStringLiteral("Multiply"));
    // Compares pointers: the settings object is shared with the leader, not duplicated.
    EXPECT_EQ(follower->lensCorrectionSettings(), settings);
    EXPECT_EQ(slider(follower)->value(), parameter->value());
    // Writes made while pairing reach the engine although the queue is emptied of renders.
    EXPECT_FLOAT_EQ(engineRead(*twin, follower, [](ravx::BaseLayer& l) { return l.opacity(); }), 0.25f);
    // The layer's amount arrives in the engine as opacity and its effects amount as the effect
    // amount. The two values differ, 0.25 and 0.5, so mixing them up would show.
    EXPECT_FLOAT_EQ(engineRead(*twin, follower, [](ravx::BaseLayer& l) { return l.getEffectAmount(); }), 0.5f);
    EXPECT_FALSE(engineRead(*twin, follower, [](ravx::BaseLayer& l) { return l.isEnabled(); }));
}

// Pairs first and edits afterwards, so every value checked has to come through a live change. The
// follower's properties are read straight after the edits without waiting; only its engine layer
// needs the queue.
TEST_F(TwinProcessorTest, FollowsEditsOfItsLeaders)
{
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    const auto source = leaderFilter(0, 1);
    const auto follower = twinFilter(0, 1);
    // A neighbour in the same parent as the edited filter. It must keep its default amount of 1.0
    // while the follower goes to 0.4.
    const auto bystander = twinFilter(0, 0);

    source->setAmount(0.4);
    source->setEffectsAmount(0.7);
    source->setBlendMode(QXBlendMode::blendModeWithIdentifier(QStringLiteral("Screen")));
    source->setEnabled(false);
    QTransform move;
    move.translate(3, 4);
    source->setAffineTransform(move);
    const auto parameter = slider(source);
    parameter->setValue(parameter->defaultValue() + 0.3);

    EXPECT_EQ(follower->amount(), 0.4);
    EXPECT_EQ(follower->effectsAmount(), 0.7);
    EXPECT_EQ(follower->blendMode()->identifier(), QStringLiteral("Screen"));
    EXPECT_FALSE(follower->isEnabled());
    // The transform is optional on a layer, so the expected value is wrapped to demand one that is
    // set and equal.
    EXPECT_EQ(follower->affineTransform(), std::optional<QTransform>(move));
    EXPECT_EQ(slider(follower)->value(), parameter->value());
    EXPECT_FLOAT_EQ(engineRead(*twin, follower, [](ravx::BaseLayer& l) { return l.opacity(); }), 0.4f);
    EXPECT_FALSE(engineRead(*twin, follower, [](ravx::BaseLayer& l) { return l.isEnabled(); }));

    // Only the partner follows; names, presets and whole-layer switches of others stay apart.
    EXPECT_EQ(bystander->amount(), 1.0);
    // Name and preset belong to each layer alone, so the follower must not take them over even
    // while it is paired.
    source->setName(QStringLiteral("Renamed"));
    source->setPresetUUID(QStringLiteral("preset"));
    EXPECT_NE(follower->name(), QStringLiteral("Renamed"));
    EXPECT_TRUE(follower->presetUUID().isNull());

    // Lens-correction settings are taken when the leader announces them.
    const auto settings = std::make_shared<Settings>();
    // The setter alone tells nobody, so the follower still has none. The test then posts the
    // notice itself with the leader as sender, and the follower fetches the settings from it.
    source->setLensCorrectionSettings(settings);
    EXPECT_EQ(follower->lensCorrectionSettings(), nullptr) << "stored only, nothing announced";
    QXNotificationCenter::defaultCenter().post(QXIPLayer::kQXLayerDidChangeLensCorrectionSettingsNotification,
                                               static_cast<const QXIPLayer*>(source.get()));
    EXPECT_EQ(follower->lensCorrectionSettings(), settings);
}

// Each of these edits also runs through the twin's setters. The twin has no history manager, so
// the document's history must stay at three steps: one amount, one slider and one removal.
TEST_F(TwinProcessorTest, TheDocumentsHistoryGetsOnlyTheUsersSteps)
{
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    // Drops what the setup and the pairing may have recorded, so that the count starts at zero.
    history->steps.clear();
    leaderFilter(0, 0)->setAmount(0.3);
    const auto parameter = slider(leaderFilter(0, 0));
    parameter->setValue(parameter->defaultValue() + 0.1);
    leader->layers()[1]->removeLayer(leaderFilter(1, 0));
    EXPECT_EQ(history->steps.size(), 3) << history->steps.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(twin->historyManager(), nullptr);
}

// One pair of trees goes through a removal, an insertion and a hide and show in turn, and the
// engine list is checked at the end, when errors of any step would have added up.
TEST_F(TwinProcessorTest, FollowsRemovedAddedAndHiddenFilters)
{
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    const auto parent = leader->layers()[1];
    // Both ends of the pair are kept now, because index 2 no longer exists in either parent after
    // the removal.
    const auto removedLeader = leaderFilter(1, 2);
    const auto removedFollower = twinFilter(1, 2);
    parent->removeLayer(removedLeader);
    ASSERT_EQ(twin->layers()[1]->layers().size(), 2);
    EXPECT_FALSE(twin->layers()[1]->layers().contains(removedFollower));
    // Removal has to cut the link as well. Otherwise the leader's later change to 0.1 would still
    // reach a layer that is out of the tree.
    EXPECT_EQ(removedFollower->syncLayer(), nullptr);
    removedLeader->setAmount(0.1);
    EXPECT_EQ(removedFollower->amount(), 1.0) << "an unpaired layer no longer follows";

    // This identifier is not among the filters of the setup, so finding it in the twin proves that
    // the twin built a new layer of the same kind.
    const auto added = catalogueLayer(QStringLiteral("FilmGrainAdjustmentLayer"));
    // Index 1 puts it between the two filters left: light, film grain, colour. An appended
    // follower would end up at index 2 and fail the lookup below.
    parent->insertLayer(added, 1);
    const auto made = twinFilter(1, 1);
    EXPECT_EQ(made->identifier(), QStringLiteral("FilmGrainAdjustmentLayer"));
    EXPECT_EQ(made->syncLayer(), added);
    added->setAmount(0.6);
    EXPECT_EQ(made->amount(), 0.6);
    EXPECT_FALSE(twin->isInvalid());

    // A hidden filter is deleted for the user: the twin stops rendering it too, and shows it
    // again with the leader.
    leaderFilter(1, 0)->setHidden(true);
    EXPECT_TRUE(twinFilter(1, 0)->hidden());
    // Hiding leaves the follower in the list and switches its engine layer off instead.
    EXPECT_FALSE(engineRead(*twin, twinFilter(1, 0), [](ravx::BaseLayer& l) { return l.isEnabled(); }));
    leaderFilter(1, 0)->setHidden(false);
    EXPECT_FALSE(twinFilter(1, 0)->hidden());

    // The engine list of the twin follows its tree.
    std::vector<std::shared_ptr<ravx::BaseLayer>> engine;
    // The list is copied on the queue, where the engine is used, and compared by pointer and order
    // with the list worked out from the twin's tree.
    twin->performOnImageProcessingQueue([&] { engine = twin->cppProcessor()->layers(); }, true);
    EXPECT_EQ(engine, QXRavxLayersValidation::expectedEngineLayers(twin->initialLayer(), twin->layers()));
}

// A Develop filter taken out on its own empties the caches (its leader's as well); filters replaced
// all at once, as a preset does, are followed in one step that keeps the twin's renders cached.
TEST_F(TwinProcessorTest, ReplacedFiltersKeepTheTwinsCachesAndARemovedDevelopFilterEmptiesThem)
{
    const QString develop = QStringLiteral("DevelopAdjustmentLayer");
    // The change is made on the leader's first layer. The other fields say which filters the twin
    // must hold afterwards, in order, and whether its caches must have been emptied.
    struct Case {
        const char* what;
        std::function<void(const Layer& parent)> change;
        QStringList filtersAfter;
        bool twinCleared;
    };
    const QList<Case> cases {
        { "the filters replaced",
          [&](const Layer& parent) {
              parent->setLayers({ catalogueLayer(develop), catalogueLayer(QStringLiteral("GlowAdjustmentLayer")) });
          },
          { develop, QStringLiteral("GlowAdjustmentLayer") }, false },
        { "the Develop filter removed",
          [&](const Layer& parent) {
              for (const auto& filter : parent->layers())
                  if (filter->identifier() == develop)
                      parent->removeLayer(filter);
          },
          kFilters, true },
    };
    for (const Case& c : cases) {
        SetUp();
        // The Develop filter goes into both trees before pairing, as lists of four and three
        // filters would not pair.
        leader->layers()[0]->addLayer(catalogueLayer(develop));
        twin->layers()[0]->addLayer(catalogueLayer(develop));
        ASSERT_TRUE(twin->syncWithProcessor(leader));
        // Counting starts after the pairing and listens to the twin alone, so caches emptied by
        // the pairing or by the leader do not count.
        int cleared = 0;
        const auto observer = QXNotificationCenter::defaultCenter().addObserver(
            QXRavxProcessor::kQXImageProcessorDidClearRavxCache, twin.get(), [&](const QXNotification&) { ++cleared; });
        c.change(leader->layers()[0]);
        // The observer writes to a local of this loop pass, so it has to go before the pass ends
        // and the next SetUp replaces the twin.
        QXNotificationCenter::defaultCenter().removeObserver(observer);

        // Only whether the caches were emptied matters, not how often.
        EXPECT_EQ(cleared > 0, c.twinCleared) << c.what;
        EXPECT_FALSE(twin->isInvalid()) << c.what;
        QStringList followed;
        for (const auto& filter : twin->layers()[0]->layers()) {
            followed.append(filter->identifier());
            EXPECT_NE(filter->syncLayer(), nullptr) << c.what << ": " << filter->identifier().toStdString();
        }
        // Develop was added last, so removing it gives back the three filters of the setup in
        // their old order.
        EXPECT_EQ(followed, c.filtersAfter) << c.what;
        std::vector<std::shared_ptr<ravx::BaseLayer>> engine;
        twin->performOnImageProcessingQueue([&] { engine = twin->cppProcessor()->layers(); }, true);
        EXPECT_EQ(engine, QXRavxLayersValidation::expectedEngineLayers(twin->initialLayer(), twin->layers())) << c.what;
    }
}

// Posts change notices that do not fit the lists, without changing the leader. The twin must
// declare itself invalid instead of applying a part of them.
TEST_F(TwinProcessorTest, SublayerChangesThatCannotBeFollowedInvalidateTheTwin)
{
    struct Case {
        const char* what;
        QVariantMap info;
    };
    // Both lists hold three filters, so 9 and 7 are out of range. In the removal index 1 is valid,
    // yet it must not be removed either: the indexes are checked as a whole before anything goes.
    const QList<Case> cases {
        { "an addition beyond the leader's list", { { kQXAddedSublayersIndexes, QVariantList { 9 } } } },
        { "a removal beyond the follower's list",
          { { kQXRemoveLayerKey, true }, { kQXSublayersIndexes, QVariantList { 1, 7 } } } },
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(twin->syncWithProcessor(leader));
        QXNotificationCenter::defaultCenter().post(kQXLayerDidChangeSublayersNotification,
                                                   static_cast<const QXIPLayer*>(leader->layers()[0].get()), c.info);
        EXPECT_TRUE(twin->isInvalid()) << c.what;
        EXPECT_EQ(twin->layers()[0]->layers().size(), kFilters.size()) << c.what << ": nothing removed";
    }

    // A follower filter that lost its partner cannot take additions.
    SetUp();
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    auto stray = std::make_shared<QXIPLayer>();
    // The twin's layer now has four filters against the leader's three, and the last has no
    // partner, so positions no longer correspond when the leader adds one.
    twin->layers()[0]->addLayer(stray);
    leader->layers()[0]->addLayer(catalogueLayer(QStringLiteral("GlowAdjustmentLayer")));
    EXPECT_TRUE(twin->isInvalid());
}

// Covers refusal at three depths: the top-level count, the sublayers of a filter, and the effects
// of a single layer.
TEST_F(TwinProcessorTest, ShapesThatDifferAreNotPaired)
{
    // Top-level lists of different lengths: nothing changes.
    addSameShape(*leader);
    // Three layers against two. The lengths are compared before any link is made, so not even the
    // first pair exists afterwards.
    EXPECT_FALSE(twin->syncWithProcessor(leader));
    EXPECT_EQ(twin->syncProcessor(), nullptr);
    EXPECT_EQ(twin->initialLayer()->syncLayer(), nullptr);
    EXPECT_EQ(twin->layers()[0]->syncLayer(), nullptr);

    // A difference two levels down: earlier pairs stay, the processor follows nothing.
    SetUp();
    // The extra sublayer sits in the second filter of the second layer. Pairing goes in order and
    // links a parent after its children, so the first layer and filter (1, 0) are linked while the
    // second layer is not.
    leaderFilter(1, 1)->addLayer(catalogueLayer(QStringLiteral("GlowAdjustmentLayer")));
    EXPECT_FALSE(twin->syncWithProcessor(leader));
    EXPECT_EQ(twin->layers()[0]->syncLayer(), leader->layers()[0]);
    EXPECT_EQ(twinFilter(1, 0)->syncLayer(), leaderFilter(1, 0));
    EXPECT_EQ(twin->layers()[1]->syncLayer(), nullptr);
    EXPECT_EQ(twin->syncProcessor(), nullptr);

    // Effects of another identifier.
    const auto a = catalogueLayer(QStringLiteral("LightAdjustmentLayer"));
    const auto b = catalogueLayer(QStringLiteral("ColorAdjustmentLayer"));
    EXPECT_FALSE(a->syncWithLayer(b));
    // A null leader is answered with false.
    EXPECT_FALSE(a->syncWithLayer(nullptr));
}

// Runs the edits of the top-level list that can be mirrored, one after the other on the same pair,
// and ends with one that cannot.
TEST_F(TwinProcessorTest, FollowsTheTopLevelList)
{
    ASSERT_TRUE(twin->syncWithProcessor(leader));

    // A new layer below the top lands at the same position and is paired.
    const auto created = leader->createLayerAtIndex(1);
    // Insertion at 1 moves the old second layer to index 2 in both lists, which the later steps
    // rely on.
    ASSERT_EQ(twin->layers().size(), 3);
    EXPECT_EQ(twin->layers()[1]->syncLayer(), created);
    created->setAmount(0.2);
    EXPECT_EQ(twin->layers()[1]->amount(), 0.2);

    leader->setActiveLayer(leader->layers()[0]);
    EXPECT_EQ(twin->activeIPLayer(), twin->layers()[0]);
    EXPECT_EQ(twin->layers()[2]->isActive(), false);

    // Held before the removal, so that its absence can be checked once index 2 is gone.
    const auto gone = twin->layers()[2];
    leader->removeLayer(leader->layers()[2]);
    ASSERT_EQ(twin->layers().size(), 2);
    EXPECT_FALSE(twin->layers().contains(gone));

    leader->setOrientation(6);
    EXPECT_EQ(twin->orientation(), 6u);
    EXPECT_FALSE(twin->isInvalid());

    // Moves are not mirrored: the twin is out of step.
    leader->moveLayer(leader->layers()[0], 1);
    // The twin's list is not reordered; being invalid is how it reports that its positions no
    // longer match.
    EXPECT_TRUE(twin->isInvalid());
}

// The notices are posted by hand, and the leader's list stays at two layers throughout.
TEST_F(TwinProcessorTest, ListChangesThatCannotBeFollowedInvalidateTheTwin)
{
    // Index 5 is past the end of two layers. The removal pairs it with the valid index 0, which
    // must survive, and the empty map says nothing about what changed.
    const QList<QVariantMap> infos {
        { { QXRavxProcessor::kQXImageProcessorAddedLayersIndexes, QVariantList { 5 } } },
        { { QXRavxProcessor::kQXRemovedLayersIndexes, QVariantList { 0, 5 } } },
        {},
    };
    for (const QVariantMap& info : infos) {
        SetUp();
        ASSERT_TRUE(twin->syncWithProcessor(leader));
        QXNotificationCenter::defaultCenter().post(QXRavxProcessor::kQXImageProcessorLayersListDidChange,
                                                   static_cast<const QXRavxProcessor*>(leader.get()), info);
        EXPECT_TRUE(twin->isInvalid()) << QVariant(info).toString().toStdString();
        EXPECT_EQ(twin->layers().size(), 2) << "nothing removed";
    }

    // An image layer cannot be built in step.
    SetUp();
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    // The leader accepts the image layer as usual; only the twin gives up.
    leader->createOriginalImageLayerAtIndex(2, QStringLiteral("Original Image"));
    EXPECT_TRUE(twin->isInvalid());
}

// Pairs a second time without undoing the first, so the old leader's changes have to be dropped by
// the pairing itself.
TEST_F(TwinProcessorTest, RePairingFollowsOnlyTheNewSource)
{
    ASSERT_TRUE(twin->syncWithProcessor(leader));
    const auto other = QXRavxProcessor::create();
    other->setInitialLayer(pictureLayer());
    addSameShape(*other);
    addSameShape(*other);
    ASSERT_TRUE(twin->syncWithProcessor(other));
    EXPECT_EQ(twin->syncProcessor(), other);

    leaderFilter(0, 0)->setAmount(0.9);
    leader->setOrientation(3);
    // Still the defaults, 1.0 and orientation 1, although the first leader was set to 0.9 and 3.
    EXPECT_EQ(twinFilter(0, 0)->amount(), 1.0);
    EXPECT_EQ(twin->orientation(), 1u);
    other->layers()[0]->layers()[0]->setAmount(0.35);
    EXPECT_EQ(twinFilter(0, 0)->amount(), 0.35);
}

// Takes the twin from a copy of the leader instead of building it by hand, so the copied tree has
// to match its source closely enough to pair.
TEST_F(TwinProcessorTest, ACopyOfTheEnginePairsWithItsSource)
{
    leaderFilter(0, 1)->setAmount(0.5);
    const auto copy = QXRavxProcessor::createWithImageProcessor(*leader);
    ASSERT_EQ(copy->layers().size(), leader->layers().size());
    ASSERT_TRUE(copy->syncWithProcessor(leader));
    EXPECT_EQ(copy->layers()[0]->layers()[1]->amount(), 0.5);

    const auto source = leaderFilter(1, 0);
    const auto parameter = slider(source);
    const auto& ours = source->effects()[0]->parameters();
    // The parameter's position is used to find its counterpart in the copy. The result is -1 if
    // the slider belongs to a later effect, which the next check rules out.
    const qsizetype index = ours.indexOf(parameter);
    ASSERT_GE(index, 0) << "the slider is on the first effect";
    parameter->setValue(parameter->defaultValue() + 0.25);
    const auto follower = copy->layers()[1]->layers()[0]->effects()[0]->parameters()[index];
    EXPECT_EQ(follower->value(), parameter->value());
    source->setAmount(0.75);
    EXPECT_FLOAT_EQ(engineRead(*copy, copy->layers()[1]->layers()[0], [](ravx::BaseLayer& l) { return l.opacity(); }),
                    0.75f);
}

// Uses the other processor class without the fixture. Once the twin has met an image layer, it
// must ignore the rest of the session and write a single log line about it.
TEST(TwinOfTheCurrentEditor, AnImageLayerItCannotFollowStopsItWithOneLine)
{
    layertest::useSourceResources();
    const auto leader = QXRavxProcessor::create<QXZivezor18Processor>();
    leader->setHistoryManager(std::make_shared<RecordingHistory>());
    const auto twin = QXRavxProcessor::create<QXZivezor18Processor>();
    for (const auto& processor : { leader, twin }) {
        processor->setInitialLayer(pictureLayer());
        processor->createLayerAtIndex(1);
    }
    ASSERT_TRUE(twin->syncWithProcessor(leader));

    QTemporaryDir folder;
    const QString logPath = QDir(folder.path()).filePath(QStringLiteral("log.txt"));
    // The log is redirected after the pairing, so the file holds only what the following edits
    // cause.
    QXLogger::instance().setOutputPath(logPath);
    // What a user does next: the image layer becomes active, more layers come and go.
    const auto image = leader->createImageLayerAtIndex(2);
    ASSERT_TRUE(image);
    leader->setActiveLayer(image);
    const auto later = leader->createLayerAtIndex(3);
    leader->setActiveLayer(later);
    leader->removeLayer(later);
    // The logger outlives this test, so its path is changed before the temporary folder is
    // deleted.
    QXLogger::instance().setOutputPath({});

    EXPECT_TRUE(twin->isInvalid());
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Joining the lines and comparing with an empty text makes a failure print the offending
    // lines.
    EXPECT_EQ(lines.filter(QStringLiteral("Error:")).join(QLatin1Char('\n')).toStdString(), "")
        << "a normal call is no fault";
    // Four more edits follow the image layer, yet the message may appear only once.
    EXPECT_EQ(lines.filter(QStringLiteral("stops following")).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(twin->layers().size(), 2) << "nothing followed after the image layer";
}
