/*
 * Runs resource lookup, property list reading, string localization and the external properties
 * against a temporary folder set as the app bundle's resource path. That path and the string table
 * are shared by the whole process, so the fixture points them at a fresh folder before a test and
 * resets them afterwards. The tests write files there and then ask the services for them. A
 * changed string table shows up only after a reload, while the external properties follow the file
 * on the next call.
 */
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"

#include "Platform/QXPropertyList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QFile does not create missing parent folders, so the nested one must exist before
        // touch() writes into it.
        ASSERT_TRUE(QDir(resources.path()).mkpath("Presets/Custom"));
        QXBundle::appBundle().setResourcePath(resources.path());
        // Reloading comes after the path change, so the table is built from the still empty folder
        // and not from an earlier test's strings.
        QXSLocalization::reloadTable();
    }
    void TearDown() override
    {
        QXBundle::appBundle().setResourcePath({});
        // The variable belongs to the process and would steer the path of later tests. TearDown
        // also runs when an assertion ends the test early.
        qunsetenv(QXBundle::ResourcesEnvironmentVariable);
        QXSLocalization::reloadTable();
    }
    // A failed assertion returns only from this helper; the calling test continues.
    void touch(const QString& name)
    {
        QFile file(resources.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir resources;
};

} // namespace

TEST_F(ResourcesTest, ResourcePathOrder)
{
    EXPECT_EQ(QXBundle::appBundle().resourcePath(), QDir::cleanPath(resources.path()));
    // Clearing the explicit path uncovers the default beside the executable, which holds only
    // while the environment variable is unset.
    QXBundle::appBundle().setResourcePath({});
    EXPECT_EQ(QXBundle::appBundle().resourcePath(), QCoreApplication::applicationDirPath() + "/Resources");
    qputenv(QXBundle::ResourcesEnvironmentVariable, "/opt/zevrane/Resources/");
    // The variable is read on demand, since it was set after earlier calls, and its trailing slash
    // is dropped.
    EXPECT_EQ(QXBundle::appBundle().resourcePath(), "/opt/zevrane/Resources");
}

TEST_F(ResourcesTest, DictionaryFromPlistNamedAnswersOnlyADictionary)
{
    ASSERT_TRUE(QXPropertyList::writeFile(resources.filePath("Settings.plist"), QVariantMap { { "Key", 7 } }));
    ASSERT_TRUE(QXPropertyList::writeFile(resources.filePath("List.plist"), QVariantList { 1, 2 }));
    QFile broken(resources.filePath("Broken.plist"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<plist><dict><key>");
    broken.close();

    const auto settings = QXBundle::appBundle().dictionaryFromPlistNamed("Settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->value("Key").toInt(), 7);
    // A list at the root, truncated XML and a missing file all end in the same empty result.
    for (const char* name : { "List", "Broken", "Missing" })
        EXPECT_FALSE(QXBundle::appBundle().dictionaryFromPlistNamed(name)) << name;
}

TEST_F(ResourcesTest, PathForResourceFindsOnlyExistingFilesInside)
{
    touch("EffectsInfo.plist");
    touch("Presets/Custom/a.zvp");
    EXPECT_EQ(QXBundle::appBundle().pathForResource("EffectsInfo", "plist"),
        resources.filePath("EffectsInfo.plist"));
    EXPECT_EQ(QXBundle::appBundle().pathForResource("a", "zvp", "Presets/Custom"),
        resources.filePath("Presets/Custom/a.zvp"));
    // Without a type the name is used as it stands, and a folder counts as found.
    EXPECT_EQ(QXBundle::appBundle().pathForResource("Presets"), resources.filePath("Presets"));
    EXPECT_TRUE(QXBundle::appBundle().pathForResource("Missing", "plist").isEmpty());
    EXPECT_TRUE(QXBundle::appBundle().pathForResource("", "plist").isEmpty());
    // Names never lead out of the resource folder.
    QTemporaryDir outside;
    QFile secret(outside.filePath("secret.plist"));
    // The file has to exist, or the empty answers below would show only that a missing file is not
    // found.
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    const QString escape = QDir(resources.path()).relativeFilePath(outside.filePath("secret"));
    EXPECT_TRUE(QXBundle::appBundle().pathForResource(escape, "plist").isEmpty());
    // Reaches the same file through the folder argument; both temporary folders share one parent,
    // so a single step up is enough.
    EXPECT_TRUE(QXBundle::appBundle()
                    .pathForResource("secret", "plist", "../" + QDir(outside.path()).dirName())
                    .isEmpty());
}

TEST_F(ResourcesTest, LocalizationFallsBackToTheKey)
{
    EXPECT_EQ(QXSLocalization::localizedStringForKey("Original Image", "layer name"), "Original Image");
    ASSERT_TRUE(QXPropertyList::writeFile(resources.filePath("Localizable.plist"),
        QVariantMap { { "Copy of", "Kopie von" }, { "Blank", "" }, { "Number", 3 } }));
    // The table is read once; a new resource folder needs a reload.
    EXPECT_EQ(QXSLocalization::localizedStringForKey("Copy of", {}), "Copy of");
    QXSLocalization::reloadTable();
    EXPECT_EQ(QXSLocalization::localizedStringForKey("Copy of", {}), "Kopie von");
    EXPECT_EQ(QXSLocalization::localizedStringForKey("Adjustment Layer", {}), "Adjustment Layer");
    // An empty or non-string entry does not count as a translation, so the key is returned.
    EXPECT_EQ(QXSLocalization::localizedStringForKey("Blank", {}), "Blank");
    EXPECT_EQ(QXSLocalization::localizedStringForKey("Number", {}), "Number");
    EXPECT_EQ(QXSLocalization::localizedStringForKey({}, {}), QString());
}

TEST_F(ResourcesTest, ExternalPropertiesFromTheResources)
{
    EXPECT_TRUE(QXServiceUtils::externalProperties().isEmpty());
    ASSERT_TRUE(QXPropertyList::writeFile(resources.filePath("ExternalProperties.plist"),
        QVariantMap { { "QXMainMenuUserGuide", "https://example.org/guide" } }));
    EXPECT_EQ(QXServiceUtils::externalProperties().value("QXMainMenuUserGuide").toString(),
        "https://example.org/guide");
    ASSERT_TRUE(
        QXPropertyList::writeFile(resources.filePath("ExternalProperties.plist"), QVariantList { 1, 2 }));
    // No reload is needed here: the rewritten file is seen at once, and its list root gives an
    // empty map.
    EXPECT_TRUE(QXServiceUtils::externalProperties().isEmpty());
}
