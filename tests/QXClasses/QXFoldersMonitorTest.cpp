/*
 * Checks a monitor that watches folders and tells its observers which entries changed. Changes are
 * gathered for the latency period and delivered from the event loop as one list, so the tests have
 * to turn that loop to receive anything. A list of extensions limits what is reported, and an
 * empty list lets everything through. Observers are plain pointers that the monitor does not own,
 * and one of them may destroy the monitor while it is being notified.
 */
#include "Frameworks/QXClasses/QXFoldersMonitor.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// In seconds, hence the factor 1000 wherever the event loop is turned for milliseconds. It is
// short to keep the tests quick.
constexpr double kLatency = 0.2;

struct Recorder : QXFoldersMonitorObservingProtocol {
    std::vector<QStringList> reports;
    std::function<void()> onReport;
    void foldersMonitor(QXFoldersMonitor*, const QStringList& changes) override
    {
        reports.push_back(changes);
        // The hook runs after the report is stored, so a hook that destroys the monitor still
        // leaves the report recorded and nothing of the monitor is used afterwards.
        if (onReport)
            onReport();
    }
};

void writeFile(const QString& path, const QByteArray& data = "x")
{
    QFile file(path);
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class QXFoldersMonitorTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path(const QString& name) const { return folder.filePath(name); }
};

} // namespace

TEST_F(QXFoldersMonitorTest, BurstOfChangesGivesOneReportOfMatchingEntries)
{
    // The default latency leaves a wide margin for the four writes of the burst.
    QXFoldersMonitor monitor({ folder.path() }, { "zvp" });
    EXPECT_EQ(monitor.latency(), QXFoldersMonitor::DefaultLatency);
    Recorder recorder;
    monitor.addObserver(&recorder);
    monitor.startObserving();

    writeFile(path("a.zvp"));
    writeFile(path("b.zvp"));
    writeFile(path("notes.txt"));
    writeFile(path("c.ZVP")); // extensions compare exactly

    ASSERT_TRUE(testsupport::waitUntil([&] { return !recorder.reports.empty(); }));
    // Turns the loop for two more latency periods, so that a second report for the same burst
    // would show up in the count.
    testsupport::spinEventLoop(int(QXFoldersMonitor::DefaultLatency * 1000 * 2));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0], (QStringList { path("a.zvp"), path("b.zvp") }));
}

TEST_F(QXFoldersMonitorTest, OtherExtensionsAloneReportNothing)
{
    // Written before observing starts, so it belongs to the initial state and must not be reported
    // as new.
    writeFile(path("keep.zvp"));
    QXFoldersMonitor monitor({ folder.path() }, { "zvp" }, kLatency);
    Recorder recorder;
    monitor.addObserver(&recorder);
    monitor.startObserving();

    writeFile(path("thumb.png"));
    // Nothing is expected, so there is no condition to wait for; three latency periods, 600 ms,
    // leave time for an unwanted report.
    testsupport::spinEventLoop(int(kLatency * 1000 * 3));
    EXPECT_TRUE(recorder.reports.empty());

    // A later change of a matching file, and its removal, are each reported.
    writeFile(path("keep.zvp"), "longer contents");
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.reports.size() == 1; }));
    EXPECT_EQ(recorder.reports[0], QStringList { path("keep.zvp") });
    ASSERT_TRUE(QFile::remove(path("keep.zvp")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.reports.size() == 2; }));
    // A removed file is reported by its former path, so an observer must not assume that a
    // reported path exists.
    EXPECT_EQ(recorder.reports[1], QStringList { path("keep.zvp") });
}

TEST_F(QXFoldersMonitorTest, ChangeInsideAPackageReportsThePackage)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("Look.zvp/Contents"));
    writeFile(path("Look.zvp/Contents/preset.zvp"));
    QXFoldersMonitor monitor({ folder.path() }, { "zvp" }, kLatency);
    Recorder recorder;
    monitor.addObserver(&recorder);
    monitor.startObserving();

    writeFile(path("Look.zvp/Contents/thumbnail.png"), "png");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !recorder.reports.empty(); }));
    // The changed file is a png, which the filter leaves out, but it lies in a folder whose own
    // name ends in zvp. The folder is therefore reported as a single entry, without the path
    // inside it.
    EXPECT_EQ(recorder.reports[0], QStringList { path("Look.zvp") });
}

TEST_F(QXFoldersMonitorTest, StoppedOrRemovedObserversHearNothing)
{
    // With no extensions given, even a name without one, such as "one", is reported.
    QXFoldersMonitor monitor({ folder.path() }, {}, kLatency);
    Recorder stays;
    Recorder leaves;
    monitor.addObserver(&stays);
    monitor.addObserver(&leaves);
    monitor.startObserving();
    // Removal has to work while observing, and must leave the other observer in place.
    monitor.removeObserver(&leaves);

    writeFile(path("one"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return stays.reports.size() == 1; }));
    EXPECT_TRUE(leaves.reports.empty());

    monitor.stopObserving();
    EXPECT_FALSE(monitor.isObserving());
    writeFile(path("two"));
    testsupport::spinEventLoop(int(kLatency * 1000 * 3));
    EXPECT_EQ(stays.reports.size(), 1u);
}

TEST_F(QXFoldersMonitorTest, MonitorDestroyedByItsObserverDuringAReport)
{
    auto monitor
        = std::make_unique<QXFoldersMonitor>(QStringList { folder.path() }, QStringList {}, kLatency);
    Recorder first;
    Recorder second;
    // Destroys the monitor from inside its own notification. The monitor must then neither touch
    // its members nor go on to the second observer.
    first.onReport = [&] { monitor.reset(); };
    monitor->addObserver(&first);
    monitor->addObserver(&second);
    monitor->startObserving();

    writeFile(path("file"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !first.reports.empty(); }));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(monitor, nullptr);
    EXPECT_TRUE(second.reports.empty());
}

TEST_F(QXFoldersMonitorTest, ManyMonitorsOnTheSameFolder)
{
    std::vector<std::unique_ptr<QXFoldersMonitor>> monitors;
    // Sized in advance because the monitors keep the addresses of these elements; growing the
    // vector later would move them.
    std::vector<Recorder> recorders(40);
    for (Recorder& recorder : recorders) {
        monitors.push_back(
            std::make_unique<QXFoldersMonitor>(QStringList { folder.path() }, QStringList {}, kLatency));
        monitors.back()->addObserver(&recorder);
        monitors.back()->startObserving();
    }
    writeFile(path("shared"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // Every monitor must report exactly once: one that stole the change from another would
        // leave a recorder at zero.
        return std::all_of(
            recorders.begin(), recorders.end(), [](const Recorder& r) { return r.reports.size() == 1; });
    }));
}
