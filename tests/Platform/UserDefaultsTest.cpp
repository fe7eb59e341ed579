/*
 * Checks a settings store that keeps its values in a property list file and falls back on
 * registered defaults. Values are set on one instance and synchronized, then read through a second
 * instance on the same path, which stands for a restart of the program. The remaining tests cover
 * values that cannot be stored, defaults loaded from a file, and a settings file that cannot be
 * read. Each test but the last works in its own temporary folder.
 */
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QUrl>

TEST(QXUserDefaults, RegisteredDefaultsAnswerUntilAValueIsSetAndAfterItIsRemoved)
{
    QTemporaryDir dir;
    QXUserDefaults defaults(dir.filePath(QStringLiteral("settings")));
    defaults.registerDefaults({ { QStringLiteral("ShowGrid"), true }, { QStringLiteral("Levels"), 20 } });
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ShowGrid")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Levels")), 20);
    // With neither a stored nor a registered value, the answer is an invalid variant, and an empty
    // string when asked for as text.
    EXPECT_FALSE(defaults.value(QStringLiteral("Missing")).isValid());
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Missing")), QString());

    defaults.setValue(QStringLiteral("ShowGrid"), false);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("ShowGrid")));
    // Removing takes away the stored value only, so the registered one shows through again.
    defaults.remove(QStringLiteral("ShowGrid"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ShowGrid")));

    defaults.setValue(QStringLiteral("Levels"), 2.9);
    // Reading as an integer cuts off the fraction, so 2.9 gives 2 and not 3. The stored real stays
    // as it was, as the text form shows.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Levels")), 2);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Levels")), QStringLiteral("2.9"));
}

TEST(QXUserDefaults, StoredValuesComeBackWithTheirTypesInANewInstance)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1525429230000, Qt::UTC);
    {
        // The scope ends this instance before another opens the same path, so the values below
        // have to come from the file.
        QXUserDefaults defaults(path);
        defaults.setValue(QStringLiteral("Flag"), true);
        defaults.setValue(QStringLiteral("Count"), qint64(42));
        defaults.setValue(QStringLiteral("Ratio"), 1.0);
        defaults.setValue(QStringLiteral("Name"), QStringLiteral("Zoë"));
        defaults.setValue(QStringLiteral("Blob"), QByteArray("\x00\x01", 2));
        defaults.setValue(QStringLiteral("When"), when);
        defaults.setValue(
            QStringLiteral("Recent"), QVariantList { QStringLiteral("/a"), QStringLiteral("/b") });
        defaults.synchronize();
    }
    // The file is a property list any of our readers understand.
    const auto onDisk = QXPropertyList::readFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->toMap().value(QStringLiteral("Count")).typeId(), QMetaType::LongLong);

    QXUserDefaults again(path);
    EXPECT_EQ(again.value(QStringLiteral("Flag")).typeId(), QMetaType::Bool);
    EXPECT_EQ(again.value(QStringLiteral("Count")).typeId(), QMetaType::LongLong);
    // 1.0 must stay a real, although it could be written as a whole number.
    EXPECT_EQ(again.value(QStringLiteral("Ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(again.stringForKey(QStringLiteral("Name")), QStringLiteral("Zoë"));
    EXPECT_EQ(again.value(QStringLiteral("Blob")).toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(again.value(QStringLiteral("When")).toDateTime(), when);
    EXPECT_EQ(again.value(QStringLiteral("Recent")).toList().size(), 2);
    EXPECT_EQ(again.integerForKey(QStringLiteral("Count")), 42);
    EXPECT_DOUBLE_EQ(again.doubleForKey(QStringLiteral("Ratio")), 1.0);
}

// Property lists have no URL type, so the store must mark URLs in some way that tells them from
// plain text on reading, also inside lists and maps.
TEST(QXUserDefaults, URLsDatesAndDataComeBackAtAnyDepthAfterARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings"));
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/me/Pictures/Été 2018"));
    const QUrl web(QStringLiteral("https://example.org/a?b=c#d"));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1525429230, Qt::UTC);
    const QVariantMap nested { { QStringLiteral("url"), folder }, { QStringLiteral("when"), when },
        { QStringLiteral("data"), QByteArray("\xff\x00", 2) }, { QStringLiteral("urls"), QVariantList { web, folder } } };
    {
        QXUserDefaults defaults(path);
        EXPECT_TRUE(defaults.setValue(QStringLiteral("Folder"), folder));
        EXPECT_TRUE(defaults.setValue(QStringLiteral("Urls"), QVariantList { folder, web }));
        EXPECT_TRUE(defaults.setValue(QStringLiteral("Nested"), nested));
        EXPECT_TRUE(defaults.setValue(QStringLiteral("Names"), QStringList { QStringLiteral("a"), QStringLiteral("b") }));
        // Before the restart the value is answered as it was given.
        EXPECT_EQ(defaults.value(QStringLiteral("Folder")).typeId(), QMetaType::QUrl);
        defaults.synchronize();
    }
    QXUserDefaults again(path);
    const QVariant stored = again.value(QStringLiteral("Folder"));
    // The type is checked as well, because toUrl() would also accept a plain string.
    EXPECT_EQ(stored.typeId(), QMetaType::QUrl);
    EXPECT_EQ(stored.toUrl(), folder);
    const QVariantList urls = again.value(QStringLiteral("Urls")).toList();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls.at(0).typeId(), QMetaType::QUrl);
    EXPECT_EQ(urls.at(1).toUrl(), web);
    EXPECT_EQ(again.value(QStringLiteral("Nested")).toMap(), nested);
    EXPECT_EQ(again.value(QStringLiteral("Names")).toStringList(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
}

TEST(QXUserDefaults, AValueNoPropertyListCarriesIsRefusedLoudlyAndChangesNothing)
{
    QTemporaryDir dir;
    QXUserDefaults defaults(dir.filePath(QStringLiteral("settings")));
    QStringList refused;
    // The handler is shared by all instances and captures a local list by reference, so it must be
    // cleared before this test returns.
    QXUserDefaults::setRefusalHandler([&](const QString& key, const QVariant&) { refused << key; });
    defaults.setValue(QStringLiteral("Spot"), QStringLiteral("kept"));
    EXPECT_FALSE(defaults.setValue(QStringLiteral("Spot"), QPoint(1, 2)));
    // The point lies inside a map inside a list, so the check has to look through the whole value.
    EXPECT_FALSE(defaults.setValue(QStringLiteral("Deep"), QVariantList { QVariantMap { { QStringLiteral("p"), QPoint() } } }));
    QXUserDefaults::setRefusalHandler({});
    EXPECT_EQ(refused, (QStringList { QStringLiteral("Spot"), QStringLiteral("Deep") }));
    // The refused value did not replace or remove the one stored before under the same key.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Spot")), QStringLiteral("kept"));
    EXPECT_FALSE(defaults.value(QStringLiteral("Deep")).isValid());
}

// Loads defaults from a good file, then tries three that must be refused: a valid property list
// whose top value is a list, a file that is no property list, and a missing file.
TEST(QXUserDefaults, DefaultsComeFromADictionaryPlist)
{
    QTemporaryDir dir;
    QXUserDefaults defaults(dir.filePath(QStringLiteral("settings")));
    const QString good = dir.filePath(QStringLiteral("UserDefaults.plist"));
    ASSERT_TRUE(QXPropertyList::writeFile(good,
        QVariantMap { { QStringLiteral("MaxHistoryLevels"), 30 },
            { QStringLiteral("Theme"), QStringLiteral("dark") } }));
    EXPECT_TRUE(defaults.registerDefaultsFromPlist(good));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("MaxHistoryLevels")), 30);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Theme")), QStringLiteral("dark"));

    const QString list = dir.filePath(QStringLiteral("list.plist"));
    ASSERT_TRUE(QXPropertyList::writeFile(list, QVariantList { 1 }));
    const QString garbage = dir.filePath(QStringLiteral("garbage.plist"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a plist");
    file.close();
    for (const QString& bad : { list, garbage, dir.filePath(QStringLiteral("missing.plist")) })
        EXPECT_FALSE(defaults.registerDefaultsFromPlist(bad)) << bad.toStdString();
    // The failed attempts leave the defaults registered earlier in place.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("MaxHistoryLevels")), 30);
}

// Opens the store on a file that cannot be parsed, writes a new setting, and expects the old bytes
// to survive under another name.
TEST(QXUserDefaults, AnUnreadableSettingsFileIsKeptAsideNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("damaged by someone else");
    file.close();
    {
        QXUserDefaults defaults(path);
        defaults.setValue(QStringLiteral("Fresh"), true);
        // Writes the new settings to the original path, which is when the damaged content would be
        // lost if it had not been moved aside.
        defaults.synchronize();
        EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Fresh")));
    }
    const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("settings.unreadable-*") });
    // Exactly one copy is expected; its name is the settings name followed by a suffix matched
    // here by pattern.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "damaged by someone else");
}

TEST(QXUserDefaults, StandardLivesInTheContainer)
{
    // The expected path is built from the container folder at run time, so the test assumes no
    // fixed location.
    EXPECT_EQ(QXUserDefaults::standard().fileName(),
        qxfile::containerDirectory() + QStringLiteral("/") + QXUserDefaults::SettingsFileName);
}
