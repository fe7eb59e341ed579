// The denoise strength presets: reading the resource list and choosing one by ISO.
#include "Classes/Tools/Denoise/QXDenoisePreset.h"
#include "Classes/Tools/Denoise/QXDenoiseModeViewController.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds one entry as the property list would hold it. The arguments are the general ISO range,
// then the Apple range; the discrete value plays no part in the choice by ISO, so it has a
// default.
QVariantMap preset(const QString& name, qint64 minimum, qint64 maximum, qint64 appleMinimum, qint64 appleMaximum,
                   qint64 discrete = 10)
{
    return { { QXDenoisePreset::kNameKey, name },
             { QXDenoisePreset::kISOMinValueKey, minimum },
             { QXDenoisePreset::kISOMaxValueKey, maximum },
             { QXDenoisePreset::kISOAppleMinValueKey, appleMinimum },
             { QXDenoisePreset::kISOAppleMaxValueKey, appleMaximum },
             { QXDenoisePreset::kDiscreteValueKey, discrete } };
}

// The presets are shared pointers, and the tests compare those pointers, so a result is identified
// by its place in this list and not by its name.
QXDenoiseModeViewController::Presets presetsOf(const QVariantList& entries)
{
    QXDenoiseModeViewController::Presets list;
    for (const QVariant& entry : entries)
        list << std::make_shared<const QXDenoisePreset>(entry.toMap());
    return list;
}

} // namespace

TEST(DenoisePresetTest, ReadsKeysAndGivesZeroForMissingIntegers)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("presets.plist"));
    // Three entries: a full one whose effects list has a leftover third element, a string that is
    // no dictionary, and one with nothing but a name. Reading must keep the first and the last in
    // their order.
    const QVariantList entries {
        QVariantMap { { QStringLiteral("Name"), QStringLiteral("Low") },
                      { QStringLiteral("identifier"), QStringLiteral("low") },
                      { QStringLiteral("ISOMinValue"), 100 },
                      { QStringLiteral("ISOMaxValue"), 800 },
                      { QStringLiteral("discreteValue"), 12 },
                      { QStringLiteral("Effects"),
                        QVariantList { QStringLiteral("RAVXDenoiseEffect"),
                                       QVariantMap { { QStringLiteral("Luminance"), 0.1 } }, QStringLiteral("odd tail") } } },
        QStringLiteral("not a dictionary"),
        QVariantMap { { QStringLiteral("Name"), QStringLiteral("Bare") } },
    };
    ASSERT_TRUE(QXPropertyList::writeFile(path, entries));

    const auto presets = QXDenoisePreset::presetsFromFile(path);
    ASSERT_EQ(presets.size(), 2) << "entries that are not dictionaries are skipped";
    EXPECT_EQ(presets[0]->name(), QStringLiteral("Low"));
    EXPECT_EQ(presets[0]->identifier(), QStringLiteral("low"));
    EXPECT_EQ(presets[0]->iSOMinValue(), 100);
    EXPECT_EQ(presets[0]->iSOMaxValue(), 800);
    // The first entry gives general bounds only, so the Apple bound shows the zero default within
    // an otherwise filled preset.
    EXPECT_EQ(presets[0]->iSOAppleMinValue(), 0);
    EXPECT_EQ(presets[0]->discreteValue(), 12);
    // Effects come as a name followed by its parameters. Of three elements the first two form a
    // pair, and the third has no partner and is dropped.
    ASSERT_EQ(presets[0]->effectsInfo().size(), 2) << "pairs only";
    // Compared as float, so that digits beyond single precision do not matter.
    EXPECT_FLOAT_EQ(float(presets[0]->effectsInfo()[1].toMap().value(QStringLiteral("Luminance")).toDouble()), 0.1f);
    EXPECT_EQ(presets[1]->name(), QStringLiteral("Bare"));
    EXPECT_EQ(presets[1]->iSOMaxValue(), 0);
    EXPECT_EQ(presets[1]->discreteValue(), 0);
    EXPECT_TRUE(presets[1]->effectsInfo().isEmpty());

    // A file that is absent and one cut off in the middle both give an empty list, so a caller
    // cannot tell them apart from a list without entries.
    EXPECT_TRUE(QXDenoisePreset::presetsFromFile(QDir(folder.path()).filePath(QStringLiteral("missing.plist"))).isEmpty());
    QFile broken(QDir(folder.path()).filePath(QStringLiteral("broken.plist")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<plist><array><dict><key>Name");
    // Closed before it is read, so that the buffered bytes are on disk.
    broken.close();
    EXPECT_TRUE(QXDenoisePreset::presetsFromFile(broken.fileName()).isEmpty());
}

TEST(DenoisePresetTest, ShippedListStartsWithTheNoISOFallback)
{
    const auto presets = QXDenoiseModeViewController::strengthPresets();
    ASSERT_EQ(presets.size(), 5);
    EXPECT_EQ(presets.first()->name(), QStringLiteral("Standard"));
    // Equal bounds make a range that matches no ISO, so the first preset is reached only as the
    // fallback.
    EXPECT_EQ(presets.first()->iSOMinValue(), presets.first()->iSOMaxValue());
    EXPECT_EQ(QXDenoisePreset::presetForISO(presets, 0, false), presets.first());
}

TEST(DenoisePresetTest, ChoosesByISORange)
{
    // The ranges leave a gap below 100 and overlap between 3000 and 3200, or up to 5000 with High.
    // The Apple ranges differ from the general ones, so the camera flag changes the result for the
    // same ISO.
    const auto presets = presetsOf({ preset(QStringLiteral("Standard"), 0, 0, 0, 0),
                                     preset(QStringLiteral("Low"), 100, 800, 0, 50),
                                     preset(QStringLiteral("Medium"), 801, 3200, 51, 400),
                                     preset(QStringLiteral("High"), 3201, 102400, 401, 102400),
                                     preset(QStringLiteral("Overlap"), 3000, 5000, 0, 0) });
    // The expected value is an index into the list above.
    struct Case {
        double iso;
        bool apple;
        int expected;
    };
    // ISO 3200 appears twice: the general ranges put it at the top of Medium, 801 to 3200, while
    // the Apple ranges put it in High, 401 to 102400. The last case lies above every upper bound
    // and falls back to the first preset.
    const Case cases[] = {
        { 3200, false, 2 },   // upper bound included
        { 801, false, 2 },    // lower bound included
        { 0, false, 0 },      // [0, 0] never matches: the first preset
        { 50, false, 0 },     // between ranges: the first preset
        { 3100, false, 2 },   // two ranges hold it: the earlier
        { 200, true, 2 },     // Apple ranges for Apple cameras
        { 3200, true, 3 },
        { 1e6, false, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXDenoisePreset::presetForISO(presets, c.iso, c.apple), presets[c.expected])
            << "ISO " << c.iso << (c.apple ? " (Apple)" : "");
    // With an empty list there is no first preset to fall back on, so the result is null and
    // callers have to allow for it.
    EXPECT_EQ(QXDenoisePreset::presetForISO({}, 400, false), nullptr);
}
