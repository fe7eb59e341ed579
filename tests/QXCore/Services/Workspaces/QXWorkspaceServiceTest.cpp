/*
 * Checks how workspaces are stored, listed, looked up, migrated and applied to the active layer. A
 * user workspace is one property list file in a folder below the container; the service reads that
 * folder into a cached list and repairs names and identifiers on the way, while shipped workspaces
 * come from a separate folder and take precedence. Container, bundle path, cached list, effects
 * provider and shared defaults all outlive a single test. SetUp therefore redirects them and
 * TearDown puts them back, and tests that change files behind the service must reload the list to
 * see the change there.
 */
#include <gtest/gtest.h>

#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/Workspaces/QXWorkspaceMigrator.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "TestSupport.h"
#include "WorkspaceDoubles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Service = QXWorkspaceService;

// Builds the smallest dictionary the tests need; order, expanded and editable are left out. With
// no layers given, the layers key is still written with an empty list, which is a different case
// from a file without that key.
QVariantMap workspaceDictionary(const QString& identifier, const QString& name, const QStringList& layers = {})
{
    return { { QXWorkspace::kIdentifierKey, identifier },
             { QXWorkspace::kNameKey, name },
             { QXWorkspace::kIdentifierLayersKey, QVariant(layers) } };
}

// Returns raw bytes, so a test can show that a file was not even rewritten with equal content. A
// file that cannot be opened gives the same answer as an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An unreadable file and a root that is no dictionary both come back as an empty map, so a failed
// read appears as missing values in the comparison.
QVariantMap readMap(const QString& path)
{
    const auto content = QXPropertyList::readFile(path);
    return content ? content->toMap() : QVariantMap();
}

// Keeps the order and adds an empty string where a key is missing, so the result always has as
// many entries as the listing.
QStringList infoValues(const QList<QVariantMap>& infos, const QString& key)
{
    QStringList values;
    for (const QVariantMap& info : infos)
        values << info.value(key).toString();
    return values;
}

} // namespace

// The service is used through static calls, so the fixture holds no service object. It only
// prepares the process-wide settings the service reads and remembers what has to be put back.
class Workspaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_container.isValid());
        // The shared defaults settle on the program's container on first use;
        // make that happen before this test points the container elsewhere.
        QXUserDefaults::standard();
        // Comes before the reload below, so that no listing for this test is made from the folder
        // used earlier.
        qxfile::setContainerDirectory(m_container.path());
        Service::setBundleWorkspacesPath(testsupport::sourceDir() + QStringLiteral("/Resources/BundleWorkspaces"));
        // The service keeps its list between calls; entries from a previous test would otherwise
        // be served here.
        Service::reloadLocalWorkspaceInfos();
        // Has to be fetched before the next line replaces it, because TearDown has no other way to
        // get the original back.
        m_provider = QXEffectsProviderProtocol::sharedEffectsProvider();
        QXEffectsProviderProtocol::setSharedEffectsProvider(std::make_shared<FakeEffectsProvider>());
        // The shared defaults do not move with the temporary container, so an older key left by
        // another run would change which default workspace is found.
        clearLegacyKeys();
    }

    void TearDown() override
    {
        clearLegacyKeys();
        // The catalogue installed before, for the tests that come later.
        QXEffectsProviderProtocol::setSharedEffectsProvider(m_provider);
        // An empty path takes back the redirection, including one made to a temporary folder
        // inside a test.
        Service::setBundleWorkspacesPath({});
        // Drops the listed workspaces of this test, whose files disappear together with
        // m_container.
        Service::reloadLocalWorkspaceInfos();
        qxfile::setContainerDirectory({});
    }

    // Runs before and after each test, since these two keys live in defaults that the tests share.
    static void clearLegacyKeys()
    {
        QXUserDefaults::standard().remove(Service::kLegacyDefaultWorkspaceKey);
        QXUserDefaults::standard().remove(Service::kLegacyDefaultWorkspaceSince114Key);
    }

    // Asks the service on each call and stores nothing, so the path follows the container set in
    // SetUp.
    QString folder() const { return Service::workspacesPath(); }
    QString pathOf(const QString& fileName) const { return folder() + QLatin1Char('/') + fileName; }

    // Writes past the service, so a list that is already cached does not learn of the file. The
    // result is checked with EXPECT because a function that returns a value cannot use ASSERT.
    QString write(const QString& fileName, const QVariant& content) const
    {
        QDir().mkpath(folder());
        const QString path = pathOf(fileName);
        EXPECT_TRUE(QXPropertyList::writeFile(path, content)) << fileName.toStdString();
        return path;
    }

    // For content the property list writer would never produce. The file object closes on return,
    // so the bytes are on disk before the caller goes on.
    QString writeRaw(const QString& fileName, const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile file(pathOf(fileName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir m_container;
    // The provider that was installed before the test; holding it here keeps it alive while the
    // fake one is in use.
    std::shared_ptr<QXEffectsProviderProtocol> m_provider;
};

// ---- The default workspace and its older homes --------------------------------

TEST_F(Workspaces, FreshInstallationDefaultsToEmpty)
{
    EXPECT_FALSE(QFileInfo::exists(Service::defaultWorkspacePlistPath()));
    EXPECT_EQ(Service::defaultWorkspaceId(), "empty");
    // Asked again after the lookup: answering with the fallback must not store it as if the user
    // had chosen it.
    EXPECT_FALSE(QFileInfo::exists(Service::defaultWorkspacePlistPath()));
}

TEST_F(Workspaces, DefaultIdentifierMovesFromBothOlderKeys)
{
    auto& defaults = QXUserDefaults::standard();
    // One starting state of the two older keys with the expected answer. An empty string means
    // that the key is not set at all, and fileWritten says whether the value was worth keeping.
    struct Case {
        const char* name;
        QString since114, oldest;
        QString answer;
        bool fileWritten;
    };
    // An older "empty" or "default" is treated as no choice: the key is dropped, no file is made,
    // and the answer is "empty" even where the old value was "default". Any other identifier moves
    // into the file unchanged.
    const Case cases[] = {
        { "newer key holding empty: dropped, nothing stored", "empty", {}, "empty", false },
        { "oldest key holding default: dropped, nothing stored", {}, "default", "empty", false },
        { "newer key moves into the file", "essentials", {}, "essentials", true },
        { "oldest key moves into the file", {}, "user-choice", "user-choice", true },
        // Both present: the newer wins, and the older may never overwrite it later.
        { "both keys: the newer one wins", "essentials", "user-choice", "essentials", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by the previous case would answer before the older keys are looked at. The
        // keys themselves need no clearing, as each round ends with both removed.
        QFile::remove(Service::defaultWorkspacePlistPath());
        if (!c.since114.isEmpty())
            defaults.setValue(Service::kLegacyDefaultWorkspaceSince114Key, c.since114);
        if (!c.oldest.isEmpty())
            defaults.setValue(Service::kLegacyDefaultWorkspaceKey, c.oldest);

        EXPECT_EQ(Service::defaultWorkspaceId(), c.answer);
        EXPECT_EQ(Service::defaultWorkspaceId(), c.answer); // and again, with the keys gone
        // Both keys must be gone even if only one of them supplied the answer; a remaining one
        // could take effect at some later start.
        EXPECT_FALSE(defaults.value(Service::kLegacyDefaultWorkspaceSince114Key).isValid());
        EXPECT_FALSE(defaults.value(Service::kLegacyDefaultWorkspaceKey).isValid());
        EXPECT_EQ(QFileInfo::exists(Service::defaultWorkspacePlistPath()), c.fileWritten);
        if (c.fileWritten) {
            // The whole map is compared, so the file may hold this one key and nothing more.
            EXPECT_EQ(readMap(Service::defaultWorkspacePlistPath()),
                      (QVariantMap { { Service::kDefaultWorkspaceKey, c.answer } }));
        }
    }
}

TEST_F(Workspaces, SavingTheDefaultNeedsAnIdentifier)
{
    QXError error;
    EXPECT_FALSE(Service::saveDefaultWorkspaceByIdentifier({}, &error));
    // An empty identifier is refused before anything is stored, so a default once chosen cannot be
    // blanked this way.
    EXPECT_EQ(error.code(), Service::NoIdentifier);
    ASSERT_TRUE(Service::saveDefaultWorkspaceByIdentifier("essentials"));
    EXPECT_EQ(Service::defaultWorkspaceId(), "essentials");
}

// ---- Saving and listing user workspaces -----------------------------------------

TEST_F(Workspaces, NameWithSlashIsSavedWithUnderscoreAndListsUnchanged)
{
    auto workspace = Service::createWithName("Travel/Night", { std::make_shared<FakeLayer>("CurveAdjustmentLayer") });
    // The caller passes only a name and layers; the identifier is generated, and new workspaces
    // start expanded and editable.
    EXPECT_TRUE(qxIsCanonicalUUID(workspace->identifier()));
    EXPECT_TRUE(workspace->expanded());
    EXPECT_TRUE(workspace->editable());
    ASSERT_TRUE(Service::save(*workspace));

    ASSERT_TRUE(QFileInfo::exists(pathOf("Travel_Night.zvws")));
    const QList<QVariantMap> infos = Service::localWorkspaceInfos();
    ASSERT_EQ(infos.size(), 1);
    // Listing compares the file name with the stored name in its file form. "Travel/Night" would
    // be saved as "Travel_Night", so the file does not count as renamed and the slash survives.
    EXPECT_EQ(infos[0].value(Service::kQXWorkspaceInfoNameKey).toString(), "Travel/Night");
    EXPECT_EQ(infos[0].value(Service::kQXWorkspaceInfoIdKey).toString(), workspace->identifier());
    EXPECT_EQ(infos[0].value(Service::kQXWorkspaceInfoLayersKey).toStringList(),
              QStringList { "CurveAdjustmentLayer" });
    // The replacement of the slash concerns only the file name; the name inside the file stays as
    // it was typed.
    EXPECT_EQ(readMap(pathOf("Travel_Night.zvws")).value(QXWorkspace::kNameKey).toString(), "Travel/Night");
}

TEST_F(Workspaces, TwoNamesNeverShareOneFile)
{
    // "a/b" and "a_b" are different names that lead to the same file, "a_b.zvws". This first one
    // takes it.
    auto first = Service::createWithName("a/b", {});
    ASSERT_TRUE(Service::save(*first));
    const QByteArray before = contentOf(pathOf("a_b.zvws"));

    auto second = Service::createWithName("a_b", {});
    QXError error;
    EXPECT_FALSE(Service::save(*second, &error));
    // The clash is found by comparing whose file it is, not by the name alone, since the same
    // workspace is allowed to save again below.
    EXPECT_EQ(error.code(), Service::NameTaken);
    EXPECT_EQ(contentOf(pathOf("a_b.zvws")), before);

    // The same workspace may replace its own file.
    first->setExpanded(false);
    EXPECT_TRUE(Service::save(*first));
    EXPECT_FALSE(readMap(pathOf("a_b.zvws")).value(QXWorkspace::kExpandedKey).toBool());

    // Names that cannot be a file name here are refused, not written elsewhere.
    for (const QString& name : { QString(), QStringLiteral("back\\slash"), QString::fromUtf8("nul\0x", 5) }) {
        // The three names are an empty one, one with a backslash and one with a zero character
        // inside. The last needs its length of 5 given explicitly, because the text would
        // otherwise end after "nul".
        auto bad = Service::createWithName(name, {});
        EXPECT_FALSE(Service::save(*bad, &error)) << name.toStdString();
        EXPECT_EQ(error.code(), Service::NoName);
    }
    // Only the file of the first workspace exists; the refused names left nothing behind in the
    // folder.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(Workspaces, DuplicateIdentifierGetsANewOneInTheSecondFile)
{
    // Two files with one identifier, as after copying a file by hand. A is read first and keeps
    // it, and B has to give way.
    write("A.zvws", workspaceDictionary("SAME", "A"));
    write("B.zvws", workspaceDictionary("SAME", "B"));

    const QList<QVariantMap> infos = Service::localWorkspaceInfos();
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[0].value(Service::kQXWorkspaceInfoIdKey).toString(), "SAME");
    const QString renewed = infos[1].value(Service::kQXWorkspaceInfoIdKey).toString();
    EXPECT_TRUE(qxIsCanonicalUUID(renewed));
    EXPECT_EQ(readMap(pathOf("A.zvws")).value(QXWorkspace::kIdentifierKey).toString(), "SAME");
    // The new identifier is stored in the second file as well, so the next reading finds two
    // different ones and has nothing to repair.
    EXPECT_EQ(readMap(pathOf("B.zvws")).value(QXWorkspace::kIdentifierKey).toString(), renewed);
}

TEST_F(Workspaces, RenamedFileListsUnderItsNewName)
{
    // The file was renamed outside the program, so its name and the stored one disagree. The file
    // name wins, while identifier and layers must survive the rewrite.
    write("Renamed in viewer.zvws", workspaceDictionary("ID-1", "Original", { "CurveAdjustmentLayer" }));
    const QList<QVariantMap> infos = Service::localWorkspaceInfos();
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].value(Service::kQXWorkspaceInfoNameKey).toString(), "Renamed in viewer");
    EXPECT_EQ(infos[0].value(Service::kQXWorkspaceInfoIdKey).toString(), "ID-1");
    const QVariantMap rewritten = readMap(pathOf("Renamed in viewer.zvws"));
    // The new name is written into the file too, so both agree from the next reading on.
    EXPECT_EQ(rewritten.value(QXWorkspace::kNameKey).toString(), "Renamed in viewer");
    EXPECT_EQ(rewritten.value(QXWorkspace::kIdentifierLayersKey).toStringList(),
              QStringList { "CurveAdjustmentLayer" });
}

TEST_F(Workspaces, UnreadableFilesAreSkippedAndNeverRewritten)
{
    // Kept as bytes for the comparison at the end: a repair that wrote a default dictionary over
    // it would destroy what the user might still rescue.
    const QByteArray garbage = QByteArrayLiteral("this is not a property list \x01\x02");
    const QString broken = writeRaw("Broken.zvws", garbage);
    // This one is a valid property list with the wrong root, so it passes the parser and has to be
    // turned away by the check for a dictionary.
    const QString array = write("List.zvws", QVariantList { "not", "a", "dictionary" });
    const QByteArray arrayBytes = contentOf(array);
    write("Good.ZVWS", workspaceDictionary("GOOD", "Good")); // the extension in any case
    // Good content under a foreign extension, which shows that the extension decides before the
    // content is considered.
    write("Other.txt", workspaceDictionary("TXT", "Other"));

    const QList<QVariantMap> infos = Service::localWorkspaceInfos();
    EXPECT_EQ(infoValues(infos, Service::kQXWorkspaceInfoIdKey), QStringList { "GOOD" });
    EXPECT_EQ(contentOf(broken), garbage);
    EXPECT_EQ(contentOf(array), arrayBytes);
}

TEST_F(Workspaces, WorkspaceWithoutFilterListListsWithNoFilters)
{
    // The layers key is absent, not empty. The workspace must still be listed instead of being
    // treated as unreadable.
    write("Bare.zvws", QVariantMap { { QXWorkspace::kIdentifierKey, "BARE" }, { QXWorkspace::kNameKey, "Bare" } });
    const QList<QVariantMap> infos = Service::localWorkspaceInfos();
    ASSERT_EQ(infos.size(), 1);
    // The listing fills in an empty list, so its users do not need to handle a missing entry.
    EXPECT_EQ(infos[0].value(Service::kQXWorkspaceInfoLayersKey).toList(), QVariantList {});
}

TEST_F(Workspaces, LookupMatchesByIdentifierInAFreshReading)
{
    write("M.zvws", workspaceDictionary("ID-M", "M", { "CurveAdjustmentLayer" }));
    ASSERT_EQ(Service::localWorkspaceInfos().size(), 1); // cached: M at position 0

    // The folder changes behind the cached list: a file sorts before M, and one after.
    write("A.zvws", workspaceDictionary("ID-A", "A", { "VignetteAdjustmentLayer" }));
    // In a fresh reading the order is A, M, Z, which moves M from position 0 to 1. Using the
    // cached position would return A, whose layer differs from M's so that the mistake would show.
    write("Z.zvws", workspaceDictionary("ID-Z", "Z"));

    FakeProcessor processor;
    auto m = Service::loadWorkspaceWithIdentifier("ID-M", &processor);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name(), "M");
    ASSERT_EQ(m->subLayers().size(), 1);
    EXPECT_EQ(m->subLayers()[0]->identifier(), "CurveAdjustmentLayer");
    // Loading attaches the new sublayers to the processor's active layer. The parent is held
    // weakly, so it has to be locked for the comparison.
    EXPECT_EQ(std::static_pointer_cast<FakeLayer>(m->subLayers()[0])->parent.lock(), processor.layer);
    EXPECT_TRUE(Service::loadWorkspaceWithIdentifier("ID-Z", &processor)); // never listed before

    QFile::remove(pathOf("M.zvws"));
    // The cached list still names this workspace, yet the lookup fails because it goes by the
    // files that exist now.
    EXPECT_FALSE(Service::loadWorkspaceWithIdentifier("ID-M", &processor));
    EXPECT_FALSE(Service::loadWorkspaceWithIdentifier("nobody", &processor));

    // The cached list stays until it is reloaded.
    EXPECT_EQ(infoValues(Service::localWorkspaceInfos(), Service::kQXWorkspaceInfoIdKey), QStringList { "ID-M" });
    Service::reloadLocalWorkspaceInfos();
    // Only after the reload does the list follow the folder: M is gone, and the two files added
    // later appear in name order.
    EXPECT_EQ(infoValues(Service::localWorkspaceInfos(), Service::kQXWorkspaceInfoIdKey),
              (QStringList { "ID-A", "ID-Z" }));
}

TEST_F(Workspaces, DeleteRemovesOnlyThatUserFile)
{
    auto keep = Service::createWithName("Keep", {});
    auto drop = Service::createWithName("Drop/Me", {});
    ASSERT_TRUE(Service::save(*keep));
    ASSERT_TRUE(Service::save(*drop));

    // Deletion goes by identifier; the file "Drop_Me.zvws" has to be found from it although the
    // name contains a slash.
    EXPECT_TRUE(Service::deleteById(drop->identifier()));
    EXPECT_FALSE(QFileInfo::exists(pathOf("Drop_Me.zvws")));
    EXPECT_TRUE(QFileInfo::exists(pathOf("Keep.zvws")));
    // Nothing carries this identifier any longer, so a second deletion reports failure.
    EXPECT_FALSE(Service::deleteById(drop->identifier()));

    // A user file claiming a shipped identifier is not removed through it: the shipped one wins.
    write("Shadow.zvws", workspaceDictionary("default", "Shadow"));
    // The identifier resolves to the shipped workspace first, and a shipped one cannot be deleted.
    // The user file with the same identifier stays where it is.
    EXPECT_FALSE(Service::deleteById("default"));
    EXPECT_TRUE(QFileInfo::exists(pathOf("Shadow.zvws")));
    // No processor is needed to look at the name, so null is passed.
    EXPECT_EQ(Service::loadWorkspaceWithIdentifier("default", nullptr)->name(), "Default");
}

// ---- Migration of older files ---------------------------------------------------

TEST_F(Workspaces, OldPlistFilesMoveToFreeZvwsNames)
{
    // Occupies the wanted name. The two old files that are also called "Taken" then have to become
    // "Taken 1" and "Taken 2".
    write("Taken.zvws", workspaceDictionary("T0", "Taken"));
    const QString old1 = write("old1.plist", workspaceDictionary("T1", "Taken"));
    // Saved before the move, to show later that the file was carried over byte for byte.
    const QByteArray old1Bytes = contentOf(old1);
    write("old2.PLIST", workspaceDictionary("T2", "Taken"));
    // Without a stored name the file keeps its own base name and only the extension changes.
    write("nameless.plist", QVariantMap { { QXWorkspace::kIdentifierKey, "T3" } });
    write("slash.plist", workspaceDictionary("T4", "Day/Night"));

    // Called directly, so the result shows the migration alone, without the repairs that a listing
    // makes afterwards.
    QXWorkspaceMigrator::migrateWithPath(folder());

    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
              (QStringList { "Day_Night.zvws", "Taken 1.zvws", "Taken 2.zvws", "Taken.zvws", "nameless.zvws" }));
    EXPECT_EQ(contentOf(pathOf("Taken 1.zvws")), old1Bytes); // moved, not rewritten
    // "old1.plist" got the first free number, so this must be the content of "old2.PLIST", whose
    // extension is recognised in capitals too.
    EXPECT_EQ(readMap(pathOf("Taken 2.zvws")).value(QXWorkspace::kIdentifierKey).toString(), "T2");
}

TEST_F(Workspaces, MigrationRunsOnEveryListing)
{
    write("legacy.plist", workspaceDictionary("LEGACY", "Legacy"));
    // The listing moves old files before it reads the folder, so the workspace shows up in the
    // same call and no separate migration step is needed.
    EXPECT_EQ(infoValues(Service::localWorkspaceInfos(), Service::kQXWorkspaceInfoNameKey),
              QStringList { "Legacy" });
    EXPECT_TRUE(QFileInfo::exists(pathOf("Legacy.zvws")));
    EXPECT_FALSE(QFileInfo::exists(pathOf("legacy.plist")));
}

// ---- Shipped workspaces -----------------------------------------------------------

TEST_F(Workspaces, ShippedSetsAreCompleteAndInOrder)
{
    const QList<QVariantMap> dictionaries = Service::loadedBundleWorkspaceDictionaries();
    ASSERT_GE(dictionaries.size(), 3);
    // Starts at the smallest value so that the first workspace passes with any order number.
    qint64 previousOrder = std::numeric_limits<qint64>::min();
    QStringList identifiers;
    for (const QVariantMap& dictionary : dictionaries) {
        for (const QString& key : { QXWorkspace::kIdentifierKey, QXWorkspace::kNameKey, QXWorkspace::kOrderKey,
                                    QXWorkspace::kIdentifierLayersKey })
            EXPECT_TRUE(dictionary.contains(key)) << key.toStdString();
        const qint64 order = dictionary.value(QXWorkspace::kOrderKey).toLongLong();
        // Equal order numbers are allowed; only a step backwards is an error.
        EXPECT_LE(previousOrder, order);
        previousOrder = order;
        identifiers << dictionary.value(QXWorkspace::kIdentifierKey).toString();
    }
    // removeDuplicates returns how many entries it took out, so 0 means that all identifiers
    // differ and the list is unchanged for the comparisons below.
    EXPECT_EQ(identifiers.removeDuplicates(), 0);
    for (const char* required : { "empty", "default", "essentials" })
        EXPECT_TRUE(identifiers.contains(required)) << required;
    // The short infos, the identifier list and the dictionaries must agree in content and order,
    // since the loop below pairs them by index.
    EXPECT_EQ(infoValues(Service::bundleWorkspaceInfos(), Service::kQXWorkspaceInfoIdKey), identifiers);
    EXPECT_EQ(QXWorkspace::bundleWorkspaceIdentifiers(), identifiers);

    const auto empty = Service::loadEmptyWorkspace();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->identifier(), "empty");
    EXPECT_TRUE(empty->subLayers().isEmpty());

    FakeProcessor processor;
    const auto all = Service::loadFromBundleForProcessor(&processor);
    // Has to stop the test on a mismatch, because the loop uses the index for three lists at once.
    ASSERT_EQ(all.size(), dictionaries.size());
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->identifier(), identifiers[i]);
        // A layer that could not be built would make the workspace shorter than its dictionary
        // says.
        EXPECT_EQ(all[i]->subLayers().size(), QXWorkspace::identifierLayers(dictionaries[i]).size());
    }
}

// Every filter a shipped workspace names is in the shipped effect catalogue.
TEST_F(Workspaces, ShippedFiltersAreInTheCatalogue)
{
    const QString catalogue = testsupport::sourceDir() + QStringLiteral("/Resources/EffectsInfo.plist");
    ASSERT_TRUE(QFileInfo::exists(catalogue)) << catalogue.toStdString();
    const QVariantMap layers = readMap(catalogue).value(QStringLiteral("AdjustmentLayers")).toMap();
    // Guards against a test that passes on nothing: a catalogue that failed to load would be empty
    // here, just as missing workspaces are caught below.
    ASSERT_FALSE(layers.isEmpty());
    const auto shipped = Service::loadedBundleWorkspaceDictionaries();
    ASSERT_FALSE(shipped.isEmpty());
    for (const QVariantMap& dictionary : shipped) {
        for (const QString& identifier : QXWorkspace::identifierLayers(dictionary))
            EXPECT_TRUE(layers.contains(identifier)) << identifier.toStdString();
    }
}

TEST_F(Workspaces, ShippedWorkspacesWinOverUserOnesAndShowLocalisedNames)
{
    QTemporaryDir bundle;
    // Written first but with order 2, so the order of writing cannot give the expected sequence.
    QXPropertyList::writeFile(bundle.filePath("b.zvws"),
                              QVariantMap { { QXWorkspace::kIdentifierKey, "second" }, { QXWorkspace::kNameKey, "Second" },
                                            { QXWorkspace::kOrderKey, 2 }, { QXWorkspace::kIdentifierLayersKey, QVariantList {} } });
    QXPropertyList::writeFile(bundle.filePath("a.zvws"),
                              QVariantMap { { QXWorkspace::kIdentifierKey, "first" }, { QXWorkspace::kNameKey, "First" },
                                            { QXWorkspace::kOrderKey, 1 }, { QXWorkspace::kIdentifierLayersKey, QVariantList {} } });
    Service::setBundleWorkspacesPath(bundle.path());
    EXPECT_EQ(infoValues(Service::bundleWorkspaceInfos(), Service::kQXWorkspaceInfoIdKey),
              (QStringList { "first", "second" }));
    // The empty workspace is searched among the shipped ones and is not made up, so a bundle
    // without it yields null.
    EXPECT_FALSE(Service::loadEmptyWorkspace()); // this bundle has none

    // Claims a shipped identifier under another name; the name of the loaded workspace then tells
    // which of the two was chosen.
    write("Mine.zvws", workspaceDictionary("second", "Mine"));
    const auto found = Service::loadWorkspaceWithIdentifier("second", nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), "Second");
    EXPECT_EQ(found->localizedName(), "Second");
}

// ---- The model --------------------------------------------------------------------

TEST_F(Workspaces, SerializeLeavesHiddenFiltersOut)
{
    // The second argument marks "Two" as hidden. It stands in the middle so that the order of the
    // remaining two is tested as well.
    auto workspace = Service::createWithName("Three", { std::make_shared<FakeLayer>("One"),
                                                        std::make_shared<FakeLayer>("Two", true),
                                                        std::make_shared<FakeLayer>("Three") });
    const QVariantMap dictionary = workspace->serialize();
    EXPECT_EQ(dictionary.value(QXWorkspace::kIdentifierLayersKey).toStringList(), (QStringList { "One", "Three" }));
    EXPECT_EQ(dictionary.value(QXWorkspace::kOrderKey).toLongLong(), 0);

    // Without identifier and name their keys are left out rather than written empty, while the
    // layers key is always written.
    QXWorkspace blank;
    const QVariantMap bare = blank.serialize();
    EXPECT_FALSE(bare.contains(QXWorkspace::kIdentifierKey));
    EXPECT_FALSE(bare.contains(QXWorkspace::kNameKey));
    EXPECT_EQ(bare.value(QXWorkspace::kIdentifierLayersKey).toList(), QVariantList {});

    const QXWorkspace read(QVariantMap { { QXWorkspace::kIdentifierKey, "X" }, { QXWorkspace::kOrderKey, 7 } });
    EXPECT_EQ(read.order(), 7);
    // Missing flags read as false, although createWithName sets both to true: a file has to state
    // them to get them.
    EXPECT_FALSE(read.expanded());
    EXPECT_FALSE(read.editable());
}

// ---- Applying the default to the active layer -------------------------------------

TEST_F(Workspaces, DefaultIsSetOnTheActiveLayerOnce)
{
    // The reset below reads the stored default, so it must be saved first. "essentials" is used
    // because a fresh installation would answer "empty".
    ASSERT_TRUE(Service::saveDefaultWorkspaceByIdentifier("essentials"));
    FakeProcessor processor;

    // Builds the default workspace, sets it on the layer and registers one history step that names
    // it.
    Service::resetActiveLayerToDefaultWorkspaceInProcessor(&processor);
    ASSERT_TRUE(processor.layer->workspace());
    EXPECT_EQ(processor.layer->workspace()->identifier(), "essentials");
    EXPECT_EQ(processor.layer->historySteps, QStringList { "Workspace Essentials: Selected" });
    // The sublayers on the layer are compared with the shipped dictionary, so a changed shipped
    // file does not break the test.
    EXPECT_EQ(processor.layer->subLayerIdentifiers(),
              QXWorkspace::identifierLayers(*Service::dictionaryForWorkspaceWithId("essentials")));

    // Already carrying it: nothing is set and no step is registered.
    Service::resetActiveLayerToDefaultWorkspaceInProcessor(&processor);
    // The counters still stand at one after two calls. A second pass would add a history step that
    // the user never caused and replace sublayers that may have been adjusted.
    EXPECT_EQ(processor.layer->setWorkspaceCalls, 1);
    EXPECT_EQ(processor.layer->historySteps.size(), 1);
    EXPECT_EQ(processor.layer->changeNotifications, 1);
}

TEST_F(Workspaces, DefaultThatCannotBeBuiltLeavesTheLayerAlone)
{
    FakeProcessor processor;
    // Saving accepts an identifier that no workspace has; the gap only shows when the default is
    // to be applied, and then nothing may be changed.
    ASSERT_TRUE(Service::saveDefaultWorkspaceByIdentifier("no-such-workspace"));
    Service::resetActiveLayerToDefaultWorkspaceInProcessor(&processor);
    EXPECT_EQ(processor.layer->setWorkspaceCalls, 0);

    // Without the catalogue the filters cannot be built: the layer keeps its own.
    QXEffectsProviderProtocol::setSharedEffectsProvider(nullptr);
    // This workspace does exist, so the missing provider is the only reason left for it not to be
    // built. TearDown installs the original provider again.
    ASSERT_TRUE(Service::saveDefaultWorkspaceByIdentifier("default"));
    Service::resetActiveLayerToDefaultWorkspaceInProcessor(&processor);
    EXPECT_EQ(processor.layer->setWorkspaceCalls, 0);

    // A processor without an active layer, and below that no processor at all. There is nothing to
    // compare afterwards; the test passes when both calls simply return.
    FakeProcessor noLayer;
    noLayer.layer.reset();
    Service::resetActiveLayerToDefaultWorkspaceInProcessor(&noLayer);
    Service::resetActiveLayerToDefaultWorkspaceInProcessor(nullptr);
}
