/*
 * Exercises what a history keeps on disk: its folders, the state files, the cached copies of
 * textures, the one-step folder and the measured sizes. Source files lie in a temporary folder
 * outside the history, so a test can tell copying, moving and deleting apart and notice when a
 * name reaches out of the resources folder. States are either registered through edit() or written
 * by hand where a test needs contents that an edit would not produce. Several paths are fetched
 * before the call under test, because asking the history for its folder creates it.
 */
#include "QXHistoryTestFixture.h"

#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include "Frameworks/QXServices/QXAssistant.h"
#include "Platform/QXUUID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/common/TestSupport.h"

namespace {

using Keys = QXClearHistoryHelper;

// A failed open ends this helper and is recorded as a failure, but the calling test goes on. The
// file is closed, and so flushed, when `file` goes out of scope.
void writeFile(const QString& path, const QByteArray& content = "texture")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QVariantMap layer(std::initializer_list<std::pair<const QString, QVariant>> entries)
{
    return QVariantMap(entries);
}

// An effect parameter whose data is the path itself.
QVariantMap pathParameter(const QString& path)
{
    return { { Keys::kOptionalDataTypeKey, Keys::kOptionalDataTypePath }, { Keys::kOptionalDataKey, path } };
}

// The same path one level deeper, in a dictionary under its own key. The two data types are read
// differently, so both are needed.
QVariantMap pathDictionaryParameter(const QString& path)
{
    return { { Keys::kOptionalDataTypeKey, Keys::kOptionalDataTypePathDictionary },
        { Keys::kOptionalDataKey, QVariantMap { { Keys::kOptionalDataPathKey, path } } } };
}

// A list of one effect, which has nothing but these parameters.
QVariantList effects(const QVariantMap& parameters)
{
    return { QVariantMap { { Keys::kParametersKey, parameters } } };
}

// Folders get a trailing slash, so a comparison of names also tells files from folders. Hidden
// entries are listed too, which makes leftovers show. A missing folder gives an empty list, so
// check for existence separately where that matters.
QStringList entries(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        names.append(QFileInfo(folder + QLatin1Char('/') + name).isDir() ? name + QLatin1Char('/') : name);
    return names;
}

} // namespace

// Adds a folder for source files and ways to put files and states in place without going through
// the history.
class HistoryStorage : public QXHistoryTestFixture {
protected:
    void SetUp() override
    {
        QXHistoryTestFixture::SetUp();
        ASSERT_TRUE(outside.isValid());
    }
    QString resource(const QString& name) const { return history->resourcesPath() + QLatin1Char('/') + name; }
    QString outsideFile(const QString& name, const QByteArray& content = "source")
    {
        const QString path = outside.filePath(name);
        writeFile(path, content);
        return path;
    }
    // A hand-written state in the history folder.
    QString writeState(const QVariantMap& state)
    {
        const QString uuid = qxNewUUIDString();
        EXPECT_TRUE(QXHistoryStateFile::write(history->historyPath(), uuid, state));
        return uuid;
    }

    QTemporaryDir outside;
};

// The history folder and its resources exist once their paths are asked for, while asking for the
// one-step path creates nothing.
TEST_F(HistoryStorage, FoldersLieUnderTheContainer)
{
    const QString root = QXAssistant::qxAppContainerPath() + QStringLiteral("/History/");
    EXPECT_EQ(history->historyPath(), root + history->identificator());
    EXPECT_TRUE(QFileInfo(history->historyPath()).isDir());
    EXPECT_EQ(history->resourcesPath(), history->historyPath() + QStringLiteral("/resources"));
    EXPECT_TRUE(QFileInfo(history->resourcesPath()).isDir());
    EXPECT_EQ(history->oneStepHistoryPath(), root + history->identificator() + QStringLiteral("_one_step"));
    EXPECT_FALSE(QFileInfo::exists(history->oneStepHistoryPath()));
    EXPECT_TRUE(qxIsCanonicalUUID(history->identificator()));
}

TEST_F(HistoryStorage, InstanceClearKeepsTheOneStepFolderAndClassClearTakesAll)
{
    edit(QStringLiteral("A"));
    history->makeOneStepHistoryFolderIfNeaded();
    // Remembered before the clear: calling historyPath() in the check below would make the folder
    // again.
    const QString folder = history->historyPath();
    history->clearHistory();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(history->oneStepHistoryPath()).isDir());
    // Asking again gives an empty folder.
    EXPECT_TRUE(entries(history->historyPath()).isEmpty());

    QXHistoryManager other;
    // Asking for the path creates the second manager's folder, so the class-wide clear has more
    // than one history to remove.
    other.historyPath();
    QXHistoryManager::clearAllHistory();
    EXPECT_FALSE(QFileInfo::exists(QXAssistant::qxAppContainerPath() + QStringLiteral("/History")));
}

TEST_F(HistoryStorage, AReleasedManagerDeletesItsFolder)
{
    edit(QStringLiteral("A"));
    // After the reset there is no manager left to ask, and asking earlier than that is harmless.
    const QString folder = history->historyPath();
    nextPass();
    history.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    history = std::make_unique<QXHistoryManager>();
}

TEST_F(HistoryStorage, TexturesOfAStateAreBareNamesInsideResources)
{
    const QString lutSource = outsideFile(QStringLiteral("look.cube"));
    // The copy gets a name of its own, so the expected entry is read from the cache instead of
    // being "look.cube".
    const QString lut = QFileInfo(*history->updateCacheTextureWithPath(lutSource)).fileName();
    writeFile(resource(QStringLiteral("tex.png")));
    writeFile(resource(QStringLiteral("p.dcp")));
    writeFile(outside.filePath(QStringLiteral("escape.png")));

    // Sits two levels below the top layer, to show that the search does not stop at the first
    // level of sublayers.
    const QVariantMap deep = layer({ { Keys::kHistoryMaskNameKey, QStringLiteral("deep.png") } });
    const QVariantMap sub = layer({ { Keys::kHistoryTextureNameKey, QStringLiteral("sub.png") },
        { Keys::kSubLayersStatesKey, QVariantList { deep } },
        { Keys::kEffectsArrayKey, effects({ { QStringLiteral("lut"), pathParameter(lutSource) } }) } });
    // Names files in every way tested here: a full path inside resources, a bare mask name, and
    // effect parameters of both path types. "plain" holds the same path under another data type
    // and must add nothing.
    const QVariantMap first = layer({
        { Keys::kTexturePathKey, resource(QStringLiteral("tex.png")) },
        { Keys::kHistoryMaskNameKey, QStringLiteral("mask.png") },
        { Keys::kSubLayersStatesKey, QVariantList { sub } },
        { Keys::kEffectsArrayKey,
            effects({ { QStringLiteral("lut"), pathParameter(lutSource) },
                { QStringLiteral("plain"),
                    QVariantMap {
                        { Keys::kOptionalDataTypeKey, 1 }, { Keys::kOptionalDataKey, lutSource } } },
                { QStringLiteral("profile"),
                    pathDictionaryParameter(resource(QStringLiteral("p.dcp"))) } }) },
    });
    // Names that would leave the folder, and a path that only looks as if inside it.
    const QVariantMap hostile = layer({
        { Keys::kHistoryTextureNameKey, QStringLiteral("../escape.png") },
        { Keys::kHistoryMaskNameKey, QStringLiteral("a/b.png") },
        { Keys::kTexturePathKey, history->resourcesPath() + QStringLiteral("/../../../escape.png") },
    });
    const QString uuid = writeState({
        { Keys::kInitialLayerDictionaryKey,
            layer({ { Keys::kHistoryTextureNameKey, QStringLiteral("init.tif") } }) },
        { Keys::kLayersKey, QVariantList { first, hostile } },
    });

    // The initial layer comes first, then the top layer with texture, mask and effects, then the
    // sublayers level by level. The source path is turned into the name of its copy and appears
    // twice, once for the layer and once for its sublayer, as duplicates are kept. The hostile
    // layer adds no entry.
    EXPECT_EQ(QXClearHistoryHelper::allTexturesFromStateUUID(uuid, history->historyPath(), history.get()),
        (QStringList { QStringLiteral("init.tif"), QStringLiteral("tex.png"), QStringLiteral("mask.png"), lut,
            QStringLiteral("p.dcp"), QStringLiteral("sub.png"), lut, QStringLiteral("deep.png") }));
    // Without a manager, paths outside the resources folder are not looked up.
    EXPECT_EQ(QXClearHistoryHelper::allTexturesFromStateUUID(uuid, history->historyPath(), nullptr),
        (QStringList { QStringLiteral("init.tif"), QStringLiteral("tex.png"), QStringLiteral("mask.png"),
            QStringLiteral("p.dcp"), QStringLiteral("sub.png"), QStringLiteral("deep.png") }));
    // A state that is not there gives nullopt, which a caller can tell from a state that uses no
    // files.
    EXPECT_EQ(
        QXClearHistoryHelper::allTexturesFromStateUUID(qxNewUUIDString(), history->historyPath(), nullptr),
        std::nullopt);
    // An identifier that would lead out of the history folder gets the same answer.
    EXPECT_EQ(QXClearHistoryHelper::allTexturesFromStateUUID(
                  QStringLiteral("../x"), history->historyPath(), nullptr),
        std::nullopt);
}

// The order is breadth first: a1 and b1, the children of the top layers, come before the
// grandchild a11. The layers passed in are not part of the result.
TEST_F(HistoryStorage, SublayersAreListedLevelByLevel)
{
    const auto named = [](const QString& name, const QVariantList& children = {}) {
        return QVariant(layer({ { QStringLiteral("n"), name }, { Keys::kSubLayersStatesKey, children } }));
    };
    const QVariantList layers { named(QStringLiteral("a"),
                                    { named(QStringLiteral("a1"), { named(QStringLiteral("a11")) }) }),
        named(QStringLiteral("b"), { named(QStringLiteral("b1")) }) };
    QStringList order;
    for (const QVariant& sub : QXClearHistoryHelper::allSublayersForLayers(layers))
        order.append(sub.toMap().value(QStringLiteral("n")).toString());
    EXPECT_EQ(order, (QStringList { QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a11") }));
}

// Follows one source through its first copy, a second request and the loss of the copy.
TEST_F(HistoryStorage, TheTextureCacheCopiesOnceAndRecopiesAVanishedCopy)
{
    const QString source = outsideFile(QStringLiteral("grain.png"), "grain");
    const std::optional<QString> copy = history->updateCacheTextureWithPath(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(QFileInfo(*copy).absolutePath(), history->resourcesPath());
    EXPECT_TRUE(copy->endsWith(QStringLiteral(".png")));
    // Asking again returns the first copy, and the folder still holds a single file.
    EXPECT_EQ(history->updateCacheTextureWithPath(source), copy);
    EXPECT_EQ(entries(history->resourcesPath()).size(), 1);
    EXPECT_EQ(history->cachedTexturesAccessoryBookmarks().value(source), source);
    // A file already in the resources folder is its own copy.
    EXPECT_EQ(history->cachedPathForTextureWithPath(*copy), copy);
    // A look-up does not bring in a file that was never cached, even though it exists on disk.
    EXPECT_EQ(history->cachedPathForTextureWithPath(outsideFile(QStringLiteral("never.png"))), std::nullopt);

    QFile::remove(*copy);
    // The source is still there and was cached by a direct request, so the look-up may copy it
    // again. The new copy gets a new name; a path kept from before is then stale.
    const std::optional<QString> again = history->cachedPathForTextureWithPath(source);
    ASSERT_TRUE(again);
    EXPECT_NE(again, copy);
    QFile file(*again);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("grain"));
}

// A file written for the history alone is moved in, not copied, and found by its old path after.
TEST_F(HistoryStorage, ATakenTextureFileIsMovedIntoTheCache)
{
    const QString source = outsideFile(QStringLiteral("denoised.tiff"), "pixels");
    const std::optional<QString> taken = history->takeTextureFileIntoCache(source);
    ASSERT_TRUE(taken);
    EXPECT_EQ(QFileInfo(*taken).absolutePath(), history->resourcesPath());
    EXPECT_TRUE(taken->endsWith(QStringLiteral(".tiff")));
    // Shows that the file was moved. From here on the old path is good only as a key.
    EXPECT_FALSE(QFileInfo::exists(source));
    QFile file(*taken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("pixels"));
    EXPECT_EQ(history->cachedPathForTextureWithPath(source), taken);
    // Taking it a second time succeeds although the source is gone, because the path is already in
    // the cache.
    EXPECT_EQ(history->takeTextureFileIntoCache(source), taken);
    EXPECT_EQ(entries(history->resourcesPath()).size(), 1);
    EXPECT_EQ(
        history->takeTextureFileIntoCache(outside.filePath(QStringLiteral("never.tiff"))), std::nullopt);
}

TEST_F(HistoryStorage, AGoneCopyFoundByItsFileNameIsCopiedAgainFromTheAskedPath)
{
    // A package recorded "grain.png" under a path of its own maker's disk.
    writeFile(resource(QStringLiteral("grain.png")), "packaged");
    // The map goes from the path the file had on the packager's disk to its name in the resources
    // folder.
    history->addCachedTexturesFromPackage({ { QStringLiteral("/their/disk/grain.png"), QStringLiteral("grain.png") } });
    const QString mine = outsideFile(QStringLiteral("grain.png"), "mine");
    // The full paths differ, so the match is made by the file name alone and the packaged file is
    // returned.
    EXPECT_EQ(history->cachedPathForTextureWithPath(mine), resource(QStringLiteral("grain.png")));

    QFile::remove(resource(QStringLiteral("grain.png")));
    // With the copy gone, the new one is made from the path asked for, which exists here, and not
    // from the recorded one.
    const std::optional<QString> again = history->cachedPathForTextureWithPath(mine);
    ASSERT_TRUE(again);
    QFile file(*again);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mine"));
    // Only the asked path remains as a key; the entry under the packager's path went with the lost
    // copy.
    EXPECT_EQ(history->cachedTexturesDict().keys(), QStringList { mine }) << "the stale entries are gone";
}

TEST_F(HistoryStorage, DeletingATextureForgetsItAndNeverLeavesTheFolder)
{
    const QString source = outsideFile(QStringLiteral("grain.png"));
    const QString name = QFileInfo(*history->updateCacheTextureWithPath(source)).fileName();
    const QString victim = outsideFile(QStringLiteral("victim"));
    // The way from the resources folder to the victim, which joined to that folder would reach the
    // real file.
    const QString relative = QDir(history->resourcesPath()).relativeFilePath(victim);
    // Tries a relative way out, an absolute path, the parent folder and an empty name. None of
    // them may delete anything outside.
    for (const QString& hostile : { relative, victim, QStringLiteral(".."), QString() })
        history->deleteTextureWithName(hostile);
    EXPECT_TRUE(QFile::exists(victim));

    // A proper name removes the file together with its cache entry and its bookmark, so a later
    // look-up cannot return a path to nothing.
    history->deleteTextureWithName(name);
    EXPECT_FALSE(QFile::exists(resource(name)));
    EXPECT_TRUE(history->cachedTexturesDict().isEmpty());
    EXPECT_TRUE(history->cachedTexturesAccessoryBookmarks().isEmpty());
}

// A package may record any path as a source, including one that happens to exist on this disk.
// Such a path works as a key, but its file is not read on the package's word.
TEST_F(HistoryStorage, EntriesFromAPackageAreNeverFollowedOutside)
{
    const QString source = outsideFile(QStringLiteral("secret.txt"), "secret");
    writeFile(resource(QStringLiteral("copy.txt")), "packaged");
    history->addCachedTexturesFromPackage({ { source, QStringLiteral("copy.txt") },
        { QStringLiteral("/elsewhere"), QStringLiteral("../escape") } });
    // The second entry is dropped on arrival, as its name would leave the resources folder.
    EXPECT_EQ(history->cachedTexturesDict(), (QVariantMap { { source, QStringLiteral("copy.txt") } }));
    EXPECT_EQ(history->cachedPathForTextureWithPath(source), resource(QStringLiteral("copy.txt")));

    QFile::remove(resource(QStringLiteral("copy.txt")));
    // Unlike a source cached by a direct request, this one is not copied again when its copy
    // vanishes, although the file exists.
    EXPECT_EQ(history->cachedPathForTextureWithPath(source), std::nullopt);
    EXPECT_TRUE(entries(history->resourcesPath()).isEmpty());
    // The user choosing the file again is what brings it in.
    EXPECT_TRUE(history->updateCacheTextureWithPath(source));
    EXPECT_EQ(entries(history->resourcesPath()).size(), 1);
}

TEST_F(HistoryStorage, RemovingAStateKeepsTheFilesOtherStatesUse)
{
    for (const char* name : { "only.png", "shared.png" })
        writeFile(resource(QString::fromLatin1(name)));
    const QString victim = outsideFile(QStringLiteral("victim.png"));
    // Uses one file alone, one that the other state uses as well, and a mask name that climbs out
    // of the resources folder.
    const QString removed = writeState({ { Keys::kLayersKey,
        QVariantList { layer({ { Keys::kHistoryTextureNameKey, QStringLiteral("only.png") },
                           { Keys::kHistoryMaskNameKey, QStringLiteral("shared.png") } }),
            layer({ { Keys::kHistoryMaskNameKey,
                QStringLiteral("../../../") + QFileInfo(victim).fileName() } }) } } });
    // Uses shared.png as a texture in the initial layer, where the removed state has it as a mask
    // in a layer. Use has to be recognised across both roles and places.
    const QString kept = writeState({ { Keys::kInitialLayerDictionaryKey,
        layer({ { Keys::kHistoryTextureNameKey, QStringLiteral("shared.png") } }) } });
    QList<QXHistoryStep> steps { { removed, {}, {}, {}, QStringLiteral("A"), false },
        { kept, {}, {}, {}, QStringLiteral("B"), false } };
    history->applyHistoryWithNewHistoryDictsArray(steps);

    // only.png goes because no remaining state names it, shared.png stays for the kept state, and
    // the file outside is not touched.
    QXClearHistoryHelper::removeStateWithUUID(removed, *history, *processor);
    EXPECT_FALSE(QFile::exists(resource(QStringLiteral("only.png"))));
    EXPECT_TRUE(QFile::exists(resource(QStringLiteral("shared.png"))));
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_FALSE(stateExists(removed));
    EXPECT_TRUE(stateExists(kept));
}

// Lets a test change which files the live document uses between two registrations.
class HistoryOneStep : public HistoryStorage {
protected:
    // The document's layers use `texture` and `mask` in the resources folder.
    void useFiles(const QString& texture, const QString& mask)
    {
        // One file goes into the initial layer and the other into a layer, so both places are
        // searched when files are gathered.
        processor->document.insert(
            Keys::kInitialLayerDictionaryKey, layer({ { Keys::kHistoryTextureNameKey, texture } }));
        processor->document.insert(
            Keys::kLayersKey, QVariantList { layer({ { Keys::kHistoryMaskNameKey, mask } }) });
    }
};

TEST_F(HistoryOneStep, HoldsExactlyTheCurrentStateAndItsFiles)
{
    // Each file holds its own name as content, so a copy can be traced back to its original.
    for (const char* name : { "old.png", "oldmask.png", "init.png", "mask.png", "unused.png" })
        writeFile(resource(QString::fromLatin1(name)), name);
    useFiles(QStringLiteral("old.png"), QStringLiteral("oldmask.png"));
    edit(QStringLiteral("A"));
    // Changed after the step was registered, so step A still refers to the old files and the live
    // document to the new ones.
    useFiles(QStringLiteral("init.png"), QStringLiteral("mask.png"));

    // At the top, the live state is saved first.
    history->makeOneStepHistoryFolderIfNeaded();
    // Making the folder at the top registered one more step, so the live document has a state that
    // can be copied.
    ASSERT_EQ(stepNames(), (QStringList { QStringLiteral("A"), kQXHistoryForceSaveActionName }));
    const QString uuid = history->historyDictsArray().last().uuid;
    const QString folder = history->oneStepHistoryPath();
    EXPECT_EQ(
        entries(folder), (QStringList { uuid + QStringLiteral(".state"), QStringLiteral("resources/") }));
    // The old pair belongs to step A and unused.png to no state, so neither is copied.
    EXPECT_EQ(entries(folder + QStringLiteral("/resources")),
        (QStringList { QStringLiteral("init.png"), QStringLiteral("mask.png") }));
    EXPECT_EQ(snapshot(folder).value(QStringLiteral("resources/init.png")), QByteArray("init.png"));
    EXPECT_EQ(history->cachedInitialTexturePath(), resource(QStringLiteral("init.png")));

    // A level change makes it go; one made below the top shows that level.
    undo();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Now step A is current, so its two files are the ones copied.
    history->makeOneStepHistoryFolderIfNeaded();
    EXPECT_EQ(entries(folder + QStringLiteral("/resources")),
        (QStringList { QStringLiteral("old.png"), QStringLiteral("oldmask.png") }));
    // And so does a registration.
    edit(QStringLiteral("B"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The remembered path of the initial texture lasts no longer than the one-step folder.
    EXPECT_EQ(history->cachedInitialTexturePath(), std::nullopt);
}

// Sizes are answered through a callback. An answer that arrives before the call returns came from
// the cache; a later one was measured.
TEST_F(HistoryStorage, SizesComeFromTheCacheUntilTheNextRegistration)
{
    const QString source = outsideFile(QStringLiteral("big.png"), QByteArray(1000, 'x'));
    history->updateCacheTextureWithPath(source);
    processor->document.insert(
        Keys::kLayersKey, QVariantList { layer({ { Keys::kTexturePathKey, source } }) });
    edit(QStringLiteral("A"));
    edit(QStringLiteral("B"));

    const auto measure = [this](bool all, bool withOriginals, bool* answeredInside) {
        // The callback holds this by reference, so the wait below must come before the return. If
        // no answer arrives in time, the result is -1.
        std::optional<qint64> answer;
        history->historySizeInBytesAllSteps(all, withOriginals, [&answer](qint64 bytes) { answer = bytes; });
        *answeredInside = answer.has_value();
        EXPECT_TRUE(testsupport::waitUntil([&answer] { return answer.has_value(); }));
        return answer.value_or(-1);
    };
    // The sum of all bytes in the folder, counted here without the history's help.
    qint64 expected = 0;
    for (const QByteArray& content : snapshot(history->historyPath()))
        expected += content.size();

    // Starts as true, so the first EXPECT_FALSE can pass only if `measure` has set it.
    bool inside = true;
    EXPECT_EQ(measure(true, true, &inside), expected);
    EXPECT_FALSE(inside);
    EXPECT_EQ(measure(true, true, &inside), expected);
    EXPECT_TRUE(inside);
    // Leaving out originals is a different question, which the cached answer does not cover. It is
    // smaller by the 1000 bytes of big.png.
    EXPECT_EQ(measure(true, false, &inside), expected - 1000);
    EXPECT_FALSE(inside);

    // Registering a step drops the cached sizes and adds a state file, hence a larger total that
    // is measured again.
    edit(QStringLiteral("C"));
    EXPECT_GT(measure(true, true, &inside), expected);
    EXPECT_FALSE(inside);

    // The current step alone: measured in the one-step folder, which then goes.
    const qint64 oneStep = measure(false, true, &inside);
    EXPECT_FALSE(inside);
    // The 1000 bytes of the texture plus the state file.
    EXPECT_GT(oneStep, 1000);
    EXPECT_FALSE(QFileInfo::exists(history->oneStepHistoryPath()));
    // Answered from the cache, so the folder that has just gone is not needed again.
    EXPECT_EQ(measure(false, true, &inside), oneStep);
    EXPECT_TRUE(inside);
}

// Cut to 32 bits, 5,000,000,001 would become 705,032,705. A 32-bit float has steps of 512 at this
// size and would lose the final 1, so the exact comparison at the end catches both.
TEST_F(HistoryStorage, SizesAreCountedInSixtyFourBits)
{
    edit(QStringLiteral("A"));
    // A sparse file larger than 4 GiB whose size a 32-bit float cannot hold.
    const qint64 large = 5'000'000'001;
    QFile file(resource(QStringLiteral("large.raw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sets the length without writing the bytes, which keeps the test quick.
    ASSERT_TRUE(file.resize(large));
    file.close();
    // Added up from file sizes instead of with snapshot(), which would read the whole large file
    // into memory. The loop sees the files directly in the history folder; the large one lies in
    // resources and is added by hand.
    qint64 expected = 0;
    for (const QString& name : QDir(history->historyPath()).entryList(QDir::Files))
        expected += QFileInfo(history->historyPath() + QLatin1Char('/') + name).size();
    expected += large;

    std::optional<qint64> answer;
    history->historySizeInBytesAllSteps(true, [&answer](qint64 bytes) { answer = bytes; });
    ASSERT_TRUE(testsupport::waitUntil([&answer] { return answer.has_value(); }));
    EXPECT_EQ(*answer, expected);
}
