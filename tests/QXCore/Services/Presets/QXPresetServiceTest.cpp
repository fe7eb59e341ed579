/*
 * Covers the calls the application uses to create, delete, import, mark and export presets, and
 * what those calls announce. The fixture listens to the default notification centre during a test
 * and stores name and sender in m_posted, so a test can show that a success was announced and that
 * a refusal stayed silent. Results are then checked on disk or by loading the preset again. The
 * listener and the alert presenter are process-wide, so TearDown has to take both away before the
 * fixture and the test's locals are relied on no more.
 */
#include "PresetTestSupport.h"

#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/Presets/QXFavoritePresetService.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QFileInfo>

// Adds a recording of notifications to the preset store fixture. Tests count entries, so those
// that create presets as preparation clear m_posted before the call they measure.
class PresetService : public PresetStoreTest {
protected:
    void SetUp() override
    {
        PresetStoreTest::SetUp();
        // Registered without a name or a sender, so the callback does the filtering. The base
        // SetUp runs first, which keeps its own preparation out of the record.
        m_token = QXNotificationCenter::defaultCenter().addObserver({}, nullptr, [this](const QXNotification& n) {
            // The pack notification is compared by its full name, because it is not assumed to
            // start with the "kQX" prefix of the others.
            if (n.name.startsWith("kQX") || n.name == QXPresetService::QXPresetPackDidAddNotification)
                m_posted.append({ n.name, n.sender });
        });
    }
    void TearDown() override
    {
        // The callback holds this fixture's address, so it must be removed before the fixture
        // object is destroyed.
        QXNotificationCenter::defaultCenter().removeObserver(m_token);
        // A test may install a presenter that refers to its local variables, and those no longer
        // exist once the test body has returned.
        QXPresetService::setAlertPresenter(nullptr);
        PresetStoreTest::TearDown();
    }
    // The sender is kept as a bare address for comparison; it is not dereferenced and may outlive
    // its object.
    QList<std::pair<QString, const void*>> m_posted;
    QXObserverToken m_token = 0;
};

TEST_F(PresetService, CreatingRefusesEmptyLayersDuplicatesAndFailedWrites)
{
    QVariantMap empty = presetDictionary("None");
    // The key is present but its list is empty. An empty return value is how createPresetWithDic
    // reports a refusal, since success returns the uuid.
    empty.insert(QXPreset::kAdjustmentLayersKey, QVariantList());
    EXPECT_TRUE(QXPresetService::createPresetWithDic(empty).isEmpty());

    const QString uuid = QXPresetService::createPresetWithDic(presetDictionary("Mine"));
    ASSERT_FALSE(uuid.isEmpty());
    EXPECT_TRUE(QFileInfo(customFolder() + "/Mine.zvp").isFile());
    // Exactly one notice: the refused preset above must not have posted any.
    ASSERT_EQ(m_posted.size(), 1);
    EXPECT_EQ(m_posted.at(0).first, QXPresetService::kQXAddPresetNotification);
    EXPECT_EQ(QXPresetService::extractPresetWithUUID(uuid)->identifier(), "Mine.zvp");

    // The name of a shipped preset, in another group, ignoring case.
    EXPECT_TRUE(QXPresetService::createPresetWithDic(presetDictionary("image enhancer")).isEmpty());
    // A name that is no file name cannot be written, so nothing is created.
    EXPECT_TRUE(QXPresetService::createPresetWithDic(presetDictionary("../x")).isEmpty());
    // Still one, so neither the name clash nor the failed write was announced.
    EXPECT_EQ(m_posted.size(), 1);

    // An empty name counts as taken, so a caller can turn it down with the same check it uses for
    // duplicates.
    EXPECT_TRUE(QXPresetService::isPresetNameAlreadyTaken(""));
    EXPECT_TRUE(QXPresetService::isPresetNameAlreadyTaken("MINE"));
    EXPECT_FALSE(QXPresetService::isPresetNameAlreadyTaken("Yours"));
}

TEST_F(PresetService, DeletingPostsOnlyWhenSomethingWasDeleted)
{
    QXPresetService::createPresetWithDic(presetDictionary("Gone"));
    // value(0) gives a null pointer when the group is empty, which the next assertion catches
    // before the preset is used.
    auto preset = QXPresetService::loadPresetsFromGroupIdentifier("Custom").value(0);
    ASSERT_TRUE(preset);
    // Creating the preset has already posted a notice, which would spoil the count below.
    m_posted.clear();
    EXPECT_TRUE(QXPresetService::deletePreset(*preset));
    ASSERT_EQ(m_posted.size(), 1);
    // The sender is the very object passed to deletePreset, so listeners can tell which preset
    // went away.
    EXPECT_EQ(m_posted.at(0), std::make_pair(QXPresetService::kQXRemovePresetNotification, (const void*)preset.get()));
    // The object is still alive but its file is gone; the second call fails and must not post
    // again.
    EXPECT_FALSE(QXPresetService::deletePreset(*preset));
    EXPECT_EQ(m_posted.size(), 1);
}

TEST_F(PresetService, ImportingJoinsCustomUnderAFreeNameWithANewUuid)
{
    const QString source = m_container.path() + "/Warm.zvp";
    writePlist(source, presetDictionary("Warm", "FOREIGN", "Elsewhere"));
    QDir().mkpath(customFolder());
    // Occupies the name "Warm" in Custom, so the first import has to move on to "Warm 2" and the
    // second to "Warm 3".
    writePlist(customFolder() + "/Warm.zvp", presetDictionary("Warm"));
    const QString first = QXPresetService::importPresetWithPath(source);
    const QString second = QXPresetService::importPresetWithPath(source);
    EXPECT_EQ(QDir(customFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList { "Warm 2.zvp", "Warm 3.zvp", "Warm.zvp" }));
    // Group and uuid are rewritten inside the copy, and the returned uuid is the stored one, so
    // the caller can look the preset up with it.
    const QVariantMap copy = readMap(customFolder() + "/Warm 2.zvp");
    EXPECT_EQ(copy.value("group_identifier"), "Custom");
    EXPECT_EQ(copy.value("uuid"), first);
    EXPECT_NE(first, "FOREIGN");
    EXPECT_NE(first, second);
    EXPECT_TRUE(QXPresetService::importPresetWithPath({}).isEmpty());
}

TEST_F(PresetService, ImportingAFileWithoutAdjustmentLayersIsRefusedAndSavesNothing)
{
    // One dictionary lacks the layers key and the other has it with an empty list. Both must end
    // in the same error, because a preset without layers has nothing to apply.
    QVariantMap noLayers = presetDictionary("Empty");
    noLayers.remove(QXPreset::kAdjustmentLayersKey);
    QVariantMap emptyLayers = presetDictionary("Hollow");
    emptyLayers.insert(QXPreset::kAdjustmentLayersKey, QVariantList {});
    for (const QVariantMap& dictionary : { noLayers, emptyLayers }) {
        const QString source = m_container.path() + "/Foreign.zvp";
        writePlist(source, dictionary);
        QXError error;
        EXPECT_TRUE(QXPresetService::importPresetWithPath(source, &error).isEmpty());
        EXPECT_EQ(error.code(), QXPresetService::NotAPreset);
        EXPECT_TRUE(error.localizedDescription().contains(source));
    }
    // A folder that does not exist also lists as empty, so this holds whether or not the import
    // got as far as making Custom.
    EXPECT_TRUE(QDir(customFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(PresetService, FavouritesAreSetClearedAndMerged)
{
    EXPECT_FALSE(QXFavoritePresetService::isFavoritePresetWithUUID("U1"));
    ASSERT_TRUE(QXPresetService::setFavorite(true, "U1"));
    EXPECT_TRUE(QXFavoritePresetService::isFavoritePresetWithUUID("U1"));
    ASSERT_TRUE(QXPresetService::setFavorite(false, "U1"));
    const QString file = m_container.path() + "/Favorites/FavoritePresets.plist";
    // Clearing a mark stores false and keeps the entry. The migration below depends on this:
    // without the entry, the older true for "U1" would come back.
    EXPECT_EQ(readMap(file), (QVariantMap { { "U1", false } }));

    QXUserDefaults defaults(m_container.path() + "/shared");
    defaults.setValue(QXFavoritePresetService::kLegacyFavoritesKey, QVariantMap { { "U1", true }, { "U2", true } });
    // Merges entry by entry: "U1" is already in the file and keeps false, "U2" is new and is taken
    // over as true.
    QXFavoritePresetService::migrateFavoritesFromDefaults(defaults);
    // The file's own marks win; the older key is gone.
    EXPECT_EQ(readMap(file), (QVariantMap { { "U1", false }, { "U2", true } }));
    // With the key removed, a later migration has nothing left to merge.
    EXPECT_FALSE(defaults.value(QXFavoritePresetService::kLegacyFavoritesKey).isValid());

    // A preset read from disk carries its mark.
    const QString uuid = QXPresetService::createPresetWithDic(presetDictionary("Fav"));
    QXPresetService::setFavorite(true, uuid);
    EXPECT_TRUE(QXPresetService::extractPresetWithUUID(uuid)->isFavorite());
}

TEST_F(PresetService, ThePresetsInformationHasItsExactShape)
{
    QVariantMap b = presetDictionary("B", "UB");
    QVariantMap a = presetDictionary("A", "UA");
    QDir().mkpath(customFolder());
    // B is written before A, while A is expected first, so the order of writing cannot produce the
    // right answer by chance.
    writePlist(customFolder() + "/B.zvp", b);
    writePlist(customFolder() + "/A.zvp", a);
    const QString path = m_container.path() + "/info.plist";
    ASSERT_TRUE(QXPresetService::storePresetsInfoToPath(path));
    const QVariantList info = QXPropertyList::readFile(path)->toList();
    // The list is flat and alternates a group title with the list of its presets: four groups
    // times two entries make eight. Titles stand at even positions and the presets of a title
    // right after it.
    ASSERT_EQ(info.size(), 8); // Custom and the three shipped groups
    EXPECT_EQ(info.at(0), "User Presets");
    EXPECT_EQ(info.at(1).toList(), (QVariantList { QVariantMap { { "id", "UA" }, { "name", "A" } },
                                                   QVariantMap { { "id", "UB" }, { "name", "B" } } }));
    EXPECT_EQ(info.at(2), "Basic");
    EXPECT_EQ(info.at(3).toList().at(0).toMap().value("name"), "Image Enhancer");
    EXPECT_EQ(info.at(4), "Black & White");

    QXError error;
    // The container itself is passed as the target, which is an existing folder and not a file
    // name.
    EXPECT_FALSE(QXPresetService::storePresetsInfoToPath(m_container.path(), &error));
    EXPECT_EQ(error.code(), QXPresetService::PathIsFolder);
}

TEST_F(PresetService, PackInstallationAlwaysTellsTheUser)
{
    QStringList messages;
    // Each alert adds two strings, so position 0 is the message and position 1 the longer text of
    // the first alert since the last clear.
    QXPresetService::setAlertPresenter(
        [&](const QString& message, const QString& informative, const QString&) { messages << message << informative; });
    const QString pack = m_container.path() + "/Vivid.zvpack";
    writeZip(pack, { { "PresetsInfo.plist", plistBytes(QVariantMap { { "GroupName", "Vivid" } }) },
                     { "A.zvp", plistBytes(presetDictionary("A")) } });
    EXPECT_TRUE(QXPresetService::processPresetPackWithURL(pack));
    EXPECT_EQ(messages.value(0), "'Vivid' has been successfully added.");
    EXPECT_EQ(m_posted.value(0).first, QXPresetService::QXPresetPackDidAddNotification);
    EXPECT_EQ(QXPresetService::loadPresetsFromGroupIdentifier("Vivid").size(), 1);

    // Emptied so that the positions below refer to the second alert.
    messages.clear();
    EXPECT_FALSE(QXPresetService::processPresetPackWithURL(pack)); // already there
    EXPECT_EQ(messages.value(0), "Oops. Something went wrong.");
    EXPECT_TRUE(messages.value(1).startsWith("The preset pack wasn't added to your collection\n\nCheck if"));
}

TEST_F(PresetService, ShippedPresetsReadAndUseCatalogueLayers)
{
    const auto basic = QXPresetService::loadPresetsFromGroupIdentifier("Basic");
    ASSERT_FALSE(basic.isEmpty());
    EXPECT_EQ(basic.at(0)->name(), "Image Enhancer");
    const auto catalogue = QXPropertyList::readFile(testsupport::sourceDir() + "/Resources/EffectsInfo.plist");
    ASSERT_TRUE(catalogue);
    const QVariantMap layers = catalogue->toMap().value("AdjustmentLayers").toMap();
    // Collects the uuids of all shipped groups together; if two presets shared one, the set would
    // end up smaller than the list.
    QSet<QString> uuids;
    for (const auto& preset : QXPresetService::allPresetsExcludingUser(true)) {
        uuids.insert(preset->uuid());
        const QVariantList content = preset->layersInfo().value(QXPreset::kAdjustmentLayersKey).toList();
        // An empty list would let the inner loop pass without checking a single layer.
        ASSERT_FALSE(content.isEmpty()) << preset->name().toStdString();
        for (const QVariant& layer : content)
            EXPECT_TRUE(layers.contains(layer.toMap().value("Identifier").toString())) << preset->name().toStdString();
    }
    EXPECT_EQ(uuids.size(), QXPresetService::allPresetsExcludingUser(true).size());
}

TEST_F(PresetService, TheSharedDefaultsSuiteIsTheSameForTheExtension)
{
    // The extension's identifier only has a further suffix, which must not reach the suite name;
    // otherwise the two processes would read different settings.
    EXPECT_EQ(QXPresetService::sharedDefaultsSuiteName("app.zevrane.Zevrane2018"), "ZV8R2KQ6TN.group.app.zevrane.Zevrane2018");
    EXPECT_EQ(QXPresetService::sharedDefaultsSuiteName("app.zevrane.Zevrane2018.photoextension"),
              "ZV8R2KQ6TN.group.app.zevrane.Zevrane2018");
}
