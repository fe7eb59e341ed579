/*
 * Checks the way from an image to an upload service: what is taken from the image's properties,
 * which services are offered, when sharing goes ahead, and how they join the share manager's list.
 * One test runs a whole SmugMug sheet against a local server, from sign-in to upload. There is no
 * common fixture, so the tests that replace process-wide state, such as the statistics sink, the
 * API host setting or the share manager's desktop, put it back at their end.
 */
#include "Classes/Sharing/QX500px/QXApiRequest.h"
#include "Classes/Sharing/QXShareEntries.h"
#include "Classes/Sharing/SmugMug/SmugMug.h"
#include "Frameworks/QXServices/UI/Sharing/QXShareManager.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "LocalHttpServer.h"
#include "Platform/QXUserDefaults.h"
#include "TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(ShareEntries, UserInfoFromImageProperties)
{
    const QVariantMap exif{{QStringLiteral("ExposureTime"), 0.008}};
    struct Case {
        const char* name;
        QVariantMap properties;
        QVariantMap expected;
    };
    // The camera needs both make and model, joined by a space: "Maker" and "X1" give "Maker X1",
    // while "Maker" alone gives no entry. The {Exif} dictionary is passed on whole, whereas lens
    // and GPS values move to flat keys. Groups that are absent add nothing.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"make without model",
         {{QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("Make"), QStringLiteral("Maker")}}}},
         {}},
        {"everything",
         {{QStringLiteral("{TIFF}"),
           QVariantMap{{QStringLiteral("Make"), QStringLiteral("Maker")}, {QStringLiteral("Model"), QStringLiteral("X1")}}},
          {QStringLiteral("{ExifAux}"), QVariantMap{{QStringLiteral("LensModel"), QStringLiteral("35mm")}}},
          {QStringLiteral("{Exif}"), exif},
          {QStringLiteral("{GPS}"), QVariantMap{{QStringLiteral("Latitude"), 48.1}, {QStringLiteral("Longitude"), 11.5}}}},
         {{QStringLiteral("camera"), QStringLiteral("Maker X1")},
          {QStringLiteral("lens"), QStringLiteral("35mm")},
          {QStringLiteral("{Exif}"), exif},
          {QStringLiteral("latitude"), 48.1},
          {QStringLiteral("longitude"), 11.5}}},
        {"no GPS", {{QStringLiteral("{Exif}"), exif}}, {{QStringLiteral("{Exif}"), exif}}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, which would otherwise not tell which row of
        // the table failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qxshare::userInfoFromImageProperties(c.properties), c.expected);
    }
}

TEST(ShareEntries, TheTwoServicesInMenuOrder)
{
    const auto& entries = qxshare::uploadServiceEntries();
    // A fatal check, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].identifier, QStringLiteral("SmugMug"));
    EXPECT_EQ(entries[0].statisticsCode, 16);
    EXPECT_EQ(entries[1].identifier, QStringLiteral("500px"));
    EXPECT_EQ(entries[1].statisticsCode, 76);
}

TEST(ShareEntries, AnItemThatIsNoImageOpensNothing)
{
    QTemporaryDir dir;
    const QString notAnImage = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(notAnImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    QList<qint64> recorded;
    // The sink refers to the local list, so it has to be replaced before this test returns.
    QXStatistics::setSink([&](const QString& event, const QVariant& value) {
        if (event == QStringLiteral("shareTo"))
            recorded.append(value.toLongLong());
    });
    QWidget window;
    int shown = 0;
    // This is a copy, so replacing its show callback leaves the shared list of services as it was.
    QXShareEntry entry = qxshare::uploadServiceEntries()[1];
    QString shownName;
    entry.show = [&](QWidget*, const QImage&, const QString& name, const QString&, const QString&, const QVariantMap&) {
        ++shown;
        shownName = name;
    };
    // Two refusals: a file that holds no image, and an empty list of items. Both must return false
    // before the sheet is shown and before the share is counted.
    EXPECT_FALSE(qxshare::shareWithEntry(entry, {notAnImage}, &window, QStringLiteral("holiday.psd"), {}));
    EXPECT_FALSE(qxshare::shareWithEntry(entry, {}, &window, QStringLiteral("holiday.psd"), {}));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(recorded.isEmpty());

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // With a real image the same entry goes ahead. The document name "holiday.psd" reaches the
    // sheet without its extension, and the entry's code 76 is recorded once.
    EXPECT_TRUE(qxshare::shareWithEntry(entry, {image}, &window, QStringLiteral("holiday.psd"), {}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownName, QStringLiteral("holiday"));
    EXPECT_EQ(recorded, QList<qint64>{76});
    QXStatistics::setSink({});
}

TEST(SmugMugStandIn, SignsInAndUploadsWithTheUserInfo)
{
    KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + QStringLiteral("/Resources/UIProperties.plist"));
    QXApplicationAppearance::apply();
    LocalHttpServer server;
    QXUserDefaults::standard().setValue(SmugMug::kSmugMugAPIHostSettingKey, server.base());
    QWidget window;
    window.resize(800, 600);
    window.show();
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    SmugMug::smugMugInWindow(&window, image, QStringLiteral("holiday"), QStringLiteral("key"), QStringLiteral("secret"),
                             {{QStringLiteral("camera"), QStringLiteral("Maker X1")}, {QStringLiteral("latitude"), 48.1}});
    SmugMug* sheet = SmugMug::current();
    ASSERT_NE(sheet, nullptr);
    const QString dir = testsupport::screenshotFolder();
    sheet->grab().save(dir + QStringLiteral("/smugmug-sheet.png"));

    QTest::keyClicks(sheet->emailField(), QStringLiteral("me@example.com"));
    QTest::keyClicks(sheet->passwordField(), QStringLiteral("pw"));
    // One reply for each of the two sign-in exchanges, queued before the click that starts them.
    server.queue({200, "oauth_token=rt&oauth_token_secret=rts"});
    server.queue({200, "oauth_token=at&oauth_token_secret=ats"});
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isSignedIn(); }));
    EXPECT_EQ(sheet->applyButton()->text(), QStringLiteral("Upload"));

    server.queue({200, "{}"});
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    // The list was not cleared after signing in, so requests 0 and 1 are the token exchanges and
    // request 2 is the upload.
    ASSERT_EQ(server.requests.size(), 3);
    // The name comes first and the user info follows as further query items, with the space in
    // "Maker X1" written as %20 and the number 48.1 as plain text.
    EXPECT_EQ(server.requests[2].target, "/v1/upload?name=holiday&camera=Maker%20X1&latitude=48.1");
    // The upload must carry the token from the second reply, not the "rt" of the first.
    EXPECT_TRUE(server.requests[2].headers.value("authorization").contains("oauth_token=\"at\""));
    EXPECT_TRUE(server.requests[2].body.contains("\xFF\xD8"));
    QXUserDefaults::standard().remove(SmugMug::kSmugMugAPIHostSettingKey);
}

TEST(ShareEntries, RegisteredWithTheShareManagerAfterItsOwnServices)
{
    // The manager's list is process-wide, so it is reset before the test, to drop earlier
    // registrations, and again after it.
    QXShareManager::resetForTesting();
    // Replaces what the manager asks of the desktop, so the result does not depend on the machine:
    // there is a mail program and no TIFF application, which leaves Mail and Folder as the
    // manager's own services.
    QXShareManager::Desktop desktop;
    desktop.hasMailProgram = [] { return true; };
    desktop.tiffApplications = [] { return std::vector<std::pair<QString, QString>>{}; };
    desktop.launch = [](const QString&, const QStringList&) { return true; };
    desktop.chooseFolder = [] { return QString(); };
    QXShareManager::setDesktopForTesting(desktop);
    qxshare::registerWithShareManager();
    // Registering a second time must not add the two services again; the list below has each of
    // them once.
    qxshare::registerWithShareManager();
    QStringList identifiers;
    for (const auto& object : QXShareManager::shareObjects())
        identifiers << object->identifier;
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("Mail"), QStringLiteral("Folder"), QStringLiteral("SmugMug"),
                                        QStringLiteral("500px")}));
    QXShareManager::setDesktopForTesting(std::nullopt);
    QXShareManager::resetForTesting();
}
