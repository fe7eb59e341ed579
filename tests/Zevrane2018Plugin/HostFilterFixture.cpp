#include "HostFilterFixture.h"

#include "HostPlugins/Zevrane2018Plugin/QXFilterController_C9F8514DB9C8409392C436AC14EF023A.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "ravx/io/TiffCodec.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <span>

using Controller = QXFilterController_C9F8514DB9C8409392C436AC14EF023A;

void HostFilterTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    const QString app = m_dir.filePath(QStringLiteral("app"));
    QDir().mkpath(app);
    const QString executable = QDir(app).filePath(Controller::ApplicationFileName);
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_APP), executable));
    QFile identity(QDir(app).filePath(Controller::IdentityFileName));
    ASSERT_TRUE(identity.open(QIODevice::WriteOnly));
    identity.write(Controller::BundleIdentifier.toUtf8() + '\n');
    identity.close();
    qputenv(Controller::ApplicationEnvironmentKey, QFile::encodeName(executable));
    m_runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(m_runtime);
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    qputenv("FAKE_APP_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("app.log"))));
    qputenv("FAKE_APP_KEEP", QFile::encodeName(keptPath()));
    setMode("leave");
}

void HostFilterTest::TearDown()
{
    for (const char* key : {"FAKE_APP_MODE", "FAKE_APP_SOURCE", "FAKE_APP_PRESET", "FAKE_APP_DELAY_MS", "FAKE_APP_LOG",
             "FAKE_APP_KEEP", "XDG_RUNTIME_DIR", Controller::ApplicationEnvironmentKey})
        qunsetenv(key);
}

QXStandInFilterHost::Run HostFilterTest::run(QXStandInFilterHost& host)
{
    QFile::remove(m_dir.filePath(QStringLiteral("app.log")));
    QFile::remove(keptPath());
    auto done = host.run(QStringLiteral(FILTER_BUNDLE));
    EXPECT_TRUE(done.error.isEmpty()) << done.error.toStdString();
    return done;
}

QString HostFilterTest::replacement(
    int width, int height, int depth, const std::function<double(int, int, int)>& value)
{
    QImage image(width, height, depth == 16 ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) {
                if (depth == 16)
                    reinterpret_cast<uint16_t*>(image.scanLine(y))[x * 4 + k]
                        = uint16_t(std::lround(value(x, y, k) * 65535));
                else
                    image.scanLine(y)[x * 3 + k] = uchar(std::lround(value(x, y, k) * 255));
            }
    if (depth == 16)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<uint16_t*>(image.scanLine(y))[x * 4 + 3] = 65535;
    const QString path = m_dir.filePath(QStringLiteral("replacement.tiff"));
    EXPECT_TRUE(QXImageDestination::writeToFile(image, path, QXImageDestination::TypeTIFF, {}));
    qputenv("FAKE_APP_SOURCE", QFile::encodeName(path));
    return path;
}

QStringList HostFilterTest::appArguments() const
{
    QFile log(m_dir.filePath(QStringLiteral("app.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeLast(); // the preset line
    return lines;
}

QString HostFilterTest::presetSeen() const
{
    QFile log(m_dir.filePath(QStringLiteral("app.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

QImage HostFilterTest::received() const
{
    QFile file(keptPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Controller::readReturnedImage(file.readAll());
}

QString HostFilterTest::exchangeFolder() const
{
    return Controller::exchangeFolder();
}

QStringList HostFilterTest::filesLeft() const
{
    return QDir(exchangeFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
}

uint32_t gradientValue(const QXStandInFilterHost::Options& o, int plane, int x, int y)
{
    const uint32_t top = o.depth == 16 ? 32768 : 255;
    return uint32_t(uint64_t(top) * uint64_t(x * 7 + y * 5 + plane * 3) / uint64_t(o.width * 7 + o.height * 5 + 9));
}

void fillGradient(QXStandInFilterHost& host, const QXStandInFilterHost::Options& o)
{
    for (int p = 0; p < o.planes; ++p)
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
                host.setSample(p, x, y, gradientValue(o, p, x, y));
}
