// The host's image through the plug-in and the fake application, end to end.
#include "HostFilterFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cmath>

using Options = QXStandInFilterHost::Options;

namespace {

Options document(int depth, int planes = 3)
{
    Options o;
    o.width = 9;
    o.height = 7;
    o.depth = depth;
    o.planes = planes;
    o.imageMode = depth == 16 ? plugInModeRGB48 : plugInModeRGBColor;
    o.tileWidth = 4; // several tiles, the last ones partial
    o.tileHeight = 3;
    return o;
}

// What the application's colour `v` (0…1) becomes in a document of `depth`.
uint32_t hostValue(double v, int depth)
{
    return uint32_t(std::lround(v * (depth == 16 ? 32768 : 255)));
}

double appColour(int x, int y, int k)
{
    return (k == 0 ? 0.2 : k == 1 ? 0.6 : 1.0) * (1 + x + y) / 20.0;
}

} // namespace

// Every depth pairing: the document's and the returned file's.
TEST_F(HostFilterTest, FakeAppPixelsComeBackAtEveryDepthPairing)
{
    struct Case { int documentDepth, fileDepth; } cases[] = {{8, 8}, {8, 16}, {16, 8}, {16, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.documentDepth << "-bit document, " << c.fileDepth << "-bit file");
        const Options o = document(c.documentDepth);
        QXStandInFilterHost host(o);
        fillGradient(host, o);
        setMode("replace");
        replacement(o.width, o.height, c.fileDepth, appColour);
        const auto done = run(host);
        EXPECT_EQ(done.result, 0);
        EXPECT_GT(done.progressCalls, 0);
        const double step = c.fileDepth == 16 ? 65535 : 255;
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(host.sample(k, x, y), hostValue(std::round(appColour(x, y, k) * step) / step, c.documentDepth))
                        << x << "," << y << " plane " << k;
        EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(HostFilterTest, SelectionOffTheOriginChangesOnlySelectedPixels)
{
    Options o = document(8);
    o.mask.assign(size_t(o.width) * o.height, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 3; x < 8; ++x)
            o.mask[size_t(y) * o.width + x] = 1;
    o.mask[size_t(3) * o.width + 4] = 0; // a hole inside the bounding box
    QXStandInFilterHost host(o);
    fillGradient(host, o);
    setMode("replace");
    replacement(5, 4, 8, [](int, int, int) { return 1.0; });
    ASSERT_EQ(run(host).result, 0);

    // The exchanged image is the bounding box, the unselected pixel black.
    const QImage sent = received();
    ASSERT_EQ(sent.size(), QSize(5, 4));
    EXPECT_EQ(sent.pixel(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(qRed(sent.pixel(0, 0)), int(gradientValue(o, 0, 3, 2)));
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
            for (int k = 0; k < 3; ++k) {
                const bool selected = o.mask[size_t(y) * o.width + x];
                ASSERT_EQ(host.sample(k, x, y), selected ? 255u : gradientValue(o, k, x, y)) << x << "," << y;
            }
}

TEST_F(HostFilterTest, TransparencyPlaneReturnsUnchanged)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const Options o = document(depth, 4);
        QXStandInFilterHost host(o);
        fillGradient(host, o);
        setMode("replace");
        replacement(o.width, o.height, 16, [](int, int, int) { return 0.5; });
        ASSERT_EQ(run(host).result, 0);
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) {
                ASSERT_EQ(host.sample(3, x, y), gradientValue(o, 3, x, y));
                ASSERT_EQ(host.sample(0, x, y), hostValue(std::round(0.5 * 65535) / 65535, depth));
            }
    }
}

TEST_F(HostFilterTest, SixteenBitWhiteGoesOutFullAndComesBackAsTheHostHadIt)
{
    Options o = document(16);
    QXStandInFilterHost host(o);
    fillGradient(host, o);
    for (int k = 0; k < 3; ++k)
        host.setSample(k, 0, 0, 32768);
    setMode("reencode");
    ASSERT_EQ(run(host).result, 0);
    const QImage sent = received();
    ASSERT_EQ(sent.format(), QImage::Format_RGBX64);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(sent.constScanLine(0))[0], 65535);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(host.sample(k, 0, 0), 32768u);
}

TEST_F(HostFilterTest, TenRoundTripsLeaveAGradientAsItWas)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const Options o = document(depth);
        QXStandInFilterHost host(o);
        fillGradient(host, o);
        setMode("reencode");
        for (int round = 0; round < 10; ++round)
            ASSERT_EQ(run(host).result, 0) << "round " << round;
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(host.sample(k, x, y), gradientValue(o, k, x, y)) << x << "," << y << " plane " << k;
    }
}

TEST_F(HostFilterTest, ThirtyTwoBitDocumentIsRefusedAtPrepare)
{
    Options o = document(32);
    QXStandInFilterHost host(o);
    const auto done = run(host);
    EXPECT_EQ(done.result, filterBadParameters);
    EXPECT_EQ(done.selectors.back(), filterSelectorPrepare);
    EXPECT_TRUE(appArguments().isEmpty()); // the application never started
}

TEST_F(HostFilterTest, NoChangeIsACancelAndLeavesTheHostImage)
{
    for (const char* mode : {"leave", "same"}) {
        SCOPED_TRACE(mode);
        const Options o = document(8);
        QXStandInFilterHost host(o);
        fillGradient(host, o);
        setMode(mode);
        const auto done = run(host);
        EXPECT_EQ(done.result, userCanceledErr);
        EXPECT_FALSE(appArguments().isEmpty()); // it did run, and ended at once without a hang
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
                ASSERT_EQ(host.sample(1, x, y), gradientValue(o, 1, x, y));
        EXPECT_TRUE(filesLeft().isEmpty());
    }
}

TEST_F(HostFilterTest, MissingApplicationShowsTheAlertAndLeavesNoFiles)
{
    qputenv("ZEVRANE2018_APPLICATION", QFile::encodeName(m_dir.filePath(QStringLiteral("nowhere/Zevrane2018"))));
    QString title, text;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->text();
            text = box->informativeText();
            box->accept();
        }
    });
    closer.start(20);
    const Options o = document(8);
    QXStandInFilterHost host(o);
    EXPECT_EQ(run(host).result, userCanceledErr);
    EXPECT_EQ(title, QStringLiteral("Error"));
    EXPECT_EQ(text, QStringLiteral("Could not find ZEVRANE 2018 on your computer."));
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(HostFilterTest, ApplicationWithoutItsIdentityFileIsNotStarted)
{
    QFile::remove(m_dir.filePath(QStringLiteral("app/Zevrane2018.identity")));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    closer.start(20);
    QXStandInFilterHost host(document(8));
    EXPECT_EQ(run(host).result, userCanceledErr);
    EXPECT_TRUE(appArguments().isEmpty());
}

TEST_F(HostFilterTest, AnotherProcessEndingDoesNotEndTheWait)
{
    const Options o = document(8);
    QXStandInFilterHost host(o);
    setMode("replace");
    replacement(o.width, o.height, 8, [](int, int, int) { return 1.0; });
    qputenv("FAKE_APP_DELAY_MS", "1500");
    bool otherEnded = false;
    QProcess other;
    QObject::connect(&other, &QProcess::finished, [&] { otherEnded = true; });
    QTimer::singleShot(700, [&] { other.start(QStringLiteral("/bin/true")); });
    EXPECT_EQ(run(host).result, 0);
    EXPECT_TRUE(otherEnded);
    EXPECT_EQ(host.sample(0, 0, 0), 255u);
}

// The program itself: a host with no Qt of its own, so the plug-in makes its application.
TEST_F(HostFilterTest, StandInHostProgramRunsTheBundle)
{
    setMode("replace");
    replacement(6, 5, 8, [](int, int, int) { return 1.0; });
    const QString output = m_dir.filePath(QStringLiteral("host.planes"));
    QProcess host;
    // The application object the plug-in made lives until the process ends, by design; the
    // sanitizer's leak scan at exit is no part of this road.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(FILTER_HOST),
        {QStringLiteral(FILTER_BUNDLE), output, QStringLiteral("--width"), QStringLiteral("6"), QStringLiteral("--height"),
            QStringLiteral("5"), QStringLiteral("--title"), QStringLiteral("Photo.psd")});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_EQ(host.readAllStandardOutput().trimmed(), QByteArray("result 0"));
    QFile planes(output);
    ASSERT_TRUE(planes.open(QIODevice::ReadOnly));
    EXPECT_EQ(planes.readAll(), QByteArray(6 * 5 * 3, char(255)));
    EXPECT_TRUE(appArguments().contains(QStringLiteral("Photo.psd")));
}
