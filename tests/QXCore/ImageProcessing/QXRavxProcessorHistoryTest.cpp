/*
 * Takes a processor and a real QXHistoryManager through undo, redo, state files and their
 * resources. HistoryFixture ties the two together, lets the set-up settle and notes the level
 * reached in start. A test then edits the document with nextPass() after each edit, moves between
 * levels and compares layers, hashes and files. Other tests write a state file by hand and restore
 * or remove it, to see what is refused and what leaves the disk. The parameterized suites run one
 * scenario for several kinds of merge, and for a drag as well as a burst of nudges.
 */
#include "EffectTestSupport.h"
#include "LayerTestSupport.h"

#include "Platform/QXPropertyList.h"
#include "Platform/QXRunLoop.h"
#include "Platform/QXUUID.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"
#include "ravx/core/Image.h"
#include "ravx/processor/ImageLayer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using layertest::NotificationRecorder;
using testsupport::waitUntil;

namespace {

// The golden state file test depends on this size of 96 by 64, both for the canvas size it expects
// and for the transform of the fitted texture.
std::shared_ptr<QXIPImageLayer> pictureLayer()
{
    return std::make_shared<QXIPImageLayer>(std::make_shared<ravx::ImageLayer>(ravx::Image::create(
        std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 96, 64 }, ravx::PixelRGB<float> { 0.5f, 0.4f, 0.3f }))));
}

// A fresh UUID and an extension: the form a state may use to name files in the resources. A plain
// word with the same kind of extension is refused, as the test on hostile names shows.
QString generatedName(const QString& extension = QStringLiteral("ravxcompressedimagedata"))
{
    return qxNewUUIDString() + QLatin1Char('.') + extension;
}

// A short write counts as a failure too. The file is closed on return, so a caller can go straight
// on to read or restore it.
bool writeFile(const QString& path, const QByteArray& bytes = "bytes")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets nothing but the UUID that leads to the state file. The hash stays unset.
QXHistoryStep stepOf(const QString& uuid)
{
    QXHistoryStep step;
    step.uuid = uuid;
    return step;
}

// Clears the captured states down through the sublayers. A state left on a sublayer could stand in
// for what that layer holds now.
void dropStates(QXIPLayer& layer)
{
    layer.setState(nullptr);
    for (const auto& sublayer : layer.layers())
        dropStates(*sublayer);
}

} // namespace

// The processor class is a parameter because the two classes differ in their list:
// QXZivezor18Processor leads it with the initial layer, QXRavxProcessor keeps that layer out of
// it.
template <typename P> class HistoryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        layertest::useSourceResources();
        effecttest::registerTestEffects();
        history = std::make_shared<QXHistoryManager>();
        processor = QXRavxProcessor::create<P>();
        processor->setHistoryManager(history);
        initial = pictureLayer();
        processor->setInitialLayer(initial);
        // Without a layer made here the plain processor's list would be empty, and the next line
        // takes its last element.
        if (!processor->useInitialLayerAsFirst())
            processor->createLayer();
        processor->setActiveLayer(processor->layers().last(), true);
        // The changes of the set-up have to be settled before the level is read, so that going
        // back to start gives the finished document and not a half-made one.
        nextPass();
        start = history->currentLevelOfHistory();
    }
    // Uses history, so a test that lets go of it has to build a new one before it ends.
    void TearDown() override { nextPass(); }
    void nextPass()
    {
        // Waits until the history takes registrations again. The tests call it between edits so
        // that each edit becomes a step of its own.
        ASSERT_TRUE(waitUntil([this] { return !history->disableHistoryRegistration(); }));
    }
    // At 80 by 60 the picture differs from the 96 by 64 canvas in size and in proportion, so
    // fitting it shows in the transform.
    QString png(const QString& name)
    {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    bool loadTexture(const std::shared_ptr<QXIPLayer>& layer, const QString& path)
    {
        // Shared with the callback, so an answer that comes after the wait has given up still has
        // somewhere to go. The optional tells "no answer yet" from "failed", and it is
        // dereferenced only once it is known to hold a value.
        auto done = std::make_shared<std::optional<bool>>();
        layer->setTextureFromURL(path, [done](bool success, int) { *done = success; });
        return waitUntil([&] { return done->has_value(); }) && **done;
    }
    // The state hash as a fresh capture of every layer gives it.
    QString recapturedHash()
    {
        // The initial layer is cleared separately because the plain processor does not have it in
        // layers(). Where it is in the list, it is simply cleared twice.
        dropStates(*initial);
        for (const auto& layer : processor->layers())
            dropStates(*layer);
        return processor->stateHashWithCropInfo(true);
    }
    QString resources() const { return history->resourcesPath(); }
    // Writes the file without telling the history. The UUID returned means nothing to it until a
    // step with that UUID is put in place.
    QString writeState(const QVariantMap& state)
    {
        const QString uuid = qxNewUUIDString();
        EXPECT_TRUE(QXHistoryStateFile::write(history->historyPath(), uuid, state));
        return uuid;
    }
    // Restores `uuid` as the history does it (changes made meanwhile record no steps);
    // true when the history reached that level.
    bool restore(const QString& uuid)
    {
        // The wanted state goes to level 0 with another step above it, so reaching level 0 is a
        // real move. After a refused restore the level is still another one, which is what makes
        // the answer false.
        history->applyHistoryWithNewHistoryDictsArray({ stepOf(uuid), stepOf(qxNewUUIDString()) });
        history->setCurrentLevelOfHistory(0);
        return history->currentLevelOfHistory() == 0;
    }

    // Keeps the test pictures apart from the history's folders and removes them with the fixture.
    QTemporaryDir dir;
    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<P> processor;
    std::shared_ptr<QXIPImageLayer> initial;
    quint64 start = 0; // the level once the document is set up
};

using QXRavxProcessorHistoryTest = HistoryFixture<QXRavxProcessor>;
using QXZivezorProcessorHistoryTest = HistoryFixture<QXZivezor18Processor>;

TEST_F(QXRavxProcessorHistoryTest, UndoAndRedoRestoreTheWholeDocument)
{
    const auto first = processor->layers().first();
    const QString originalHash = processor->stateHashWithCropInfo(true);

    processor->setOrientation(6);
    nextPass();
    QXTCropDescription crop = QXTCropDescription::descriptionForImageSize(processor->canvasSize());
    crop.setCropRect(QRectF(8, 8, 40, 30));
    processor->setCropDescription(crop);
    nextPass();
    const auto texture = processor->createImageLayerAtIndex(quint64(processor->layers().size()));
    nextPass();
    ASSERT_TRUE(loadTexture(texture, png(QStringLiteral("paper.png"))));
    nextPass();
    // The mask change has its step registered by hand, before the change, so that undoing it leads
    // back to the layer without a mask.
    history->registerHistoryWithActionName(QStringLiteral("Mask"));
    first->createMaskAndFillWith(1.0, true);
    first->mask()->updateMask();
    nextPass();
    processor->setActiveLayer(texture);
    nextPass();
    first->setName(QStringLiteral("Renamed"));
    nextPass();
    processor->setActiveLayer(first);
    nextPass();
    const QString editedHash = processor->stateHashWithCropInfo(true);
    const quint64 top = history->currentLevelOfHistory();
    // Eight edits were made: orientation, crop, new layer, texture, mask, active layer, name and
    // active layer again. Each was followed by nextPass(), which makes eight steps the least there
    // can be.
    ASSERT_GE(top, start + 8);

    // Created after the edits, just before the jump, so it records that jump alone.
    NotificationRecorder seen({ kQXHistoryStateWillRestoreNotification, kQXHistoryStateDidRestoreNotification });
    history->setCurrentLevelOfHistory(start);
    ASSERT_EQ(history->currentLevelOfHistory(), start);
    EXPECT_EQ(processor->orientation(), 1u);
    EXPECT_FALSE(processor->cropDescription());
    ASSERT_EQ(processor->layers().size(), 1);
    EXPECT_EQ(processor->layers().first(), first) << "the unchanged layer object is kept";
    EXPECT_EQ(first->name(), QStringLiteral("Adjustment Layer 1"));
    EXPECT_TRUE(first->mask()->historyMaskName().isEmpty());
    EXPECT_EQ(processor->activeIPLayer(), first);
    EXPECT_EQ(processor->stateHashWithCropInfo(true), history->historyDictsArray()[qsizetype(start)].hash.value_or(QString()));
    EXPECT_EQ(processor->stateHashWithCropInfo(true), originalHash);
    // The hash above could be right because of states kept with the layers. Here they are dropped
    // first, so it must follow from what the layers really hold.
    EXPECT_EQ(recapturedHash(), originalHash);
    // A single pair for the whole jump, though it leaps over eight steps or more.
    EXPECT_EQ(seen.names(), QStringList({ kQXHistoryStateWillRestoreNotification, kQXHistoryStateDidRestoreNotification }));

    history->setCurrentLevelOfHistory(top);
    ASSERT_EQ(history->currentLevelOfHistory(), top);
    EXPECT_EQ(processor->orientation(), 6u);
    ASSERT_TRUE(processor->cropDescription());
    EXPECT_EQ(processor->cropDescription()->cropRect(), QRectF(8, 8, 40, 30));
    ASSERT_EQ(processor->layers().size(), 2);
    EXPECT_EQ(processor->layers().first(), first);
    EXPECT_EQ(first->name(), QStringLiteral("Renamed"));
    EXPECT_TRUE(QXLayerMask::isValidRasterName(first->mask()->historyMaskName()));
    // Looked up again instead of using texture: undoing took that layer out of the list, and the
    // redo may have put another object in its place.
    const auto restoredTexture = processor->layers().last();
    EXPECT_FALSE(restoredTexture->isAdjustmentLayer()) << "the texture came back";
    EXPECT_FALSE(restoredTexture->textureURL().isEmpty());
    EXPECT_EQ(processor->activeIPLayer(), first);
    EXPECT_EQ(processor->stateHashWithCropInfo(true), editedHash);
    EXPECT_EQ(recapturedHash(), editedHash);

    // Two steps back: the rename alone is undone.
    history->undo();
    // From the top, the first undo takes back making the first layer active and the second takes
    // back its name. That is the moment when the textured layer was the active one.
    history->undo();
    EXPECT_EQ(first->name(), QStringLiteral("Adjustment Layer 1"));
    EXPECT_EQ(processor->layers().first(), first);
    ASSERT_EQ(processor->layers().size(), 2);
    EXPECT_FALSE(processor->layers().last()->isAdjustmentLayer());
    EXPECT_EQ(processor->activeIPLayer(), processor->layers().last());
    EXPECT_TRUE(QXLayerMask::isValidRasterName(first->mask()->historyMaskName()));
}

TEST_F(QXRavxProcessorHistoryTest, SaveWritesTheStateFileAndAnswersItsHash)
{
    processor->setOrientation(3);
    nextPass();
    // The set-up left start steps, and the change of orientation adds exactly one, the last in the
    // list.
    ASSERT_EQ(history->historyDictsArray().size(), qsizetype(start + 1));
    // A step keeps the document from before its change. The processor is at orientation 3 by now,
    // while the file describes orientation 1, a value that is left out.
    const QXHistoryStep step = history->historyDictsArray().last();
    const auto file = QXHistoryStateFile::read(history->historyPath(), step.uuid);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->contains(QStringLiteral("CropDescription")));
    EXPECT_FALSE(file->contains(QStringLiteral("kQXHistoryDictionaryOrientationKey"))) << "saved at orientation 1";
    EXPECT_EQ(file->value(QStringLiteral("ActiveLayerIndex")).toLongLong(), 0);
    EXPECT_EQ(file->value(QStringLiteral("Layers")).toList().size(), 1);
    EXPECT_TRUE(file->value(QStringLiteral("InitialLayerDictionary")).toMap().contains(QStringLiteral("Identifier")));
    EXPECT_FALSE(file->contains(QStringLiteral("Hash"))) << "the hash goes to the history, not the file";
    EXPECT_FALSE(step.hash.value_or(QString()).isEmpty());

    // Only the processor's own manager is served.
    QXHistoryManager other;
    bool answered = false;
    processor->historyManagerSaveStateForHistoryWithUUID(other, qxNewUUIDString(), [&](const std::optional<QVariantMap>& s) {
        answered = true;
        EXPECT_FALSE(s);
    });
    // Checked without running the event loop, so a refusal has to call back before the call
    // returns.
    EXPECT_TRUE(answered);
    EXPECT_TRUE(QDir(other.historyPath()).entryList({ QStringLiteral("*.state") }, QDir::Files).isEmpty());
    // Starts out holding a value, so finding it empty afterwards proves that the callback ran and
    // brought none.
    std::optional<QVariantMap> restored = QVariantMap();
    processor->historyManagerRestoreStateForUUID(other, step.uuid, [&](const std::optional<QVariantMap>& s) { restored = s; });
    EXPECT_FALSE(restored);
    EXPECT_EQ(processor->orientation(), 3u);
}

TEST_F(QXRavxProcessorHistoryTest, AStateThatCannotBeReadChangesNothing)
{
    processor->setOrientation(3);
    nextPass();
    const QString before = processor->stateHashWithCropInfo(true);
    const QString damaged = qxNewUUIDString();
    ASSERT_TRUE(writeFile(QXHistoryStateFile::path(history->historyPath(), damaged), "not a property list"));
    // A proper property list whose Layers entry is a string. With the file of stray bytes and the
    // UUID that has no file at all, this makes three ways in which a state cannot be read.
    const QString wrongShape = writeState({ { QStringLiteral("Layers"), QStringLiteral("no list") } });
    for (const QString& uuid : { damaged, wrongShape, qxNewUUIDString() }) {
        EXPECT_FALSE(restore(uuid));
        EXPECT_EQ(processor->orientation(), 3u);
        EXPECT_EQ(processor->layers().size(), 1);
        // An equal hash shows that no part of the refused state got into the document before the
        // refusal.
        EXPECT_EQ(processor->stateHashWithCropInfo(true), before);
    }
}

TEST_F(QXRavxProcessorHistoryTest, AStateWithoutLayersEnds)
{
    processor->createLayer();
    processor->createLayer();
    nextPass();
    // First a state without the key, then one with an empty list. Both count as restored. The
    // first brings three layers down to one, the second finds that one and must leave it.
    for (const QVariantMap& state : { QVariantMap {}, QVariantMap { { QStringLiteral("Layers"), QVariantList {} } } }) {
        EXPECT_TRUE(restore(writeState(state)));
        EXPECT_EQ(processor->layers().size(), 1) << "the list keeps its last layer";
        EXPECT_EQ(processor->orientation(), 1u);
    }
}

TEST_F(QXZivezorProcessorHistoryTest, TheInitialLayerLeadsTheRestoredList)
{
    const QString originalHash = processor->stateHashWithCropInfo(true);
    const auto added = processor->createLayer();
    nextPass();
    processor->setActiveLayer(added);
    nextPass();
    ASSERT_EQ(processor->layers().size(), 2);
    history->setCurrentLevelOfHistory(start);
    ASSERT_EQ(processor->layers().size(), 1);
    // Going back to start keeps the very object that was set as the initial layer and does not
    // build another from the state.
    EXPECT_EQ(processor->layers().first(), initial);
    EXPECT_EQ(processor->activeIPLayer(), initial);
    EXPECT_EQ(processor->stateHashWithCropInfo(true), originalHash);

    // A file whose list lacks the initial layer's entry reads as if it led, index shifted.
    QVariantMap state;
    // Uses the layer's real state, so its dictionary matches the initial layer in the document.
    // The missing list entry is then the one irregular thing about the file.
    state.insert(QStringLiteral("InitialLayerDictionary"),
                 std::dynamic_pointer_cast<QXLayerState>(initial->state())->serialize());
    state.insert(QStringLiteral("Layers"),
                 QVariantList { QVariantMap { { QStringLiteral("Name"), QStringLiteral("Top") } } });
    // Counts in the list as written, where Top is at 0. Once the initial layer leads, Top sits at
    // 1, and Top is still the one that has to be active.
    state.insert(QStringLiteral("ActiveLayerIndex"), 0);
    ASSERT_TRUE(restore(writeState(state)));
    ASSERT_EQ(processor->layers().size(), 2);
    EXPECT_EQ(processor->layers().first(), initial);
    EXPECT_EQ(processor->layers().last()->name(), QStringLiteral("Top"));
    EXPECT_EQ(processor->activeIPLayer(), processor->layers().last());
}

TEST_F(QXRavxProcessorHistoryTest, RemovingAStateDeletesOnlyTexturesNoOtherStateUses)
{
    const QString shared = generatedName();
    const QString own = generatedName();
    const QString ownMask = generatedName(QStringLiteral("ravxcompressedmaskdata"));
    for (const QString& name : { shared, own, ownMask })
        ASSERT_TRUE(writeFile(resources() + QLatin1Char('/') + name));
    // Makes the dictionary of one layer. The mask key is left out altogether when no mask name is
    // given.
    const auto layer = [](const QString& texture, const QString& mask = {}) {
        QVariantMap map { { QStringLiteral("HistoryTextureName"), texture } };
        if (!mask.isEmpty())
            map.insert(QStringLiteral("HistoryMaskName"), mask);
        return map;
    };
    const QString removed = writeState({ { QStringLiteral("Layers"), QVariantList { layer(shared), layer(own, ownMask) } } });
    const QString kept = writeState({ { QStringLiteral("Layers"), QVariantList { layer(shared) } } });
    const QString bare = writeState({ { QStringLiteral("Layers"), QVariantList { QVariantMap {} } } });
    // The other states count as users of a file only if the history knows them, so all three are
    // listed before one is removed.
    history->applyHistoryWithNewHistoryDictsArray({ stepOf(removed), stepOf(kept), stepOf(bare) });

    processor->historyManagerRemoveStateForUUID(*history, removed);
    // Still named by the state that stays. The other two files were named by the removed state
    // alone and go with it.
    EXPECT_TRUE(QFileInfo::exists(resources() + QLatin1Char('/') + shared));
    EXPECT_FALSE(QFileInfo::exists(resources() + QLatin1Char('/') + own));
    EXPECT_FALSE(QFileInfo::exists(resources() + QLatin1Char('/') + ownMask));
    EXPECT_FALSE(QFileInfo::exists(QXHistoryStateFile::path(history->historyPath(), removed)));

    // A state that names no files: its own file goes and the resources stay as they are.
    processor->historyManagerRemoveStateForUUID(*history, bare);
    EXPECT_FALSE(QFileInfo::exists(QXHistoryStateFile::path(history->historyPath(), bare)));
    EXPECT_TRUE(QFileInfo::exists(resources() + QLatin1Char('/') + shared));
}

TEST_F(QXRavxProcessorHistoryTest, AStateWithHostileNamesIsRefusedAndDeletesNothing)
{
    // Lies beside the history's folder, not in it, and has a fitting extension, so a check of the
    // extension alone would let it pass.
    const QString outside = QFileInfo(history->historyPath()).absolutePath() + QStringLiteral("/victim.ravxcompressedimagedata");
    ASSERT_TRUE(writeFile(outside));
    const QString plain = QStringLiteral("victim.ravxcompressedmaskdata");
    const QString generated = generatedName();
    for (const QString& name : { plain, generated })
        ASSERT_TRUE(writeFile(resources() + QLatin1Char('/') + name));
    processor->setOrientation(4);
    nextPass();
    const QString before = processor->stateHashWithCropInfo(true);

    // A path that climbs out, an absolute path, and a bare name that lies in the resources but is
    // not a generated one.
    const QStringList hostile { QStringLiteral("../victim.ravxcompressedimagedata"), outside, plain };
    for (const QString& name : hostile) {
        for (const QString& key : { QStringLiteral("HistoryTextureName"), QStringLiteral("HistoryMaskName") }) {
            // The bad name sits in a sublayer, so a check of the top layers alone would miss it.
            const QVariantMap nested { { QStringLiteral("SubLayersStates"), QVariantList { QVariantMap { { key, name } } } } };
            // The first layer names a proper file. The state is refused as a whole, so that file
            // must survive its removal as well.
            const QString uuid = writeState({ { QStringLiteral("Layers"),
                                                QVariantList { QVariantMap { { QStringLiteral("HistoryTextureName"), generated } }, nested } } });
            EXPECT_FALSE(restore(uuid)) << name.toStdString();
            EXPECT_EQ(processor->stateHashWithCropInfo(true), before);
            EXPECT_EQ(processor->orientation(), 4u);
            // The only state left: nothing else holds on to its files.
            history->applyHistoryWithNewHistoryDictsArray({ stepOf(uuid) });
            processor->historyManagerRemoveStateForUUID(*history, uuid);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(resources() + QLatin1Char('/') + plain));
    EXPECT_TRUE(QFileInfo::exists(resources() + QLatin1Char('/') + generated)) << "nothing a refused state names goes";
    // Outside the history's folder, so the test has to clear it away itself.
    QFile::remove(outside);
}

TEST_F(QXRavxProcessorHistoryTest, PathsOfAPackageStateLeadOnlyIntoTheResources)
{
    // As a package's history arrives: its states name files by paths of another machine.
    const QString elsewhere = png(QStringLiteral("elsewhere.png"));
    const QString inside = QStringLiteral("inside.png");
    ASSERT_TRUE(QFile::copy(elsewhere, resources() + QLatin1Char('/') + inside));
    // One parameter has the path as its value, the other has it inside a map, so both places where
    // an effect can hold a path are tried.
    const QVariantMap effect { { QStringLiteral("Identifier"), effecttest::kTestEffectID },
                               { QStringLiteral("Parameters"),
                                 QVariantMap { { QStringLiteral("Texture"),
                                                 QVariantMap { { QStringLiteral("OptionalData"), elsewhere },
                                                               { QStringLiteral("OptionalDataType"), 4 } } },
                                               { QStringLiteral("Profile"),
                                                 QVariantMap { { QStringLiteral("OptionalData"),
                                                                 QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, elsewhere } } },
                                                               { QStringLiteral("OptionalDataType"), 5 } } } } } };
    const QVariantList layers {
        QVariantMap { { QStringLiteral("Name"), QStringLiteral("Effects") }, { QStringLiteral("EffectsArray"), QVariantList { effect } } },
        QVariantMap { { QStringLiteral("Name"), QStringLiteral("Outside") }, { QStringLiteral("TexturePath"), elsewhere } },
        QVariantMap { { QStringLiteral("Name"), QStringLiteral("Inside") }, { QStringLiteral("TexturePath"), inside } },
    };
    // Unlike a bad history name, a path that leads outside does not make the state fail. The
    // layers come back and the path alone is dropped.
    ASSERT_TRUE(restore(writeState({ { QStringLiteral("Layers"), layers }, { QStringLiteral("ActiveLayerIndex"), 0 } })));
    ASSERT_EQ(processor->layers().size(), 3);

    const auto effects = processor->layers()[0]->effects();
    ASSERT_EQ(effects.size(), 1);
    const auto texture = effects.first()->parameterWithIdentifier(QStringLiteral("Texture"))->optionalData();
    // The data itself is still there, and only the path in it is empty.
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->toString(), QString()) << "a path out of the package is a missing file";
    const auto profile = effects.first()->parameterWithIdentifier(QStringLiteral("Profile"))->optionalData();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->toMap().value(QXIPParameter::kQXParameterOptionalDataPathKey).toString(), QString());

    const auto outside = processor->layers()[1];
    const auto insideLayer = processor->layers()[2];
    // Textures load later than the restore, so the outside layer is checked after the inside one
    // has had the time to load.
    ASSERT_TRUE(waitUntil([&] { return !insideLayer->isAdjustmentLayer(); })) << "a file inside the resources loads";
    EXPECT_TRUE(outside->textureURL().isEmpty());
    EXPECT_TRUE(outside->isAdjustmentLayer());
    // Empties the processing queue and then runs the main loop, so a copy still on its way would
    // have appeared by the next check.
    processor->performOnImageProcessingQueue([] {}, true);
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(history->cachedTexturesDict().contains(elsewhere)) << "nothing was copied from outside";
}

TEST_F(QXRavxProcessorHistoryTest, GoldenStateFileOfImageAndTextureLayers)
{
    const auto texture = processor->createImageLayerAtIndex(1);
    nextPass();
    const QString paper = png(QStringLiteral("paper.png"));
    ASSERT_TRUE(loadTexture(texture, paper));
    nextPass();
    QVariantMap state = processor->historyStateDictionary();

    // Generated identities become tokens; the fitted transform is compared within float noise.
    const auto tokens = [](QVariantMap layer) {
        // Both values differ from run to run. They are checked to be UUIDs and then replaced by
        // fixed tokens, so the rest of the dictionary can be compared exactly.
        for (const QString& key : { QStringLiteral("Identifier"), QStringLiteral("LayerUUID") }) {
            EXPECT_TRUE(qxIsCanonicalUUID(layer.value(key).toString())) << key.toStdString();
            layer.insert(key, QStringLiteral("<%1>").arg(key));
        }
        return layer;
    };
    QVariantList layers = state.value(QStringLiteral("Layers")).toList();
    ASSERT_EQ(layers.size(), 2);
    QVariantMap textured = tokens(layers[1].toMap());
    // Taken out of the dictionary, not just read, because what remains is compared for equality
    // and float noise would fail that.
    const QVariantMap transform = textured.take(QStringLiteral("Transform")).toMap();
    // The 80 by 60 picture is stretched over the 96 by 64 canvas without keeping its proportions:
    // 96 / 80 = 1.2 across and 64 / 60, about 1.067, down, with no skew and no offset.
    const std::pair<const char*, double> fitted[] = { { "m11", 96.0 / 80 }, { "m12", 0 }, { "m21", 0 },
                                                      { "m22", 64.0 / 60 }, { "tX", 0 }, { "tY", 0 } };
    for (const auto& [key, value] : fitted)
        EXPECT_NEAR(transform.value(QLatin1String(key)).toDouble(), value, 1e-5) << key;
    // The entries all three layers share. Those that differ are added below, and the initial layer
    // gets no Name.
    const QVariantMap common { { "Amount", 1.0 }, { "EffectsAmount", 1.0 }, { "Enabled", true }, { "MaskEnabled", true },
                               { "BlendModeIdentifier", "Normal" }, { "BlendModeModified", false }, { "Hidden", false },
                               { "PreferredCanvasSize", "{96, 64}" }, { "Identifier", "<Identifier>" },
                               { "LayerUUID", "<LayerUUID>" } };
    QVariantMap expectedTexture = common;
    expectedTexture.insert("Name", "Adjustment Layer 2");
    expectedTexture.insert("TexturePath", paper);
    expectedTexture.insert("TextureScaleMode", 1);
    QVariantMap expectedInitial = common;
    expectedInitial.insert("TextureScaleMode", 0);
    QVariantMap expectedPlain = common;
    expectedPlain.insert("Name", "Adjustment Layer 1");
    expectedPlain.insert("TextureScaleMode", 0);

    // Sends both sides through the same writing and reading, so they are compared as a file gives
    // them back, whatever types the values had in memory.
    const auto written = [](const QVariant& value) {
        return QXPropertyList::read(QXPropertyList::write(value, QXPropertyList::Format::Xml));
    };
    EXPECT_EQ(written(textured), written(expectedTexture));
    EXPECT_EQ(written(tokens(layers[0].toMap())), written(expectedPlain));
    EXPECT_EQ(written(tokens(state.value(QStringLiteral("InitialLayerDictionary")).toMap())), written(expectedInitial));
    EXPECT_EQ(state.value(QStringLiteral("ActiveLayerIndex")).toLongLong(), 0);
    // The three keys are the initial layer's dictionary, the layer list and the active index.
    EXPECT_EQ(state.size(), 3) << "no crop and orientation 1 write neither key";
}

// The layer a merge, a stamp or a rasterizing makes comes back from a redo as it was made:
// an image layer with the same history texture and the same pixels.
struct MergeCase {
    const char* name;
    quint64 leaveState;
    // Positions in the list the test builds: 0 is the adjustment layer, 1 the layer with the
    // texture.
    QList<qint64> indexes;
};

class QXRavxProcessorMergeRedoTest : public QXRavxProcessorHistoryTest, public ::testing::WithParamInterface<MergeCase> {
protected:
    QStringList names() const
    {
        QStringList list;
        for (const auto& layer : processor->layers())
            list << layer->name();
        return list;
    }
};

TEST_P(QXRavxProcessorMergeRedoTest, RedoBringsBackTheMergedLayersPixels)
{
    const auto texture = processor->createImageLayerAtIndex(1);
    nextPass();
    ASSERT_TRUE(loadTexture(texture, png(QStringLiteral("paper.png"))));
    nextPass();

    // As the layer menu does it: one step, the merge's own changes unrecorded.
    history->registerHistoryWithActionName(QStringLiteral("Merge"));
    history->setDisableHistoryRegistration(true);
    std::shared_ptr<QXIPLayer> merged;
    bool done = false;
    processor->mergeLayersWithIndexes(GetParam().indexes, GetParam().leaveState, [&](std::shared_ptr<QXIPLayer> layer) {
        merged = std::move(layer);
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Must be back on before nextPass(), which waits for exactly this flag and would otherwise run
    // out of time.
    history->setDisableHistoryRegistration(false);
    ASSERT_TRUE(merged);
    nextPass();
    // Position, names and texture name are noted now because the redo may bring the layer back as
    // another object.
    const qsizetype at = processor->indexOfLayer(merged);
    const QStringList made = names();
    const QString textureName = merged->historyTextureName();
    EXPECT_FALSE(merged->isAdjustmentLayer());
    EXPECT_FALSE(textureName.isEmpty()) << "the merged pixels have a file in the history";
    // Read before the undo, as the reference for the pixels that come back.
    const auto pixels = layertest::sourcePixels(*processor, *merged);
    ASSERT_TRUE(pixels);
    const quint64 top = history->currentLevelOfHistory();

    history->undo();
    ASSERT_LT(history->currentLevelOfHistory(), top);
    // If the undo left the list as it was, the comparison after the redo would prove nothing.
    EXPECT_NE(names(), made);
    history->redo();
    ASSERT_EQ(history->currentLevelOfHistory(), top);
    EXPECT_EQ(names(), made);
    // value() gives null when the list is too short, so a missing layer fails the next assertion
    // and is not read out of bounds.
    const auto back = processor->layers().value(at);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isAdjustmentLayer());
    EXPECT_EQ(back->historyTextureName(), textureName);
    const auto restored = layertest::sourcePixels(*processor, *back);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), pixels->size());
    for (int y = 0; y < pixels->size().height; y += 7)
        for (int x = 0; x < pixels->size().width; x += 7) {
            ASSERT_NEAR(restored->at(x, y).r, pixels->at(x, y).r, 1e-3) << x << "," << y;
            ASSERT_NEAR(restored->at(x, y).b, pixels->at(x, y).b, 1e-3) << x << "," << y;
        }
}

// Merge and stamp take both layers, rasterizing takes the textured one alone. The last argument
// turns the name into part of the test's name, so it must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(MergeStampRasterize, QXRavxProcessorMergeRedoTest,
                         ::testing::Values(MergeCase { "Merge", QXRavxProcessor::kMergeLeaveSelected, { 0, 1 } },
                                           MergeCase { "Stamp", QXRavxProcessor::kMergeLeaveStamp, { 0, 1 } },
                                           MergeCase { "Rasterize", QXRavxProcessor::kMergeLeaveRasterize, { 1 } }),
                         [](const auto& info) { return std::string(info.param.name); });

// Undoing the removal of a filter from the middle of a layer's list brings it back in its own
// place, the same object as before, and the filters after it keep theirs.
TEST_F(QXRavxProcessorHistoryTest, UndoingAFilterRemovalPutsItBackInItsPlace)
{
    const auto layer = processor->layers().first();
    QList<std::shared_ptr<QXIPLayer>> filters;
    // Three different kinds, so the identifiers alone show the order of the list.
    const QStringList kinds { QStringLiteral("LightAdjustmentLayer"), QStringLiteral("ColorAdjustmentLayer"),
        QStringLiteral("VignetteAdjustmentLayer") };
    for (const QString& kind : kinds) {
        filters << QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kind);
        layer->addLayer(filters.last());
        nextPass();
    }
    const auto identifiers = [&] {
        QStringList list;
        for (const auto& filter : layer->layers())
            list << filter->identifier();
        return list;
    };
    ASSERT_EQ(identifiers(), kinds);

    layer->removeLayer(filters[1]);
    nextPass();
    ASSERT_EQ(identifiers(), QStringList({ kinds[0], kinds[2] }));
    history->undo();
    EXPECT_EQ(identifiers(), kinds);
    // The neighbours are compared by pointer: they were not removed, so they must not be rebuilt.
    EXPECT_EQ(layer->layers().first(), filters[0]);
    EXPECT_EQ(layer->layers().last(), filters[2]) << "the filter after it keeps its object and values";
    // The filter in the middle is compared by UUID, which would also accept a rebuilt object with
    // the same identity.
    EXPECT_EQ(layer->layers()[1]->layerUUID(), filters[1]->layerUUID())
        << "the removed filter is back in its place";
    history->redo();
    EXPECT_EQ(identifiers(), QStringList({ kinds[0], kinds[2] }));
    EXPECT_EQ(layer->layers(), (QList<std::shared_ptr<QXIPLayer>> { filters[0], filters[2] }));
}

// A removal after an undo: undoing it gives the order the document showed before the removal,
// a move made before the undone step included.
TEST_F(QXRavxProcessorHistoryTest, UndoingARemovalAfterAnUndoKeepsAnEarlierMove)
{
    const auto layer = processor->layers().first();
    QList<std::shared_ptr<QXIPLayer>> filters;
    for (const QString& kind : { QStringLiteral("LightAdjustmentLayer"), QStringLiteral("ColorAdjustmentLayer") }) {
        filters << QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kind);
        layer->addLayer(filters.last());
        nextPass();
    }
    const auto order = [&] { return layer->layers(); };
    // The list goes from light, colour to colour, light. An undo that fell back to the order in
    // which the filters were added would show the first of these.
    ASSERT_TRUE(layer->moveLayer(filters[0], 1));
    nextPass();
    ASSERT_EQ(order(), (QList<std::shared_ptr<QXIPLayer>> { filters[1], filters[0] }));
    history->registerHistoryWithActionName(QStringLiteral("Rename"));
    filters[0]->setName(QStringLiteral("Edited"));
    nextPass();
    // Leaves an undone step above the current level, so the removal below is registered in the
    // middle of the history and not at its top.
    history->undo();
    nextPass();
    ASSERT_EQ(order(), (QList<std::shared_ptr<QXIPLayer>> { filters[1], filters[0] }));

    layer->removeLayer(filters[1]);
    nextPass();
    ASSERT_EQ(order(), (QList<std::shared_ptr<QXIPLayer>> { filters[0] }));
    history->undo();
    ASSERT_EQ(order().size(), 2);
    // The removed filter is recognised by its kind, the one that stayed by its pointer. The order
    // must be the one after the move.
    EXPECT_EQ(order()[0]->identifier(), QStringLiteral("ColorAdjustmentLayer"));
    EXPECT_EQ(order()[1], filters[0]);
}

// A control being changed writes no state file: a slider drag (tracked, each step a plain
// change flagged continuous) and a burst of nudges each register one step at their first
// change, and its state reaches the folder only when the drag ends or the burst closes.
// Undo then returns to the value from before.
class QXRavxProcessorControlChangeTest : public QXRavxProcessorHistoryTest, public ::testing::WithParamInterface<bool> {
};

TEST_P(QXRavxProcessorControlChangeTest, WritesNoStateFileWhileTheControlMoves)
{
    const bool drag = GetParam();
    processor->layers().first()->addEffect(QXIPEffect::effectWithIdentifier(effecttest::kTestEffectID));
    nextPass();
    // Looks the parameter up at each use, since an undo may replace the effect it belongs to.
    const auto amount = [&] {
        return processor->layers().first()->effects().first()->parameterWithIdentifier(QStringLiteral("Amount"));
    };
    ASSERT_TRUE(amount());
    // Sorted by name, so two listings of the same files compare equal.
    const auto stateFiles = [&] {
        return QDir(history->historyPath()).entryList({ QStringLiteral("*.state") }, QDir::Files, QDir::Name);
    };
    const double before = amount()->value();
    const QStringList filesBefore = stateFiles();
    const qsizetype stepsBefore = history->historyDictsArray().size();

    // Stays on for the whole drag and is off for the nudges, which are marked as continuous by
    // their own call instead.
    qxrunloop::setTracking(drag);
    for (int step = 1; step <= 10; ++step) {
        if (drag) { // as the slider does it
            amount()->setInContinuousChange(true);
            amount()->setValue(before + step);
            amount()->setInContinuousChange(false);
        } else {
            amount()->setContinuousChangedValue(before + step);
        }
        // Gives work that waits for the event loop its turn, so a write that was merely put off by
        // one pass is caught at this step.
        QCoreApplication::processEvents();
        ASSERT_EQ(stateFiles(), filesBefore) << "written during the change, at step " << step;
    }
    // Ends the drag. This comes before nextPass(), so the state can reach the folder before the
    // files are counted.
    qxrunloop::setTracking(false);
    nextPass();
    EXPECT_EQ(history->historyDictsArray().size(), stepsBefore + 1) << "the change is one step";
    if (drag) {
        EXPECT_EQ(stateFiles().size(), filesBefore.size() + 1) << "written once the drag ended";
    } else {
        EXPECT_EQ(stateFiles(), filesBefore) << "the burst is still open";
        amount()->setValue(before + 20); // a plain change closes it, and is a step of its own
        nextPass();
        // Two files more: the state of the burst, which was held back until now, and the state of
        // the plain change.
        EXPECT_EQ(stateFiles().size(), filesBefore.size() + 2);
        // Takes back the plain change, from before + 20 to before + 10. The undo below then takes
        // back the ten nudges in one go, or the drag in the other case.
        history->undo();
    }
    history->undo();
    EXPECT_EQ(amount()->value(), before);
}

INSTANTIATE_TEST_SUITE_P(DragAndNudges, QXRavxProcessorControlChangeTest, ::testing::Bool());

// A state whose deferred write fails is logged and kept: undo still reaches it, and the
// next end of a deferral writes it once the folder takes files again.
TEST_F(QXRavxProcessorHistoryTest, ADeferredStateThatCannotBeWrittenIsKept)
{
    processor->layers().first()->addEffect(QXIPEffect::effectWithIdentifier(effecttest::kTestEffectID));
    nextPass();
    const auto amount = [&] {
        return processor->layers().first()->effects().first()->parameterWithIdentifier(QStringLiteral("Amount"));
    };
    const double before = amount()->value();
    amount()->setContinuousChangedValue(before + 5);
    // The step is there from the first change of the burst, although its state has not been
    // written yet, so its file name is already known.
    const QString uuid = history->historyDictsArray().last().uuid;
    const QString file = QXHistoryStateFile::path(history->historyPath(), uuid);
    // A folder in the file's place: the write fails.
    ASSERT_TRUE(QDir().mkpath(file));
    amount()->setValue(before + 6); // closes the burst: the write is tried and fails
    nextPass();
    EXPECT_FALSE(QFileInfo(file).isFile());
    EXPECT_TRUE(history->stateWithUUID(uuid, nullptr)) << "kept in memory";
    // Frees the place where the state file belongs, so that the next attempt can succeed.
    ASSERT_TRUE(QDir(file).removeRecursively());

    // Nothing changes between the two calls: ending a deferral is in itself enough to write what
    // was left over.
    history->beginDeferringStateWrites();
    history->endDeferringStateWrites();
    EXPECT_TRUE(QFileInfo(file).isFile()) << "written at the next end";
    // Two steps are taken back, from before + 6 to before + 5 and then to before. The second one
    // needs the state whose first write failed.
    history->undo();
    history->undo();
    EXPECT_EQ(amount()->value(), before);
}

TEST_F(QXRavxProcessorHistoryTest, PixelsMadeInMemoryComeBackWhileTheirFileIsStillBeingWritten)
{
    // Large enough that its compression is still on its way at the undo, and not one value alike.
    history->setWritesResourcesInBackground(true);
    const ravx::_Size<int> size { 2400, 1600 };
    const auto pixels = std::make_shared<ravx::RGBImageData>(size, ravx::PixelRGB<float> {});
    // Red follows the column, green the row and blue a mix of both, so shifted, cut off or
    // repeated rows do not match the original.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            pixels->at(x, y) = { float(x) / size.width, float(y) / size.height, float((x * 7 + y * 13) % 256) / 255 };
    // An exact comparison without tolerance. Null is handled at each stage, and the sizes are
    // compared first because std::equal reads as many pixels from the original as the result has.
    const auto samePixels = [&](const std::shared_ptr<QXIPLayer>& layer) {
        const auto engine = layer ? std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer()) : nullptr;
        const auto data = engine && engine->getSourceImage()
            ? engine->getSourceImage()->imageData(ravx::SizeZero, ravx::RectZero, true)
            : nullptr;
        return data && data->size() == size && std::equal(data->data(), data->data() + data->pixelCount(), pixels->data());
    };

    // As a stamp or a merge adds its result: the step first, then the layer made from pixels.
    history->registerHistoryWithActionName(QStringLiteral("Stamp"));
    const auto stamp = QXIPLayer::initWithImageData<QXIPImageLayer>(pixels);
    processor->addLayer(stamp, quint64(processor->layers().size()));
    // The layer has its name before the file is finished, so the state of a step can refer to it
    // straight away.
    const QString name = stamp->historyTextureName();
    ASSERT_FALSE(name.isEmpty()) << "named at once";
    const quint64 top = history->currentLevelOfHistory();

    history->undo();
    ASSERT_EQ(history->currentLevelOfHistory(), top - 1);
    // The index -1 says that the layer is no longer in the list, so what the redo shows was put
    // there by the redo.
    EXPECT_EQ(processor->indexOfLayer(stamp), -1);
    history->redo();
    ASSERT_EQ(history->currentLevelOfHistory(), top);
    ASSERT_FALSE(processor->layers().isEmpty());
    EXPECT_EQ(processor->layers().last()->historyTextureName(), name);
    // The redo comes right after the undo, when the file may still be unfinished. A partly read
    // file would fail the exact comparison.
    EXPECT_TRUE(samePixels(processor->layers().last())) << "the redo read the whole file";

    // A save stores the file as the write made it.
    const QVariantMap dictionary = history->historyDictWithResourcesData(true);
    // Decodes the bytes the saved dictionary holds under the texture's name, so the check covers
    // the stored file and not the pixels in memory.
    const auto stored = QXRavxHelper::ravxImagePtrFromRavxcompressedimagedata(
        dictionary.value(kQXHistoryResourcesDictKey).toMap().value(name).toByteArray());
    ASSERT_TRUE(stored);
    const auto read = stored->imageData(ravx::SizeZero, ravx::RectZero, true);
    ASSERT_EQ(read->size(), size);
    EXPECT_TRUE(std::equal(read->data(), read->data() + read->pixelCount(), pixels->data()));

    // Closing while another such file is on its way: the history waits for it, then goes.
    const QString folder = history->historyPath();
    history->registerHistoryWithActionName(QStringLiteral("Merge"));
    processor->addLayer(QXIPLayer::initWithImageData<QXIPImageLayer>(pixels), quint64(processor->layers().size()));
    processor.reset();
    history.reset();
    // Checked right after the release. A write that was still running could otherwise put a file
    // back into the folder after it was removed.
    EXPECT_FALSE(QFileInfo::exists(folder));
    SetUp(); // for the fixture's tear-down
}
