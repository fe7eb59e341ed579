/*
 * Checks how a JSON file of switches is applied to an image reader and to a process-wide flag of
 * QXIPEffectsProvider. Each test writes its JSON into a temporary folder, loads it and compares
 * the reader's four switches as one value. Loads in a test act on the same reader, so a switch
 * that is not named keeps what the earlier load left.
 */
#include "QXCore/ImageProcessing/HDR/QXRavxProcessorConfigManager.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Switches {
    bool applyRawDevelop;
    bool useNewOpenMethod;
    bool fineDenoise;
    bool fastRawPreview;
    bool operator==(const Switches&) const = default;
};

Switches switchesOf(const QXImageReader& reader)
{
    // The values must follow the member order of Switches. All are bool, so a swapped pair would
    // still compile.
    return { reader.isApplyRawDevelop(), reader.isUseNewOpenMethod(), reader.isFineDenoise(),
        reader.isFastRawPreview() };
}

class ProcessorSwitches : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString file(const QByteArray& content)
    {
        // The name is the same for each call, so a new file overwrites the one before.
        const QString path = folder.filePath(QStringLiteral("switches.json"));
        QFile out(path);
        // EXPECT is used because ASSERT returns without a value, which a function returning a path
        // cannot do.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        return path;
    }

    QTemporaryDir folder;
    std::shared_ptr<QXImageReader> reader = QXImageReader::create(); // the shared one stays untouched
};

} // namespace

TEST_F(ProcessorSwitches, NamedSwitchesAreSetAndOthersIgnored)
{
    ASSERT_EQ(switchesOf(*reader), (Switches { true, true, true, true }));
    EXPECT_TRUE(QXRavxProcessorConfigManager::loadFromFile(
        file(R"({"RavxFlags": {"ImageReaderFineDenoise": false, "ImageReaderAppliesRAWDevelop": 0,
                 "ImageReaderFastRawPreview": "NO", "Unknown": false, "ReplaceEffectIDIntoRawID": "YES"},
                 "Other": 1})"),
        *reader));
    // 0 and "NO" count as false just like a JSON false. The new open method is not named and stays
    // on.
    EXPECT_EQ(switchesOf(*reader), (Switches { false, true, false, false }));
    EXPECT_TRUE(QXIPEffectsProvider::replaceEffectIDIntoRawID());

    // Starts from { false, true, false, false }. The text "true" and the number 2 switch their
    // flags on, null leaves the open method on, and the fast preview, not named, stays off.
    EXPECT_TRUE(QXRavxProcessorConfigManager::loadFromFile(
        file(R"({"RavxFlags": {"ImageReaderFineDenoise": "true", "ImageReaderNewOpenMethod": null,
                 "ImageReaderAppliesRAWDevelop": 2, "ReplaceEffectIDIntoRawID": false}})"),
        *reader));
    // A switch whose value is no boolean stays as it was.
    EXPECT_EQ(switchesOf(*reader), (Switches { true, true, true, false }));
    EXPECT_FALSE(QXIPEffectsProvider::replaceEffectIDIntoRawID());
    // No "RavxFlags": nothing to do, and that is fine.
    EXPECT_TRUE(QXRavxProcessorConfigManager::loadFromFile(file("{}"), *reader));
}

TEST_F(ProcessorSwitches, ABadFileChangesNothing)
{
    struct Case {
        QByteArray content;
        qint64 code;
    };
    // The first two cases fail to parse. The last two are valid JSON of the wrong shape, an array
    // at the root or under "RavxFlags", and get the other code.
    const Case cases[] {
        { R"({"RavxFlags": {"ImageReaderFineDenoise": false)", QXRavxProcessorConfigManager::NotJSON },
        { "not json", QXRavxProcessorConfigManager::NotJSON },
        { R"([{"RavxFlags": {"ImageReaderFineDenoise": false}}])",
            QXRavxProcessorConfigManager::NotSwitches },
        { R"({"RavxFlags": ["ImageReaderFineDenoise"]})", QXRavxProcessorConfigManager::NotSwitches },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        QXError error;
        EXPECT_FALSE(QXRavxProcessorConfigManager::loadFromFile(file(c.content), *reader, &error));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.domain(), QXRavxProcessorConfigManager::kErrorDomain);
        // Three of the cases mention a switch by name, so a loader that applied what it could
        // before failing would show here.
        EXPECT_EQ(switchesOf(*reader), (Switches { true, true, true, true }));
    }
    QXError error;
    EXPECT_FALSE(QXRavxProcessorConfigManager::loadFromFile(
        folder.filePath(QStringLiteral("missing.json")), *reader, &error));
    EXPECT_EQ(error.code(), QXRavxProcessorConfigManager::CannotRead);
}
