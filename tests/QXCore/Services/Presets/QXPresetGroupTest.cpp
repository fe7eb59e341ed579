/*
 * Exercises the life of a preset group on real files: how folders and shipped lists become groups,
 * how their presets are loaded and repaired, how packs are unpacked into the store, and how a
 * folder change reaches an observer. Each test lays out plists first, then asks QXPresetGroup for
 * groups, and often reads the disk again to see what was stored. The resource path of the
 * application bundle is process-wide state, so a test with its own shipped group must redirect it
 * before the lookup.
 */
#include "PresetTestSupport.h"

#include <QFileInfo>
#include <QSet>

#include "QXCore/Services/Presets/QXPresetGroupModelObservingProtocol.h"

namespace {

// Keeps the order of the groups, so one comparison covers both which groups were found and how
// they were sorted.
QStringList identifiers(const QList<std::shared_ptr<QXPresetGroup>>& groups)
{
    QStringList result;
    for (const auto& group : groups)
        result << group->identifier();
    return result;
}

} // namespace

// Gives each test a bundle folder of its own, since gtest builds a new fixture object per test and
// m_bundle goes with it.
class PresetGroups : public PresetStoreTest {
protected:
    // A bundle of its own: Info.plist for the extensions, one read-only group "G".
    void useBundle(const QStringList& presets)
    {
        const QString bundle = m_bundle.path();
        QFile::copy(testsupport::sourceDir() + "/Resources/Info.plist", bundle + "/Info.plist");
        // The names in presets carry no extension: "X" stands for the file Presets/G/X.zvp inside
        // this bundle. Tests write those files themselves, so a listed preset may be unreadable on
        // purpose.
        writePlist(bundle + "/BundlePresetGroupInfo.plist",
                   QVariantList { QVariantMap { { "Identifier", "G" }, { "Name", "Group G" },
                                                { "PresetsIdentifier", presets }, { "Editable", false } } });
        QXBundle::appBundle().setResourcePath(bundle);
    }
    QTemporaryDir m_bundle;
};

TEST_F(PresetGroups, AnEmptyContainerListsTheUserGroupAlone)
{
    // The bundle folder is still empty here, so only the user group can come out of the listing.
    QXBundle::appBundle().setResourcePath(m_bundle.path()); // nothing shipped
    EXPECT_EQ(identifiers(QXPresetGroup::allGroupsWithoutUserPresets(false)), QStringList { "Custom" });
    // Listing has a side effect: it makes the Custom folder. The path is spelled out because
    // customFolder(), which other tests call to prepare that folder, could hide a listing that
    // made nothing.
    EXPECT_TRUE(QFileInfo(presetsRoot() + "/Custom").isDir());
    EXPECT_TRUE(QXPresetGroup::allGroupsWithoutUserPresets(true).isEmpty());
}

TEST_F(PresetGroups, UserFoldersAreGroupsByTheirInfoAndComeBeforeShippedOnes)
{
    customFolder(); // oldest folder first
    // The identifier comes from GroupName, not from the folder: "somefolder" is expected as
    // "Vivid".
    writePlist(presetsRoot() + "/somefolder/PresetsInfo.plist", QVariantMap { { "GroupName", "Vivid" } });
    QDir().mkpath(presetsRoot() + "/noinfo");
    // A GroupName that is a number does not count as a name, so this folder must be left out, as
    // must "noinfo" without any plist.
    writePlist(presetsRoot() + "/numbername/PresetsInfo.plist", QVariantMap { { "GroupName", 3 } });
    const auto groups = QXPresetGroup::allGroupsWithoutUserPresets(false);
    const QStringList ids = identifiers(groups);
    // Stops the test here when the list is short, because at(1) and at(2) below need those
    // elements.
    ASSERT_GE(ids.size(), 3);
    EXPECT_EQ(ids.mid(0, 2), (QStringList { "Custom", "Vivid" }));
    // Takes everything after the first two, so a stray group from "noinfo" or "numbername" would
    // make the comparison fail.
    EXPECT_EQ(ids.mid(2), (QStringList { "Basic", "BlackAndWhite", "Creative" }));
    EXPECT_EQ(groups.at(1)->name(), "Vivid");
    EXPECT_TRUE(groups.at(1)->editable());
    EXPECT_TRUE(groups.at(1)->isInContainers());
    EXPECT_FALSE(groups.at(2)->editable());
}

TEST_F(PresetGroups, AShippedGroupHidesAUserFolderOfTheSameIdentifier)
{
    // Again GroupName decides the clash: the folder is called "mine", yet it claims the shipped
    // identifier "Basic".
    writePlist(presetsRoot() + "/mine/PresetsInfo.plist", QVariantMap { { "GroupName", "Basic" } });
    const auto group = QXPresetGroup::groupWithId("Basic");
    ASSERT_TRUE(group);
    // Both groups would answer to "Basic", so this flag is what tells the shipped one from the
    // user folder.
    EXPECT_FALSE(group->isInContainers());
    EXPECT_FALSE(QXPresetGroup::groupWithId("Nothing"));
}

TEST_F(PresetGroups, ShippedPresetsAreNumberedByPosition)
{
    useBundle({ "X", "Y", "Z" });
    writePlist(m_bundle.path() + "/Presets/G/X.zvp", presetDictionary("X", "UX", "G"));
    // Y is listed but cannot be read. It drops out of the result yet still uses up its position: X
    // has 0, Y would have 1, Z keeps 2.
    writeBytes(m_bundle.path() + "/Presets/G/Y.zvp", "unreadable");
    writePlist(m_bundle.path() + "/Presets/G/Z.zvp", presetDictionary("Z", "UZ", "G"));
    const auto presets = QXPresetGroup::groupWithId("G")->loadPresets();
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets.at(0)->priority(), 0);
    EXPECT_EQ(presets.at(1)->identifier(), "Z.zvp");
    // The second preset returned has priority 2, not 1: the number is the place in the shipped
    // list, not the index in the result.
    EXPECT_EQ(presets.at(1)->priority(), 2);
}

TEST_F(PresetGroups, DuplicateUuidsAreRepairedOnceAndStably)
{
    customFolder();
    writePlist(customFolder() + "/A.zvp", presetDictionary("A", "SAME"));
    writePlist(customFolder() + "/B.zvp", presetDictionary("B", "SAME"));
    const auto first = QXPresetGroup::groupWithId("Custom")->loadPresets();
    ASSERT_EQ(first.size(), 2);
    // The first file in load order keeps the shared uuid and the later one is changed, so A stays
    // as it was and B is repaired.
    EXPECT_EQ(first.at(0)->uuid(), "SAME");
    EXPECT_NE(first.at(1)->uuid(), "SAME");
    // The new uuid is written back into B.zvp. Without that, the next load would find the same
    // clash again and could hand out another uuid.
    EXPECT_EQ(readMap(customFolder() + "/B.zvp").value("uuid").toString(), first.at(1)->uuid());
    const auto second = QXPresetGroup::groupWithId("Custom")->loadPresets();
    EXPECT_EQ(second.at(1)->uuid(), first.at(1)->uuid());

    // A group that cannot be rewritten still gives the same uuid on every load.
    useBundle({ "P", "Q" });
    writePlist(m_bundle.path() + "/Presets/G/P.zvp", presetDictionary("P", "DUP", "G"));
    writePlist(m_bundle.path() + "/Presets/G/Q.zvp", presetDictionary("Q", "DUP", "G"));
    // The group G is not editable, so its repair lives only in memory. To be equal on the next
    // load, the replacement uuid has to be reproducible rather than random.
    const QString repaired = QXPresetGroup::groupWithId("G")->loadPresets().at(1)->uuid();
    EXPECT_NE(repaired, "DUP");
    EXPECT_EQ(QXPresetGroup::groupWithId("G")->loadPresets().at(1)->uuid(), repaired);
    // The shipped file still holds "DUP", which shows that the repair above was not written to it.
    EXPECT_EQ(readMap(m_bundle.path() + "/Presets/G/Q.zvp").value("uuid"), "DUP");
}

TEST_F(PresetGroups, APackInstallsItsPresetsUnderItsGroupWithNewUuids)
{
    // The folder takes the part of the file name before the first dot, "Summer", while the group
    // identifier comes from GroupName, "Summer Pack". The two differ here so that a mix-up would
    // show.
    const QString pack = m_container.path() + "/Summer.Pack.v2.zvpack";
    QVariantMap packaged = presetDictionary("Packaged", "OLD2", "Elsewhere");
    packaged.insert(QXPreset::kCachedResourcesKey, QVariantMap { { "t", "/resources/t.png" } });
    // Six entries are loose files or package parts and two lie outside the accepted set by kind or
    // folder. Only the info plist, the presets and "cover.png" arrive: "LOUD.PNG" is dropped
    // because the extension is matched with its case, and "extra/inner.zvp" because it sits in a
    // subfolder.
    writeZip(pack, { { "PresetsInfo.plist", plistBytes(QVariantMap { { "GroupName", "Summer Pack" } }) },
                     { "Sunny.zvp", plistBytes(presetDictionary("Sunny", "OLD1", "Elsewhere")) },
                     { "Packaged.zvp/Contents/preset.zvp", plistBytes(packaged) },
                     { "Packaged.zvp/Contents/resources/t.png", "png" },
                     { "cover.png", "png" },
                     { "LOUD.PNG", "png" },
                     { "readme.txt", "text" },
                     { "extra/inner.zvp", "x" } });
    QXError error;
    ASSERT_TRUE(QXPresetGroup::installGroupFromPackURL(pack, &error)) << error.localizedDescription().toStdString();
    const QString folder = presetsRoot() + "/Summer";
    // Hidden entries are listed too, so leftovers of unpacking with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList { "Packaged.zvp", "PresetsInfo.plist", "Sunny.zvp", "cover.png" }));
    const auto presets = QXPresetGroup::groupWithId("Summer Pack")->loadPresets();
    ASSERT_EQ(presets.size(), 2);
    for (const auto& preset : presets) {
        // The presets came in with the group "Elsewhere"; installing must rewrite that, or they
        // would not belong to the group they lie in.
        EXPECT_EQ(preset->groupIdentifier(), "Summer Pack");
        // Both packed uuids start with "OLD", so the prefix alone shows whether a preset kept the
        // one it came with.
        EXPECT_FALSE(preset->uuid().startsWith("OLD"));
        EXPECT_EQ(preset->path(), folder + "/" + preset->identifier());
    }
    // Nothing but the group folder was added to the store.
    EXPECT_EQ(QDir(presetsRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList { "Summer" }));
    // Installing again does not merge into, or replace, the installed group.
    EXPECT_FALSE(QXPresetGroup::installGroupFromPackURL(pack, &error));
    EXPECT_EQ(error.code(), QXPresetGroup::PackFolderExists);
}

TEST_F(PresetGroups, HostilePacksAreRefusedAndLeaveTheStoreAlone)
{
    customFolder();
    writePlist(customFolder() + "/Mine.zvp", presetDictionary("Mine"));
    // A complete, valid pack. Where a case uses it unchanged, only the file name can be the reason
    // for refusal.
    const QList<std::pair<QByteArray, QByteArray>> good {
        { "PresetsInfo.plist", plistBytes(QVariantMap { { "GroupName", "G" } }) },
        { "A.zvp", plistBytes(presetDictionary("A")) }
    };
    // The first three cases fail on the name before the first dot: it is empty, "Custom", or
    // "custom", which counts as Custom in any case. The others have usable names and fail on
    // content: an entry path that climbs out, an info plist one folder too deep, no preset at all,
    // or a group calling itself "Custom".
    struct Case {
        const char* fileName;
        QList<std::pair<QByteArray, QByteArray>> entries;
        qint64 code;
    } cases[] = {
        { ".hidden.zvpack", good, QXPresetGroup::BadPackName },
        { "Custom.zvpack", good, QXPresetGroup::BadPackName },
        { "custom.v1.zvpack", good, QXPresetGroup::BadPackName },
        { "Slip.zvpack", { good.at(0), { "../../Escaped.zvp", "x" } }, QXPresetGroup::UnpackFailed },
        { "Nested.zvpack", { { "Nested/PresetsInfo.plist", good.at(0).second }, { "Nested/A.zvp", good.at(1).second } },
          QXPresetGroup::NoGroupName },
        { "Empty.zvpack", { good.at(0), { "notes.txt", "x" } }, QXPresetGroup::NoPresets },
        { "Mine.zvpack", { { "PresetsInfo.plist", plistBytes(QVariantMap { { "GroupName", "Custom" } }) },
                           good.at(1) }, QXPresetGroup::NoGroupName },
    };
    for (const Case& c : cases) {
        const QString pack = m_container.path() + "/" + c.fileName;
        writeZip(pack, c.entries);
        // A new error object per round keeps the code of the previous case from satisfying this
        // one.
        QXError error;
        EXPECT_FALSE(QXPresetGroup::installGroupFromPackURL(pack, &error)) << c.fileName;
        EXPECT_EQ(error.code(), c.code) << c.fileName;
    }
    writeBytes(m_container.path() + "/Broken.zvpack", "not a zip");
    EXPECT_FALSE(QXPresetGroup::installGroupFromPackURL(m_container.path() + "/Broken.zvpack"));
    EXPECT_EQ(QDir(presetsRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList { "Custom" });
    // The user's own preset must still be the only file, so no refused pack may have merged its
    // "A.zvp" into Custom.
    EXPECT_EQ(QDir(customFolder()).entryList(QDir::Files), QStringList { "Mine.zvp" });
    EXPECT_FALSE(QFileInfo::exists(m_container.path() + "/Escaped.zvp"));
}

namespace {

// Records which groups reported a change. The pointers are only compared, never owned or followed.
struct GroupObserver : QXPresetGroupModelObservingProtocol {
    void didChangePresetGroupContents(QXPresetGroup* group) override { changed.append(group); }
    QList<QXPresetGroup*> changed;
};

} // namespace

TEST_F(PresetGroups, ObserversHearOfNewPresetsInTheGroupFolder)
{
    // The folder has to exist before the group is looked up, so that there is a directory to
    // watch.
    customFolder();
    auto group = QXPresetGroup::groupWithId("Custom");
    ASSERT_TRUE(group->contentObserver());
    GroupObserver observer;
    group->addObserver(&observer);
    writePlist(customFolder() + "/New.zvp", presetDictionary("New"));
    // The notice arrives some time after the write, so the test waits for it instead of checking
    // at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !observer.changed.isEmpty(); }));
    // value(0) yields null for an empty list, so a missed notice ends in a failed comparison and
    // not in an out-of-range access.
    EXPECT_EQ(observer.changed.value(0), group.get());
}
