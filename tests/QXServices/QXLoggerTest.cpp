/*
 * Checks how log lines get their prefix, which file they go to and how a configuration can switch
 * that file off. The logger is a single shared instance, so its paths are cleared after each test,
 * before the temporary folder is removed.
 */
#include "Frameworks/QXServices/QXLogger.h"

#include "Frameworks/QXServices/QXAssistant.h"
#include "Platform/QXPropertyList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// An unreadable file gives an empty string, so a log that was never written fails the text checks.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class QXLoggerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QXLogger::instance().setConfigPath({});
        QXLogger::instance().setOutputPath({});
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(QXLoggerTest, PrefixNamesFileLineAndFunction)
{
    EXPECT_EQ(QXLogger::linePrefix("/src/QXCore/ImageProcessing/QXRavxService.cpp", 42, "ravxInit"),
        QStringLiteral("QXRavxService.cpp:42 ravxInit: "));
    // Backslashes separate folders too, whatever platform the test runs on.
    EXPECT_EQ(QXLogger::linePrefix("C:\\src\\QXFoo.cpp", 7, "bar"), QStringLiteral("QXFoo.cpp:7 bar: "));
    // Null names become empty parts, while the separators and the number stay.
    EXPECT_EQ(QXLogger::linePrefix(nullptr, 0, nullptr), QStringLiteral(":0 : "));
}

TEST_F(QXLoggerTest, MacroWritesThePrefixedLineToTheFile)
{
    // The "nested" folder does not exist yet, so the logger has to create it.
    const QString path = folder.filePath("nested/app LOG.txt");
    QXLogger::instance().setOutputPath(path);
    // Must stay directly above the QXLOG line, because the expected number is this line's plus
    // one. TestBody is the function gtest generates for the test.
    const int line = __LINE__ + 1;
    QXLOG(QStringLiteral("[NSData dataWithContentsOfFile:%1] == nil").arg("/tmp/x"));
    const QString text = readAll(path);
    EXPECT_TRUE(text.contains(
        QStringLiteral("QXLoggerTest.cpp:%1 TestBody: [NSData dataWithContentsOfFile:/tmp/x] == nil\n")
            .arg(line)))
        << text.toStdString();
}

TEST_F(QXLoggerTest, DefaultFileLiesInTheContainersLogsFolder)
{
    const QString expected = QXAssistant::qxAppContainerPath() + "/Logs/";
    EXPECT_TRUE(QXLogger::instance().outputPath().startsWith(expected))
        << QXLogger::instance().outputPath().toStdString();
    EXPECT_TRUE(QXLogger::instance().outputPath().endsWith(" LOG.txt"));
}

TEST_F(QXLoggerTest, ConfigurationCanKeepLinesOffTheFile)
{
    const QString config = folder.filePath("QXLoggerConfig.plist");
    ASSERT_TRUE(
        QXPropertyList::writeFile(config, QVariantMap { { "LogRules", QVariantMap { { "file", false } } } }));
    const QString path = folder.filePath("off.txt");
    QXLogger::instance().setOutputPath(path);
    QXLogger::instance().setConfigPath(config);
    // The configuration wins over the output path set just before.
    EXPECT_TRUE(QXLogger::instance().outputPath().isEmpty());
    QXLOG(QStringLiteral("not in a file"));
    EXPECT_FALSE(QFile::exists(path));

    // Dropping the configuration brings the earlier output path back without setting it again.
    QXLogger::instance().setConfigPath({});
    QXLOG(QStringLiteral("in the file"));
    EXPECT_TRUE(readAll(path).contains("in the file"));
}
