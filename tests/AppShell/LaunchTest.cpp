/*
 * Checks the program's start from three sides: the container identifier built from a bundle
 * identifier, the launch mode and statistics code reported for a host's owner code, and the
 * command-line export of presets. The tracking tests run inside the test process through
 * trackLaunch, which puts recording sinks in place, makes the call and hands back what arrived.
 * The export tests start the real program as a child through runExport and judge it by its exit
 * and by what is then on disk.
 */
#include "AppShellTestSupport.h"

#include "Classes/Application/Launch/QXLaunchTracking.h"
#include "Classes/Application/Launch/QXStandaloneEntry.h"
#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Platform/QXUserDefaults.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(StandaloneEntry, ContainerIdentifierIsPrefixPointBundleWithoutTheExtensionSuffix)
{
    // The last case shows that the suffix goes wherever it stands, not just at the end:
    // "a.photoextension.b.photoextension" becomes "a.b", and the prefix and a point make it
    // "group.a.b".
    struct Case {
        const char* bundle;
        const char* expected;
    } cases[] = {
        { "app.zevrane.Zevrane2018", "group.app.zevrane.Zevrane2018" },
        { "app.zevrane.Zevrane2018.photoextension", "group.app.zevrane.Zevrane2018" },
        { "a.photoextension.b.photoextension", "group.a.b" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXStandaloneEntry::containerIdentifier(QStringLiteral("group"), QString::fromLatin1(c.bundle)),
            QString::fromLatin1(c.expected))
            << c.bundle;
    // The form without arguments must agree with the first two cases, so the program and its
    // extension come to the same container.
    EXPECT_EQ(QXStandaloneEntry::applicationContainerIdentifier(), QStringLiteral("group.app.zevrane.Zevrane2018"));
}

struct Recorded {
    QList<QPair<QString, QVariant>> statistics;
    QStringList launchModes;
};

// The sinks and the opt-in default are shared by the whole process, so they are set before the
// launch is tracked and cleared afterwards; one call leaves nothing behind for the next.
Recorded trackLaunch(bool pluginMode, qint64 owner, bool optedIn = true)
{
    Recorded recorded;
    QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
    QXUserDefaults::standard().setValue(QXTrackUserAction::AnalyticsEnabledDefaultsKey, optedIn);
    QXStatistics::setSink([&](const QString& event, const QVariant& value) { recorded.statistics.append({ event, value }); });
    // Keeps the label of launch events alone and drops other analytics, while the statistics sink
    // above takes whatever comes, so an empty list there means that no statistic was sent.
    QXAnalytics::setSink([&](const QString& name, const QVariantMap& fields) {
        if (name == QXLaunchTracking::kAppLaunchedEvent)
            recorded.launchModes << fields.value(QStringLiteral("label")).toString();
    });
    QXLaunchTracking::trackLaunch(pluginMode, owner);
    // Both sinks hold a reference to the local `recorded`, so they must be gone before this
    // function returns.
    QXStatistics::setSink({});
    QXAnalytics::setSink({});
    QXUserDefaults::standard().remove(QXTrackUserAction::AnalyticsEnabledDefaultsKey);
    return recorded;
}

TEST(LaunchTracking, OwnerCodesGiveTheHostsLaunchModeAndStatisticsCode)
{
    // The codes do not follow the order of the owners (0 gives 93, 1 gives 92), so each pair is
    // spelled out. 4 and -1 lie just outside the known owners on either side and must fall back to
    // standalone, with no statistic.
    struct Case {
        qint64 owner;
        QString mode;
        std::optional<qint64> code;
    } cases[] = {
        { 0, QXLaunchTracking::asPluginLightroom, 93 },
        { 1, QXLaunchTracking::asPluginPhotoshop, 92 },
        { 2, QXLaunchTracking::asPluginAperture, 95 },
        { 3, QXLaunchTracking::asPluginPhotoshopElements, 94 },
        { 4, QXLaunchTracking::asStandalone, std::nullopt },
        { -1, QXLaunchTracking::asStandalone, std::nullopt },
    };
    for (const Case& c : cases) {
        const Recorded recorded = trackLaunch(true, c.owner);
        EXPECT_EQ(recorded.launchModes, QStringList { c.mode }) << c.owner;
        if (c.code) {
            // Stops the test here on a wrong size, because first() needs a list that is not empty.
            ASSERT_EQ(recorded.statistics.size(), 1) << c.owner;
            EXPECT_EQ(recorded.statistics.first().first, QXLaunchTracking::kOpenedAsPluginEvent);
            EXPECT_EQ(recorded.statistics.first().second.toLongLong(), *c.code);
        } else {
            EXPECT_TRUE(recorded.statistics.isEmpty()) << c.owner;
        }
    }
    // Outside plug-in mode the owner counts for nothing: 2 gave Aperture and 95 above, and gives
    // standalone and no statistic here.
    const Recorded standalone = trackLaunch(false, 2);
    EXPECT_EQ(standalone.launchModes, QStringList { QXLaunchTracking::asStandalone });
    EXPECT_TRUE(standalone.statistics.isEmpty());
}

TEST(LaunchTracking, NoLaunchEventLeavesWithoutTheUsersOptIn)
{
    for (const bool pluginMode : { false, true }) {
        // Only the opt-in differs between the two calls, so the second one proves that the first
        // list is empty for want of consent and not because nothing is ever reported.
        EXPECT_TRUE(trackLaunch(pluginMode, 1, false).launchModes.isEmpty()) << pluginMode;
        EXPECT_EQ(trackLaunch(pluginMode, 1, true).launchModes.size(), 1) << pluginMode;
    }
}

// The program as a launcher starts it to export the preset groups.
struct ExportRun {
    // The values before a run stand for failure, so a result that was not filled in cannot pass
    // for a good one.
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString errors;
};

ExportRun runExport(const QString& path, const QString& container)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEVRANE_CONTAINER"), container);
    // No display at all: the export must never need one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The xcb platform cannot start without an X display, so a run that set up the user interface
    // would fail here instead of quietly passing.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(appshelltest::applicationPath(), { QStringLiteral("-QXExportPresets"), path });
    process.waitForFinished(30000);
    return { process.exitCode(), process.exitStatus(), QString::fromLocal8Bit(process.readAllStandardError()) };
}

TEST(StandaloneEntry, ExportPresetsWritesTheFileAndExitsWithoutAWindow)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("presets.plist"));
    const ExportRun run = runExport(path, folder.filePath(QStringLiteral("container")));
    // A crash is told apart from an ordinary exit by the status, so it is checked beside the code;
    // the program's error text goes into the message.
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<array>"));
}

TEST(StandaloneEntry, ExportPresetsRefusesAFolderOrALinkAndExitsNonZero)
{
    QTemporaryDir folder;
    const QString container = folder.filePath(QStringLiteral("container"));
    const ExportRun intoFolder = runExport(folder.path(), container);
    EXPECT_NE(intoFolder.exitCode, 0);

    // The link points at a file with known content. The exit code alone would not show whether the
    // export had already written through the link, so the content is read again after the run.
    const QString victim = folder.filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    const QString link = folder.filePath(QStringLiteral("link.plist"));
    ASSERT_TRUE(QFile::link(victim, link));
    const ExportRun throughLink = runExport(link, container);
    EXPECT_NE(throughLink.exitCode, 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));

    // With no folder to hold the file the export must report failure, not end as if it had written
    // something.
    const ExportRun missingFolder = runExport(folder.filePath(QStringLiteral("no/such/folder/p.plist")), container);
    EXPECT_NE(missingFolder.exitCode, 0);
}

} // namespace
