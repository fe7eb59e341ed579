/*
 * Checks that a tree of layers and the engine's flat list behind it stay equal through inserting,
 * moving, removing and replacing filters, and that changes climb from a filter to the root. The
 * fixture's tests edit one top layer under a TestParent, which records what reaches it: history
 * steps, change infos and invalidations. Edits go in through the layers, and the engine's order
 * and levels are then compared with a walk of the tree. A recorder catches notifications, so their
 * order, senders and indexes can be compared too. The last test repeats the comparison with a real
 * processor as the root.
 */
#include "LayerTestSupport.h"
#include "Platform/QXUUID.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>

using namespace layertest;

namespace {

// Starts each test with "Layer 1" already attached to the root. Attaching it and any later edits
// may leave entries in the root's records, so a test that counts them clears them first or looks
// only at the tail.
class QXIPLayerTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        parent = std::make_shared<TestParent>();
        top = namedLayer(QStringLiteral("Layer 1"));
        parent->addTopLayer(top);
    }

    // Compares both order and levels because order alone does not fix the tree: A followed by B
    // reads the same whether B is a filter of A (levels 0, 1) or stands beside it (levels 0, 0).
    // The step text is attached to a failure, which tells the many calls in one test apart.
    void expectEngineMirrorsModel(const char* step)
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(parent->engineLayers(), parent->modelLayers());
        // Levels give the tree: every entry one deeper than its parent's.
        std::vector<unsigned long> expectedLevels;
        // The lambda calls itself, so it needs a named std::function that it can capture by
        // reference. A layer is written before its children, which gives pre-order: a top layer
        // holding A, with A1 inside, and B yields 0, 1, 2, 1.
        std::function<void(const std::shared_ptr<QXIPLayer>&, unsigned long)> walk
            = [&](const std::shared_ptr<QXIPLayer>& layer, unsigned long level) {
                  expectedLevels.push_back(level);
                  for (const auto& child : layer->layers())
                      walk(child, level + 1);
              };
        for (const auto& layer : parent->layers)
            walk(layer, 0);
        EXPECT_EQ(parent->engineLevels(), expectedLevels);
    }

    std::shared_ptr<TestParent> parent;
    std::shared_ptr<QXIPLayer> top;
};

// Reduces a list of layers to their names, so that an order can be compared and a failure prints
// readable text. The tests use distinct names, otherwise two swapped layers would look the same.
QStringList names(const QXIPLayer::Layers& layers)
{
    QStringList list;
    for (const auto& layer : layers)
        list << layer->name();
    return list;
}

} // namespace

TEST(QXIPLayerCreationTest, NewLayerHasDefaults)
{
    // Built with the plain constructor, without factory, parent or processor. The engine layer
    // checked further down must therefore exist from construction on, and not only once the layer
    // joins a tree.
    const auto layer = std::make_shared<QXIPLayer>();
    EXPECT_FALSE(layer->hasEffectsList());
    EXPECT_TRUE(layer->layers().isEmpty());
    EXPECT_EQ(layer->amount(), 1.0);
    EXPECT_EQ(layer->effectsAmount(), 1.0);
    EXPECT_TRUE(layer->isEnabled());
    EXPECT_TRUE(layer->isActive());
    EXPECT_TRUE(layer->maskEnabled());
    EXPECT_TRUE(layer->isAdjustmentLayer());
    // The canonical text form of a UUID is 32 hex digits and four hyphens, so 36 characters. The
    // comparison with toUpper() below holds only if no letter is lower case.
    EXPECT_EQ(layer->layerUUID().size(), 36);
    EXPECT_TRUE(qxIsCanonicalUUID(layer->layerUUID()));
    EXPECT_EQ(layer->layerUUID(), layer->layerUUID().toUpper());
    EXPECT_NE(layer->layerUUID(), std::make_shared<QXIPLayer>()->layerUUID());
    ASSERT_TRUE(layer->cppLayer());
    EXPECT_EQ(layer->cppLayer()->kind(), ravx::LayerKindAdjustment);
    EXPECT_EQ(layer->blendMode()->identifier(), QStringLiteral("Normal"));
    EXPECT_EQ(layer->blendMode(), layer->blendMode()) << "the first read makes one mode and keeps it";
    EXPECT_FALSE(layer->fullName()) << "no effects list, no full name";
}

// Engine list [A(0), B(1), C(2), D(1), E(0)] wrapped from A.
TEST(QXIPLayerCreationTest, WrapFollowsThePreOrderEngineList)
{
    const auto parent = std::make_shared<TestParent>();
    std::vector<std::shared_ptr<ravx::BaseLayer>> engine;
    // The levels alone carry the nesting. A layer's descendants are the entries after it up to the
    // first one at its own level or higher up: B(1) takes C(2), D(1) closes B and falls back to A,
    // and E(0) closes A.
    for (unsigned long level : { 0, 1, 2, 1, 0 }) {
        auto layer = std::make_shared<ravx::AdjustmentLayer>(0);
        layer->setLevel(level);
        parent->engine->addLayer(layer);
        engine.push_back(layer);
    }
    // These values are set on the engine side before wrapping and all differ from a new layer's
    // defaults, so the reads at the end can only succeed if the wrapper takes them from the
    // engine. 0.25 and 0.5 are exact as float and as double, so the conversion loses nothing.
    engine[0]->setEnabled(false);
    engine[0]->setOpacity(0.25f);
    engine[0]->setEffectAmount(0.5f);
    engine[0]->setUseMask(false);

    const auto a = QXIPLayerFactory::layerWithCppLayer(engine[0], parent, parent->engine);
    // Two and not three: C is two levels below A and has to turn up under B, while E is outside
    // A's range.
    ASSERT_EQ(a->layers().size(), 2);
    EXPECT_EQ(a->layers()[0]->cppLayer(), engine[1]);
    EXPECT_EQ(a->layers()[1]->cppLayer(), engine[3]);
    ASSERT_EQ(a->layers()[0]->layers().size(), 1);
    EXPECT_EQ(a->layers()[0]->layers()[0]->cppLayer(), engine[2]);
    EXPECT_TRUE(a->layers()[1]->layers().isEmpty());
    EXPECT_EQ(a->layers()[0]->parent(), a);
    EXPECT_EQ(a->parent(), parent);

    std::vector<std::shared_ptr<ravx::BaseLayer>> way;
    // The list starts with the layer itself and goes on in pre-order, giving A, B, C, D. The count
    // checked after it leaves the layer itself out, hence 3 for a list of four.
    for (const auto& layer : a->ravxWaySublayers())
        way.push_back(layer->cppLayer());
    EXPECT_EQ(way, std::vector<std::shared_ptr<ravx::BaseLayer>>({ engine[0], engine[1], engine[2], engine[3] }));
    EXPECT_EQ(a->cppSublayersCount(), 3u);

    EXPECT_FALSE(a->isEnabled());
    EXPECT_DOUBLE_EQ(a->amount(), 0.25);
    EXPECT_DOUBLE_EQ(a->effectsAmount(), 0.5);
    EXPECT_FALSE(a->maskEnabled());
    // Model levels follow the engine's, so a filter added under C lands at level 3.
    EXPECT_EQ(a->layers()[0]->layers()[0]->level(), 2u);
}

TEST_F(QXIPLayerTreeTest, InsertionPlacesLayersAsThePartsSay)
{
    const auto a = namedLayer(QStringLiteral("A"));
    const auto b = namedLayer(QStringLiteral("B"));
    const auto c = namedLayer(QStringLiteral("C"));
    const auto develop = namedLayer(QStringLiteral("Develop"), QXIPLayer::kQXDevelopLayerIdentifier);
    // Each insertion works on the list left by the one before, so the order of these calls
    // matters. An index past the end is clamped to an append here, whereas moveLayer refuses such
    // an index.
    top->insertLayer(a, 99);
    EXPECT_EQ(names(top->layers()), QStringList({ "A" })) << "an index beyond the end appends";
    top->addLayer(b, namedLayer(QStringLiteral("stranger")));
    EXPECT_EQ(names(top->layers()), QStringList({ "A", "B" })) << "after a layer that is not a filter: appended";
    top->addLayer(c, a);
    EXPECT_EQ(names(top->layers()), QStringList({ "A", "C", "B" }));
    // The call asks for the place after B, but the develop layer still ends up at index 0. Its
    // identifier outweighs the requested position.
    top->addLayer(develop, b);
    EXPECT_EQ(names(top->layers()), QStringList({ "Develop", "A", "C", "B" })) << "a develop layer goes first";
    EXPECT_TRUE(top->containsDevelop());
    EXPECT_EQ(top->developLayer(), develop);
    // The filters were made loose, so parent, level and processor all have to be set by the
    // insertion. The top layer is at level 0, which puts its filters at 1.
    for (const auto& layer : top->layers()) {
        EXPECT_EQ(layer->parent(), top);
        EXPECT_EQ(layer->level(), 1u);
        EXPECT_EQ(layer->processor(), parent->engine);
    }
}

TEST_F(QXIPLayerTreeTest, EngineListEqualsTheTreeAfterEveryChange)
{
    const auto a = namedLayer(QStringLiteral("A"));
    const auto b = namedLayer(QStringLiteral("B"));
    const auto c = namedLayer(QStringLiteral("C"));
    const auto a1 = namedLayer(QStringLiteral("A1"));
    const auto a2 = namedLayer(QStringLiteral("A2"));
    const auto a11 = namedLayer(QStringLiteral("A11"));
    // A filter that arrives with filters of its own.
    b->addLayer(namedLayer(QStringLiteral("B1")));

    // A baseline: if this fails, the setup is at fault and not one of the edits below, each of
    // which builds on the tree left by the previous one.
    expectEngineMirrorsModel("start");
    top->insertLayer(a, 0);
    expectEngineMirrorsModel("insert");
    top->addLayer(b, a);
    expectEngineMirrorsModel("add after, with its own filter");
    top->addLayers({ c, namedLayer(QStringLiteral("D")) });
    expectEngineMirrorsModel("add several");
    a->addLayer(a1);
    a->addLayer(a2);
    a1->addLayer(a11);
    expectEngineMirrorsModel("nested");
    // Levels count from the top layer: top 0, A 1, A1 2, A11 3. A11 was added last, when A1
    // already stood two levels deep.
    EXPECT_EQ(a11->level(), 3u);
    // The index is the final position, so A, B, C, D becomes B, C, A, D. In the flat list A's
    // whole block, A, A1, A11 and A2, has to move together; moving A alone would leave its filters
    // behind another layer.
    top->moveLayer(a, 2);
    expectEngineMirrorsModel("move a filter that has filters");
    a->moveLayer(a2, 0);
    expectEngineMirrorsModel("move inside a filter");
    top->moveLayer(c, 0);
    expectEngineMirrorsModel("move to the bottom");
    top->removeLayer(b);
    expectEngineMirrorsModel("remove");
    a->removeLastLayer();
    expectEngineMirrorsModel("remove last");
    // B was removed earlier and A still stands in the list, so the replacement covers a filter
    // that returns as well as one that is already there, and it drops C and D.
    top->setLayers({ b, a });
    expectEngineMirrorsModel("replace all");
    top->removeAllLayers();
    expectEngineMirrorsModel("remove all");
}

TEST_F(QXIPLayerTreeTest, MoveRegistersItsStepBeforeTheListChanges)
{
    top->addLayers({ namedLayer(QStringLiteral("A")), namedLayer(QStringLiteral("B")), namedLayer(QStringLiteral("C")) });
    QStringList orderAtRegistration;
    // Reads the live list at the moment the step is registered. If the list were changed first,
    // this would capture B, C, A, and an undo step built then would hold the new order instead of
    // the old one.
    parent->history->onRegister = [&](const QString&) { orderAtRegistration = names(top->layers()); };
    parent->history->steps.clear();
    ASSERT_TRUE(top->moveLayer(top->layers()[0], 2));
    EXPECT_EQ(parent->history->steps, QStringList({ "A: Position Changed" }));
    EXPECT_EQ(orderAtRegistration, QStringList({ "A", "B", "C" })) << "the step must hold the order from before";
    EXPECT_EQ(names(top->layers()), QStringList({ "B", "C", "A" }));

    parent->history->steps.clear();
    // With three filters the valid targets are 0 to 2. A refusal must come before the
    // registration, or history would gain a step that changes nothing.
    EXPECT_FALSE(top->moveLayer(top->layers()[0], 3)) << "outside the list";
    EXPECT_FALSE(top->moveLayer(namedLayer(QStringLiteral("X")), 0)) << "not a filter";
    EXPECT_TRUE(parent->history->steps.isEmpty()) << "a refused move registers nothing";
}

TEST_F(QXIPLayerTreeTest, SublayerNotificationsAndClimbs)
{
    const auto a = namedLayer(QStringLiteral("A"));
    const auto b = namedLayer(QStringLiteral("B"));
    NotificationRecorder recorder({ kQXLayerDidChangeSublayersNotification, kQXImageLayerPositionDidChange });
    parent->didInfos.clear();

    // The four edits give the lists A, then A B, then B A, then B. That is where the expected
    // indexes come from: B is added at 1 and moved to 0, and A is reported at 1, the place it had
    // before its removal.
    top->insertLayer(a, 0);
    top->addLayers({ b });
    top->moveLayer(b, 0);
    top->removeLayer(a);
    ASSERT_EQ(recorder.entries.size(), 4);
    EXPECT_EQ(indexes(recorder.entries[0].userInfo.value(kQXAddedSublayersIndexes)), QList<qint64>({ 0 }));
    EXPECT_EQ(indexes(recorder.entries[1].userInfo.value(kQXAddedSublayersIndexes)), QList<qint64>({ 1 }));
    EXPECT_EQ(recorder.entries[2].name, kQXImageLayerPositionDidChange);
    EXPECT_EQ(indexes(recorder.entries[2].userInfo.value(kQXSublayersIndexes)), QList<qint64>({ 0 }));
    EXPECT_EQ(indexes(recorder.entries[3].userInfo.value(kQXSublayersIndexes)), QList<qint64>({ 1 }));
    EXPECT_TRUE(recorder.entries[3].userInfo.value(kQXRemoveLayerKey).toBool());
    // The layer is read back as a QXLayerProtocol pointer. QVariant::value gives a default, here a
    // null pointer, when the stored type cannot be converted to the one asked for, so the type in
    // the info matters to observers.
    EXPECT_EQ(recorder.entries[3].userInfo.value(kQXModifyedLayer).value<std::shared_ptr<QXLayerProtocol>>(), a);
    for (const auto& entry : recorder.entries)
        EXPECT_EQ(entry.sender, top.get());
    EXPECT_EQ(a->parent(), nullptr) << "a removed filter leaves its parent";

    ASSERT_EQ(parent->didInfos.size(), 4);
    // The root hears of its direct child only. The address it gets is that of the top layer, not
    // that of the filter which was added, moved or removed.
    for (const auto& [child, info] : parent->didInfos)
        EXPECT_EQ(child, top.get()) << "the layer climbs as itself";
    // Comparing the whole map shows that a single insertion climbs with the change type alone. The
    // infos of addLayers and of the removal also carry keys from their notifications, as the
    // checks below show.
    EXPECT_EQ(parent->didInfos[0].second,
              QVariantMap({ { kQXChangeTypeStateInfoKey, kQXLayerDidChangeSublayersNotification } }));
    EXPECT_EQ(indexes(parent->didInfos[1].second.value(kQXAddedSublayersIndexes)), QList<qint64>({ 1 }));
    EXPECT_EQ(parent->didInfos[2].second,
              QVariantMap({ { kQXChangeTypeStateInfoKey, kQXImageLayerPositionDidChange } }));
    EXPECT_TRUE(parent->didInfos[3].second.value(kQXRemoveLayerKey).toBool());
    // addLayers leaves the step to its caller.
    EXPECT_EQ(parent->history->steps.mid(parent->history->steps.size() - 3),
              QStringList({ "A: Added Filter", "B: Position Changed", "A: Deleted" }));
}

TEST_F(QXIPLayerTreeTest, RemovalEdges)
{
    NotificationRecorder recorder({ kQXLayerDidChangeSublayersNotification });
    parent->history->steps.clear();
    // Gives the reset something to clear; without a preset the null check below would hold in any
    // case.
    top->setPresetUUID(QStringLiteral("preset"));
    top->removeLayer(namedLayer(QStringLiteral("X")));
    EXPECT_EQ(parent->history->steps, QStringList({ "X: Deleted" }));
    EXPECT_TRUE(top->presetUUID().isNull()) << "the state is reset all the same";
    EXPECT_TRUE(recorder.entries.isEmpty()) << "but nothing is posted";

    const auto develop = namedLayer(QStringLiteral("Develop"), QXIPLayer::kQXDevelopLayerIdentifier);
    top->addLayer(develop);
    recorder.entries.clear();
    // The develop layer is the only filter, so nothing is taken out. One notification with an
    // empty index list is still expected, unlike the removal of a stranger above, which posts
    // none.
    top->removeAllLayersExceptDevelop(true);
    ASSERT_EQ(recorder.entries.size(), 1);
    EXPECT_TRUE(indexes(recorder.entries[0].userInfo.value(kQXSublayersIndexes)).isEmpty());
    EXPECT_EQ(top->layers(), QXIPLayer::Layers({ develop }));
}

TEST_F(QXIPLayerTreeTest, ALayerCannotStandTwiceOrUnderItself)
{
    const auto a = namedLayer(QStringLiteral("A"));
    const auto a1 = namedLayer(QStringLiteral("A1"));
    top->addLayer(a);
    a->addLayer(a1);
    // Three refusals follow: A a second time in the same list, A under its own filter A1, and A
    // under itself. The last two would close a ring, and a recursive walk such as the one in the
    // fixture would not end.
    top->addLayer(a);
    a1->addLayer(a);
    a->insertLayer(a, 0);
    EXPECT_EQ(top->layers().size(), 1);
    EXPECT_EQ(a->layers(), QXIPLayer::Layers({ a1 }));
    EXPECT_TRUE(a1->layers().isEmpty());
    expectEngineMirrorsModel("refusals");
}

TEST_F(QXIPLayerTreeTest, ParentServicesClimbToTheRoot)
{
    const auto a = namedLayer(QStringLiteral("A"));
    const auto a1 = namedLayer(QStringLiteral("A1"));
    top->addLayer(a);
    a->addLayer(a1);
    // A1 stands two layers below the root, so each request has to pass through A and the top layer
    // before the TestParent answers it.
    EXPECT_EQ(a1->parentProcessor(), parent);
    EXPECT_EQ(a1->parentProcessingQueue(), &parent->queue);
    EXPECT_EQ(a1->historyManager(), parent->history);
    EXPECT_EQ(namedLayer(QStringLiteral("loose"))->parentProcessor(), nullptr);
    // The two questions run in opposite directions: belongsTo takes the ancestor as its argument,
    // while isEqualToLayerOrItsAncestors is asked of the ancestor and takes the descendant.
    EXPECT_TRUE(a1->belongsTo(top));
    EXPECT_FALSE(top->belongsTo(a1));
    EXPECT_TRUE(top->isEqualToLayerOrItsAncestors(a1));
    EXPECT_FALSE(a1->isEqualToLayerOrItsAncestors(top));

    // From inside the queue the work runs at once, whatever `sync` says.
    std::atomic<bool> inline_ { false };
    // The flag is read straight after the call, so it is true only if the block ran inside it. The
    // result goes out through an atomic, as the queue may run this on another thread.
    parent->queue.addOperationAndWait([&] {
        bool ran = false;
        a1->performOnParentProcessingQueueBlock([&] { ran = true; }, false);
        inline_ = ran;
    });
    EXPECT_TRUE(inline_);
    // Without a queue too.
    bool ran = false;
    namedLayer(QStringLiteral("loose"))->performOnParentProcessingQueueBlock([&] { ran = true; }, false);
    EXPECT_TRUE(ran);
}

TEST_F(QXIPLayerTreeTest, ChangeClimbResetsStateAndPassesItselfOn)
{
    const auto a = namedLayer(QStringLiteral("A"));
    top->addLayer(a);
    NotificationRecorder recorder({ QXIPLayer::kQXLayerEffectDidChanged });

    struct Case {
        QVariantMap info;
        bool presetKept;
        bool effectDidChange;
    };
    // A parameter or amount change clears the preset and posts the effect notification. The
    // do-not-reset key saves the preset but not the silence: the notification is still posted.
    // Enable and mask changes keep the preset and post nothing.
    const Case cases[] = {
        { { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType } }, false, true },
        { { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType }, { kQXParameterDoNotResetKey, true } }, true, true },
        { { { kQXChangeTypeStateInfoKey, kQXImageLayerEnableStateDidChange }, { kQXImageLayerEnableStateDidChange, false } },
          true, false },
        { { { kQXLayerMaskDidChangeNotification, true } }, true, false },
        { { { kQXChangeTypeStateInfoKey, kQXImageLayerAmountDidChange } }, false, true },
    };
    for (const auto& c : cases) {
        // Set again for each case, since an earlier case may have cleared it.
        a->setPresetUUID(QStringLiteral("P"));
        parent->didInfos.clear();
        recorder.entries.clear();
        // The address of a plain int serves as the child. Only its identity matters here, and it
        // is easy to tell from the address of a layer.
        const int child = 0;
        a->childDidChangeState(&child, c.info);
        EXPECT_EQ(!a->presetUUID().isNull(), c.presetKept) << c.info.keys().join(',').toStdString();
        ASSERT_FALSE(parent->didInfos.isEmpty());
        EXPECT_EQ(parent->didInfos.last().first, top.get());
        EXPECT_EQ(parent->didInfos.last().second, c.info);
        // Each layer on the way posts it once the change has passed on: the top first.
        ASSERT_EQ(recorder.entries.size(), c.effectDidChange ? 2 : 0);
        if (c.effectDidChange) {
            EXPECT_EQ(recorder.entries[0].sender, top.get());
            EXPECT_EQ(recorder.entries[1].sender, a.get());
        }
    }
    // Will-change passes the original child through.
    const int child = 0;
    a->childWillChangeState(&child, {});
    ASSERT_EQ(parent->willInfos.size(), 1);
    EXPECT_EQ(parent->willInfos[0].first, &child);
    // Invalidation reaches the root under the top layer's address, in contrast to the will-change
    // call above, which keeps the original child.
    a->childInvalidated(&child);
    EXPECT_EQ(parent->invalidated, QList<const void*>({ top.get() }));
}

TEST_F(QXIPLayerTreeTest, TextureNameTravelsIntoTheNewHistory)
{
    const auto a = namedLayer(QStringLiteral("A"));
    top->addLayer(a);
    const QString name = QStringLiteral("texture.ravxcompressedimagedata");
    QFile source(QDir(parent->history->resourcesPath()).filePath(name));
    // A real file is needed, because the check after the change of parent looks for it in the
    // other history's folder and not only at the stored name.
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("pixels");
    source.close();

    const auto other = std::make_shared<TestParent>();
    a->storeHistoryTextureName(name);
    // Setting the new parent is what triggers the transfer: the name is kept and the file has to
    // be present in the new history's resources folder afterwards.
    a->setParent(other);
    EXPECT_EQ(a->historyTextureName(), name);
    EXPECT_TRUE(QFile::exists(QDir(other->history->resourcesPath()).filePath(name)));

    // A name that is not a bare file name never leads outside the resources folder.
    a->storeHistoryTextureName(QStringLiteral("../elsewhere"));
    a->setParent(parent);
    EXPECT_TRUE(a->historyTextureName().isEmpty());
}

using TreeProcessor = layertest::TopLayersProcessor;

// The real processor as the root: its climb validates after insertions, removals and moves.
TEST(QXIPLayerProcessorMirrorTest, EngineListEqualsTheTreeUnderTheProcessor)
{
    auto engine = std::make_shared<ravx::ImageProcessor>();
    ravx::RGBImageData pixels(ravx::_Size<int> { 4, 4 });
    // The image layer goes in before the processor is made from the engine, so that the processor
    // has an initial layer to wrap. The assertion below stops the test if it does not.
    engine->addLayer(std::make_shared<ravx::ImageLayer>(std::make_shared<const ravx::RGBImageData>(pixels)));
    const auto processor = QXRavxProcessor::createWithRavxProcessor<TreeProcessor>(engine);
    ASSERT_TRUE(processor->initialLayer());
    const auto top = namedLayer(QStringLiteral("Layer 1"));
    processor->addTopLayer(top);
    // The expected list is worked out from the initial layer and the model tree, so the engine is
    // compared with the tree as it stands after each step and not with a fixed list.
    const auto expect = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(processor->engineLayers(),
                  QXRavxLayersValidation::expectedEngineLayers(processor->initialLayer(), processor->layers()));
    };
    expect("top layer");
    const auto a = namedLayer(QStringLiteral("A"));
    const auto b = namedLayer(QStringLiteral("B"));
    top->addLayers({ a, b });
    a->addLayer(namedLayer(QStringLiteral("A1")));
    expect("filters");
    EXPECT_EQ(a->currentProcessor(), processor.get());
    top->moveLayer(a, 1);
    expect("move");
    top->removeLayer(b);
    expect("remove");
    // A fixed count guards against both sides of the comparison being wrong in the same way, for
    // example both still holding B.
    EXPECT_EQ(processor->engineLayers().size(), 4u) << "initial, top, A, A1";
}
