/*
 * Runs the helper's static lists and menu lookups against small bundles made in a temporary
 * folder, comparing the lists by plug-in name. Settings and helper state outlive a single test, so
 * the fixture clears the three list keys and resets the lists before and after it, and drops the
 * install prefix afterwards. Tests that store settings of their own do so before they first ask
 * for a list.
 */
#include "Classes/PluginHost/QXPSPluginsHelper.h"

#include "PluginBundleFixture.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXUserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pluginfixture;
using H = QXPSPluginsHelper;

namespace {

class PluginsHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& defaults = QXUserDefaults::standard();
        for (const QString& key : {H::RecentPluginsInfoKey, H::OtherPluginsInfoKey, H::PluginsFoldersKey})
            defaults.remove(key);
        // Comes after the keys are removed, so the next request starts from empty settings and not
        // from lists an earlier test left.
        H::resetLists();
    }
    void TearDown() override
    {
        SetUp();
        // SetUp does not touch the prefix; without this a later test would look for products below
        // a deleted temporary folder.
        H::setInstallPrefix({});
    }

    // The resources carry the same name as the bundle, so the expected lists can use the name
    // passed in.
    QString bundle(const QString& name)
    {
        return makeBundle(dir.path(), name, filterPiPL(name.toLatin1(), "Main"));
    }

    // An entry without a name becomes an empty string and still counts, so a malformed entry makes
    // the comparison fail.
    static QStringList names(const QVariantList& infos)
    {
        QStringList out;
        for (const QVariant& info : infos)
            out << info.toMap().value(H::PluginNameKey).toString();
        return out;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PluginsHelper, RecentListKeepsFourNewestFirst)
{
    QVariantList stored;
    // Stored newest first, P0 to P4; the list holds four, so P4 at the old end drops out.
    for (int i = 0; i < 5; ++i)
        stored << QVariantMap{{H::PluginPathKey, QStringLiteral("/p/P%1.plugin").arg(i)},
            {H::PluginNameKey, QStringLiteral("P%1").arg(i)}};
    QXUserDefaults::standard().setValue(H::RecentPluginsInfoKey, stored);
    EXPECT_EQ(names(H::recentPluginsInfo()), QStringList({"P0", "P1", "P2", "P3"}));

    // A re-run from a new place moves it first, once, with the new path.
    const QString moved = bundle(QStringLiteral("P2"));
    // The stored P2 has the path /p/P2.plugin and this bundle lies elsewhere, so the two are
    // matched by name: P0 P1 P2 P3 becomes P2 P0 P1 P3.
    const auto info = H::saveToRecentPluginAtPath(moved);
    ASSERT_TRUE(info);
    const auto recent = H::recentPluginsInfo();
    EXPECT_EQ(names(recent), QStringList({"P2", "P0", "P1", "P3"}));
    EXPECT_EQ(recent.first().toMap().value(H::PluginPathKey).toString(), moved);

    // A fifth name goes to the front and pushes out P3, the oldest.
    H::saveToRecentPluginAtPath(bundle(QStringLiteral("New")));
    EXPECT_EQ(names(H::recentPluginsInfo()), QStringList({"New", "P2", "P0", "P1"}));
    // Drops the lists in memory, so the next answer has to come from the settings.
    H::resetLists();
    EXPECT_EQ(names(H::recentPluginsInfo()), QStringList({"New", "P2", "P0", "P1"})) << "stored after each change";
}

TEST_F(PluginsHelper, OpeningTwiceListsTwiceUnderOther)
{
    const QString path = bundle(QStringLiteral("Invert"));
    // Unlike the recent list, this one does not merge entries for the same plug-in.
    H::saveToOtherPluginAtPath(path);
    H::saveToOtherPluginAtPath(path);
    EXPECT_EQ(names(H::otherPluginsInfo()), QStringList({"Invert", "Invert"}));
    EXPECT_FALSE(H::saveToOtherPluginAtPath(dir.filePath(QStringLiteral("Missing.plugin"))));
}

TEST_F(PluginsHelper, ScansConfiguredFoldersSafely)
{
    const QString folder = dir.filePath(QStringLiteral("Plugins"));
    makeBundle(folder, QStringLiteral("Invert"), filterPiPL("Invert", "Main"));
    makeBundle(folder + QStringLiteral("/Nested"), QStringLiteral("Blur"), filterPiPL("Blur", "Main"));
    // Same bundle name as the first Invert but another name in its resources; its absence from the
    // result shows that the bundle name decides what is a duplicate.
    makeBundle(folder + QStringLiteral("/Nested"), QStringLiteral("Invert"), filterPiPL("Second Invert", "Main"));
    makeBundle(folder, QStringLiteral("SharpenFilter"), filterPiPL("Sharpen", "Main"));
    makeBundle(folder, QStringLiteral("Lumora Pro"), filterPiPL("Ours", "Main"));
    // The resources still describe a filter, so it is the bundle's declared type 8BXM that keeps
    // it out.
    makeBundle(folder, QStringLiteral("Extension"), filterPiPL("Extension", "Main"), QStringLiteral("8BXM"));
    const QString open = dir.filePath(QStringLiteral("Open"));
    makeBundle(open, QStringLiteral("Planted"), filterPiPL("Planted", "Main"));
    // Write permission for others is added to the folder alone; the Planted bundle inside is
    // otherwise an ordinary filter.
    QFile::setPermissions(open, QFile::permissions(open) | QFileDevice::WriteOther);

    QXUserDefaults::standard().setValue(H::PluginsFoldersKey, QStringList({folder, open}));
    EXPECT_EQ(names(H::otherPluginsInfo()), QStringList({"Invert", "Blur"}));
}

TEST_F(PluginsHelper, ProductRowsPickTheir2018Bundle)
{
    // This folder lies in the application's container and not in the temporary one, so the test
    // has to remove it itself.
    const QString products = QDir(qxfile::containerDirectory()).filePath(H::HostPluginsFolderName);
    const QString plugins = products + QStringLiteral("/Tessaro/Plug-Ins");
    for (const char* name : {"Tessaro", "Tessaro 2018", "Tessaro 32"})
        makeBundle(plugins, QString::fromLatin1(name), {});
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    H::setInstallPrefix(prefix);
    // The bundles already exist here, but the prefix has no bin/tessaro yet, so the row yields no
    // path.
    EXPECT_FALSE(H::pluginPathForMenuItem(1306)) << "not installed";

    QFile exe(prefix + QStringLiteral("/bin/tessaro"));
    exe.open(QIODevice::WriteOnly);
    exe.close();
    // A newly created file has no execute bit; adding it makes the empty file pass for an
    // installed program.
    exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
    EXPECT_EQ(H::pluginPathForMenuItem(1306), plugins + QStringLiteral("/Tessaro 2018.plugin"));

    // With the 2018 bundle gone the plain one is next in line, although the 32 bundle is present
    // as well.
    QDir(plugins + QStringLiteral("/Tessaro 2018.plugin")).removeRecursively();
    EXPECT_EQ(H::pluginPathForMenuItem(1306), plugins + QStringLiteral("/Tessaro.plugin")) << "\"32\" never";
    QDir(products).removeRecursively();

    EXPECT_FALSE(H::pluginPathForMenuItem(1300));
    EXPECT_EQ(H::newTextureLayerNameForMenuItem(1306), QStringLiteral("Tessaro layer"));
    // The name is recognised without the space before 2018, and below in lower case with other
    // words around it.
    EXPECT_EQ(H::bundleIdForPluginName(QStringLiteral("Zevrane2018")), H::ZevraneBundleId);
    EXPECT_TRUE(H::isQXPlugin(QStringLiteral("my zevrane 2018.plugin")));
}
