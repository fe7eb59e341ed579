/*
 * Checks the blend mode list and the layer limits, both of which are read from property lists. The
 * blend mode tests compare identifiers with one table of engine numbers, then turn menu entries
 * into mode objects in which a null entry stands for a separator. The limit tests write small
 * property lists to a temporary folder, load them back and check that unusable values mean no
 * limit. Both halves also read the shipped resources from the source tree, so editing those files
 * can fail these tests.
 */
#include "LayerTestSupport.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXLayerSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Pairs an identifier with the engine's number, held as text because both columns share one char
// pointer array. One test compares the numbers. The menu test uses only the identifiers, as a set,
// so the order here does not prescribe the menu's order.
const char* const kEngineTable[][2] = {
    { "Normal", "0" },      { "Multiply", "1" },  { "ColorBurn", "2" },   { "Screen", "3" },    { "Overlay", "4" },
    { "SoftLight", "5" },   { "Darken", "6" },    { "HardLight", "7" },   { "Lighten", "8" },   { "Difference", "9" },
    { "Subtract", "10" },   { "Luminosity", "11" }, { "Hue", "12" },      { "Color", "13" },
};

QString shippedResource(const QString& name)
{
    return testsupport::sourceDir() + QStringLiteral("/Resources/") + name;
}

} // namespace

TEST(QXBlendModeTest, EngineNumbersByIdentifier)
{
    // toInt returns 0 for text that is not a number, which is also Normal's number, so the table's
    // second column must hold plain digits.
    for (const auto& [identifier, number] : kEngineTable)
        EXPECT_EQ(QXBlendMode::engineBlendModeForIdentifier(QLatin1String(identifier)), QString(number).toInt())
            << identifier;
    EXPECT_FALSE(QXBlendMode::engineBlendModeForIdentifier(QStringLiteral("normal"))) << "case matters";
    EXPECT_FALSE(QXBlendMode::engineBlendModeForIdentifier(QStringLiteral("Dissolve")));
    // A mode built without arguments has to be a usable Normal rather than an empty object.
    const QXBlendMode plain;
    EXPECT_EQ(plain.identifier(), QStringLiteral("Normal"));
    EXPECT_EQ(plain.name(), QStringLiteral("Normal"));
}

// The shipped menu: all fourteen identifiers the engine knows, "Normal" first, separators between groups.
TEST(QXBlendModeTest, ShippedMenuHoldsEveryEngineMode)
{
    const auto list = QXPropertyList::readFile(shippedResource(QStringLiteral("BlendModeInfo.plist")));
    ASSERT_TRUE(list);
    const auto modes = QXBlendMode::blendModesFromEntries(list->toList());
    QStringList identifiers;
    for (const auto& mode : modes) {
        // Separators are null entries, so they must be skipped before the identifier is read.
        if (mode)
            identifiers << mode->identifier();
    }
    QStringList expected;
    for (const auto& [identifier, number] : kEngineTable)
        expected << QLatin1String(identifier);
    // The count is checked apart from the sets because a set hides duplicates: a menu listing
    // Screen twice would give 15 identifiers but still the same set of 14.
    EXPECT_EQ(identifiers.size(), 14);
    EXPECT_EQ(QSet<QString>(identifiers.begin(), identifiers.end()), QSet<QString>(expected.begin(), expected.end()));
    // Stops the test here if the menu opens with a separator, since the next line dereferences the
    // entry.
    ASSERT_TRUE(modes.first());
    EXPECT_EQ(modes.first()->identifier(), QStringLiteral("Normal"));
    EXPECT_TRUE(modes.contains(nullptr)) << "groups are separated";
    EXPECT_TRUE(modes.last()) << "no separator at the end";
}

TEST(QXBlendModeTest, EntriesAndLookup)
{
    const QVariantList entries {
        QVariantMap { { "Identifier", "Normal" }, { "Name", "Normal" } },
        QVariantMap { { "Identifier", "Multiply" }, { "Name", "" } }, // an empty name is a separator
        QVariantMap {},
        QVariantMap { { "Identifier", "Screen" }, { "Name", "Screen" } },
    };
    const auto modes = QXBlendMode::blendModesFromEntries(entries);
    // Separators keep their places, so four entries give four results and index 3 is still Screen.
    // Dropping them would shift the indexes used below.
    ASSERT_EQ(modes.size(), 4);
    EXPECT_TRUE(modes[0]);
    EXPECT_FALSE(modes[1]);
    EXPECT_FALSE(modes[2]);
    EXPECT_EQ(modes[3]->name(), QStringLiteral("Screen"));

    // The shared list is read once from the application's resources.
    layertest::useSourceResources();
    // The first lookup fills the shared list, so useSourceResources has to run before it.
    const auto normal = QXBlendMode::blendModeWithIdentifier(QStringLiteral("Normal"));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal, QXBlendMode::blendModeWithIdentifier(QStringLiteral("Normal"))) << "the same object every time";
    // Compares addresses: both calls must hand out the same list, not equal copies.
    EXPECT_EQ(&QXBlendMode::blendModeInstances(), &QXBlendMode::blendModeInstances());
    EXPECT_FALSE(QXBlendMode::blendModeWithIdentifier(QStringLiteral("normal")));
    // Holds the number of entries visited. Indexes 0, 1 and 2 set it to 1, 2 and 3, and the flag
    // raised at index 2 must prevent a fourth call.
    qint64 seen = 0;
    QXBlendMode::enumerateBlendModesUsingBlock([&](const QVariantMap&, qint64 index, bool& stop) {
        seen = index + 1;
        stop = index == 2;
    });
    EXPECT_EQ(seen, 3) << "the stop flag ends the walk";
}

TEST(QXLayerSettingsTest, LimitsFromThePropertyList)
{
    QTemporaryDir folder;
    // Each call overwrites the same file, so a settings object is checked before the next one is
    // made. The folder has to outlive the calls because it is deleted with its object.
    const auto settingsAt = [&](const QVariant& contents) {
        const QString path = folder.filePath(QStringLiteral("settings.plist"));
        EXPECT_TRUE(QXPropertyList::writeFile(path, contents));
        return QXLayerSettings(path);
    };
    constexpr quint64 none = QXLayerSettingsProtocol::kQXNoLimit;
    EXPECT_EQ(none, ~quint64(0));

    auto settings = settingsAt(QVariantMap { { "MaxLayersCount", 10 } });
    EXPECT_EQ(settings.maxLayersCount(), 10u);
    EXPECT_EQ(settings.maxFiltersCount(), none);
    // QVariant itself would convert the text "10" to 10, so the type has to be looked at before
    // the conversion. The fraction 7.9 is cut to 7, not rounded to 8.
    settings = settingsAt(QVariantMap { { "MaxLayersCount", "10" }, { "MaxFiltersCount", 7.9 } });
    EXPECT_EQ(settings.maxLayersCount(), none) << "a text is not a number";
    EXPECT_EQ(settings.maxFiltersCount(), 7u);
    // Cast to quint64, -3 would become 18446744073709551613, and true would convert to 1. Neither
    // may pass as a limit.
    settings = settingsAt(QVariantMap { { "MaxLayersCount", -3 }, { "MaxFiltersCount", true } });
    EXPECT_EQ(settings.maxLayersCount(), none) << "a negative limit is no limit, never a wrapped one";
    EXPECT_EQ(settings.maxFiltersCount(), none);
    EXPECT_EQ(settingsAt(QVariantList { 1, 2 }).maxLayersCount(), none) << "not a dictionary";
    EXPECT_FALSE(settingsAt(QVariantList { 1 }).settingsDic());
    EXPECT_EQ(QXLayerSettings(folder.filePath(QStringLiteral("missing.plist"))).maxFiltersCount(), none);
    // An absent or too large layer limit counts as the list's 20 slots.
    EXPECT_EQ(QXLayerSettings(folder.filePath(QStringLiteral("missing.plist"))).layersLimit(), 20u);
    // The limit is the smaller of the stored number and 20: 50 gives 20, while 10 stays 10.
    EXPECT_EQ(settingsAt(QVariantMap { { "MaxLayersCount", 50 } }).layersLimit(), 20u);
    EXPECT_EQ(settingsAt(QVariantMap { { "MaxLayersCount", 10 } }).layersLimit(), 10u);

    // The shipped limits.
    const QXLayerSettings shipped(shippedResource(QStringLiteral("QXLayerSettings.plist")));
    EXPECT_EQ(shipped.maxLayersCount(), 20u);
    EXPECT_EQ(shipped.maxFiltersCount(), 49u);
}
