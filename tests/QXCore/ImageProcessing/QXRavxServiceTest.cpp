/*
 * Checks the static helpers of QXRavxService: the start-up context built from a resource path, the
 * product code chosen from a name, the packing of a raw texture file into a compressed one, and
 * the tint conversion. Each test calls the service directly and shares no state with the others.
 * Files are written under a temporary folder, and the one changed environment variable is put back
 * before the checks run.
 */
#include "Frameworks/QXServices/QXAssistant.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "QXCore/ImageProcessing/QXRavxService.h"
#include "fixtures/Fixtures.h"
#include "ravx/core/ImageCompressorProxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

TEST(QXRavxService, StartUpContextNamesTheFoldersInOrder)
{
    fixtures::TempFolder home;
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so this flag
    // is what lets the old state be restored exactly.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.path()));
    const ravx::SRavxContext context = QXRavxService::contextWithResourcePath(QStringLiteral("/res"));
    if (wasSet)
        qputenv("XDG_DATA_HOME", old);
    else
        qunsetenv("XDG_DATA_HOME");

    const QString support = QString::fromStdString(home.path()) + "/QuorBeck Software/" + QXAssistant::qxAppContainerFolderName();
    EXPECT_EQ(QString::fromStdString(context.supportFolder), support);
    // Nothing in the test makes this folder, so the call itself must have created it.
    EXPECT_TRUE(QFileInfo(support + "/Logs").isDir());
    EXPECT_EQ(context.resourcesFolder, "/res");
    EXPECT_EQ(context.cameraProfilesPaths.camerasProfilesList, "/res/CamerasProfiles.plist");
    EXPECT_EQ(context.cameraProfilesPaths.userProfilesFolder, home.path() + "/Adobe/CameraRaw/CameraProfiles");
    EXPECT_EQ(context.cameraProfilesPaths.bundledProfilesFolder, "/res/CameraProfiles");
}

TEST(QXRavxService, ProductCodeFromTheApplicationName)
{
    EXPECT_EQ(QXRavxService::applicationContextForName("Zevrane2018 Zevrane"), ravx::ApplicationContextZevrane2018);
    EXPECT_EQ(QXRavxService::applicationContextForName("Zevrane Pro"), ravx::ApplicationContextZevrane);
    EXPECT_EQ(QXRavxService::applicationContextForName("Other"), ravx::ApplicationContextZevrane2018);
}

TEST(QXRavxService, CompressesAnUncompressedTextureBesideIt)
{
    fixtures::TempFolder folder;
    // Two 4-byte sizes, then 12 bytes for each of the 2 x 2 pixels: 8 + 48 = 56 bytes.
    QByteArray bytes(8 + 2 * 2 * 12, '\0');
    qToLittleEndian<qint32>(2, bytes.data());
    qToLittleEndian<qint32>(2, bytes.data() + 4);
    const QString source = QString::fromStdString(folder.file("old.ravximagedata"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const auto name = QXRavxService::compressRavximagedataAtPath(source);
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->endsWith(".ravxcompressedimagedata"));
    EXPECT_FALSE(name->contains('/'));
    EXPECT_TRUE(QFileInfo::exists(source));
    const auto written = fixtures::readBytes(folder.file(name->toStdString()));
    const auto data = ravx::ImageCompressorProxy::uncompress(written);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), (ravx::_Size<int> { 2, 2 }));

    // A damaged file gives nothing and writes nothing.
    QFile damaged(source);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Opening with WriteOnly empties the file first, so 20 of the 56 bytes remain: the full
    // header, but data for one pixel of four.
    damaged.write(bytes.left(20));
    damaged.close();
    const int before = QDir(QString::fromStdString(folder.path())).count();
    EXPECT_FALSE(QXRavxService::compressRavximagedataAtPath(source));
    EXPECT_EQ(QDir(QString::fromStdString(folder.path())).count(), before);
}

} // namespace

TEST(QXRavxService, TintPercentsAreTheEnginesMappingBothWays)
{
    // 150 engine units are the tint slider's full 100 %.
    EXPECT_FLOAT_EQ(QXRavxService::percentsTint(150.0f, true), 100.0f);
    // -30 / 150 * 100 = -20.
    EXPECT_FLOAT_EQ(QXRavxService::percentsTint(-30.0f, true), -20.0f);
    EXPECT_FLOAT_EQ(QXRavxService::percentsTint(QXRavxService::percentsTint(42.0f, true), false), 42.0f);
}
