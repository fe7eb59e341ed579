/*
 * Checks the forms QXHDRSettings takes: the dictionary, the property list on disk and the record
 * handed to the engine. The fixture points the container directory at a temporary folder, so the
 * stored file can be written, damaged and blocked without touching real settings. An object with
 * its options moved off their defaults feeds the conversions, so an option lost on the way shows
 * up as a mismatch.
 */
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each test gets a container of its own.
class HDRSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // folder that could not be made.
        ASSERT_TRUE(container.isValid());
        qxfile::setContainerDirectory(container.path());
    }
    // The container directory is shared by the whole process, while the folder is deleted with the
    // fixture, so the path must not outlive the test.
    void TearDown() override { qxfile::setContainerDirectory(QString()); }

    void writeFile(const QByteArray& content)
    {
        // WriteOnly on its own truncates, so each call replaces what the one before wrote.
        QFile file(QXHDRSettings::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir container { testsupport::containerFolderTemplate() };
};

// Each value here must differ from its default, or the conversion tests could not tell a copied
// option from a forgotten one. That is why colorDenoise and singleImageToneMapping are switched
// off while the other flags are switched on.
QXHDRSettings everythingChanged()
{
    QXHDRSettings settings;
    settings.setAlignment(true);
    settings.setGhostReduction(true);
    settings.setGhostRefImageIdx(2);
    settings.setGhostAmount(50);
    settings.setColorDenoise(false);
    settings.setChromaticAbberationReduction(true);
    settings.setSingleImageToneMapping(false);
    settings.setFullOpen(true);
    return settings;
}

} // namespace

TEST_F(HDRSettings, DefaultsAndTheDictionaryForm)
{
    const QXHDRSettings defaults = QXHDRSettings::defaultSettings();
    EXPECT_FALSE(defaults.alignment());
    EXPECT_FALSE(defaults.ghostReduction());
    EXPECT_EQ(defaults.ghostRefImageIdx(), 0);
    EXPECT_EQ(defaults.ghostAmount(), 0);
    EXPECT_TRUE(defaults.colorDenoise());
    EXPECT_FALSE(defaults.chromaticAbberationReduction());
    EXPECT_TRUE(defaults.singleImageToneMapping());
    EXPECT_FALSE(defaults.fullOpen());

    const QXHDRSettings changed = everythingChanged();
    const QVariantMap dictionary = changed.dictionaryRepresentation();
    // A QVariantMap is ordered by key, so this list has to be in sorted order, not in the order of
    // the setters.
    EXPECT_EQ(dictionary.keys(),
        (QStringList { "_alignment", "_chromaticAbberationReduction", "_colorDenoise", "_fullOpen",
            "_ghostAmount", "_ghostReduction", "_ghostRefImageIdx", "_singleImageToneMapping" }));
    EXPECT_EQ(QXHDRSettings::hdrSettingsFromDictionaryRepresentation(dictionary), changed);
    // No dictionary: the defaults. An empty one: everything off, defaults included.
    EXPECT_EQ(QXHDRSettings::hdrSettingsFromDictionaryRepresentation(std::nullopt), defaults);
    const QXHDRSettings empty = QXHDRSettings::hdrSettingsFromDictionaryRepresentation(QVariantMap {});
    EXPECT_FALSE(empty.colorDenoise());
    EXPECT_FALSE(empty.singleImageToneMapping());
    // An unknown key is ignored: the result is the same as for an empty dictionary.
    EXPECT_EQ(empty.dictionaryRepresentation(),
        (QXHDRSettings::hdrSettingsFromDictionaryRepresentation(QVariantMap { { "_x", true } })
                .dictionaryRepresentation()));
    // Values of the wrong type count as missing.
    const QXHDRSettings wrong = QXHDRSettings::hdrSettingsFromDictionaryRepresentation(
        QVariantMap { { "_colorDenoise", QStringLiteral("YES") }, { "_ghostAmount", QStringLiteral("50") },
            { "_alignment", 1 }, { "_ghostRefImageIdx", 2.0 } });
    // A missing flag reads as false here, not as its default of true, so the text "YES" leaves
    // colorDenoise off.
    EXPECT_FALSE(wrong.colorDenoise());
    EXPECT_EQ(wrong.ghostAmount(), 0);
    // Numbers do count: the integer 1 reads as true, and 2.0 as index 2.
    EXPECT_TRUE(wrong.alignment());
    EXPECT_EQ(wrong.ghostRefImageIdx(), 2);
}

TEST_F(HDRSettings, TheStoreKeepsOnlyTheToneMappingChoice)
{
    EXPECT_EQ(QXHDRSettings::storedSettings(), QXHDRSettings::defaultSettings()); // no file yet
    ASSERT_TRUE(everythingChanged().store());
    EXPECT_EQ(QXHDRSettings::filePath(), container.path() + QStringLiteral("/hdrSettings"));

    const QXHDRSettings stored = QXHDRSettings::storedSettings();
    QXHDRSettings expected;
    expected.setSingleImageToneMapping(false);
    // Everything else falls back to its default: the ghost amount goes in as 50 and comes back as
    // 0.
    EXPECT_EQ(stored, expected);
    EXPECT_TRUE(stored.colorDenoise());

    // A plain property list with the known keys only.
    const std::optional<QVariant> file = QXPropertyList::readFile(QXHDRSettings::filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->toMap().keys(), QStringList { QXHDRSettings::kDictionaryRepresentationKey });
    // The saved dictionary already holds the reset values, so the other options are dropped on
    // writing and not just on reading.
    EXPECT_EQ(file->toMap().value(QXHDRSettings::kDictionaryRepresentationKey).toMap(),
        expected.dictionaryRepresentation());
}

TEST_F(HDRSettings, ABadStoredFileGivesTheDefaults)
{
    // Each case gets one step further than the last: no property list at all, a list at the root,
    // a map without the expected key, and the key with text where a map belongs.
    const QByteArray cases[] {
        "garbage",
        QXPropertyList::write(QVariantList { 1, 2 }),
        QXPropertyList::write(QVariantMap { { "other", true } }),
        QXPropertyList::write(
            QVariantMap { { QXHDRSettings::kDictionaryRepresentationKey, QStringLiteral("text") } }),
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.left(60).toStdString());
        writeFile(content);
        EXPECT_EQ(QXHDRSettings::storedSettings(), QXHDRSettings::defaultSettings());
    }
    // A folder where the file goes: the store says it failed and nothing else changes.
    QFile::remove(QXHDRSettings::filePath());
    // mkdir fails when the name is taken, hence the removal of the last case's file first.
    ASSERT_TRUE(QDir(container.path()).mkdir(QXHDRSettings::kFileName));
    QXError error;
    EXPECT_FALSE(everythingChanged().store(&error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(QXHDRSettings::storedSettings(), QXHDRSettings::defaultSettings());
}

TEST_F(HDRSettings, TheEngineRecordTakesEveryOptionButRadianceOutput)
{
    const ravx::HDRSettings record = everythingChanged().ravxHDRSettings();
    EXPECT_TRUE(record.alignment);
    EXPECT_TRUE(record.ghostReduction);
    EXPECT_EQ(record.ghostRefImageIdx, 2);
    // 50 is not one of the levels 1 to 3 tried below, so it passes through unchanged.
    EXPECT_EQ(record.ghostAmount, 50);
    EXPECT_FALSE(record.radianceOutput);
    EXPECT_FALSE(record.colorDenoise);
    EXPECT_TRUE(record.chromaticAbberationReduction);
    EXPECT_FALSE(record.singleImageToneMapping);
    EXPECT_TRUE(record.fullOpen);

    const ravx::HDRSettings defaults = QXHDRSettings().ravxHDRSettings();
    EXPECT_TRUE(defaults.colorDenoise);
    EXPECT_TRUE(defaults.singleImageToneMapping);
    EXPECT_FALSE(defaults.radianceOutput);

    // Integers beyond 32 bits stay at the nearest end rather than wrapping.
    QXHDRSettings large;
    large.setGhostRefImageIdx(std::numeric_limits<qint64>::max());
    // The low 32 bits of this number are all zero, so plain truncation would give a believable 0.
    // Clamping gives -2147483648 instead.
    large.setGhostAmount(-(qint64(1) << 40));
    EXPECT_EQ(large.ravxHDRSettings().ghostRefImageIdx, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(large.ravxHDRSettings().ghostAmount, std::numeric_limits<int32_t>::min());

    // The merge sheet's amount levels.
    for (const auto& [level, strength] : { std::pair { 1, 25 }, { 2, 50 }, { 3, 100 }, { 0, 0 } }) {
        // Small values are levels and not strengths: a set amount of 2 reaches the engine as 50,
        // and 3 as 100.
        QXHDRSettings leveled;
        leveled.setGhostAmount(level);
        EXPECT_EQ(leveled.ravxHDRSettings().ghostAmount, strength) << level;
    }
}
