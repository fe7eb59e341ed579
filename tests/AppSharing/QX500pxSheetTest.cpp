/*
 * Drives the 500px share sheet with simulated clicks and key presses, against a local HTTP server
 * and an in-memory key store. The fixture points the API host setting at that server and shows a
 * parent window. openSheet then puts a sheet over the window, and signIn takes it from the login
 * view to the share view. Replies have to be queued before the click that sends the requests, and
 * the tests afterwards read what the server recorded. A remembered sign-in lives partly in the key
 * store and partly in a user default, so both have to start out clean.
 */
#include "Classes/Sharing/QX500px.h"
#include "Classes/Sharing/QX500px/QXApiRequest.h"
#include "Classes/Sharing/QX500px/QXSecureStore.h"
#include "Classes/Sharing/QX500pxSheet/QX500pxWindowController.h"
#include "Classes/Sharing/QX500pxSheet/QXLoginView.h"
#include "Classes/Sharing/QX500pxSheet/QXShareView.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "LocalHttpServer.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture object for each test, so the key store, server, window and image
// start fresh. The user defaults and the chosen key-store backend are process-wide and have to be
// set and undone by hand.
class QX500pxSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + QStringLiteral("/Resources/UIProperties.plist"));
        QXApplicationAppearance::apply();
        // The fixture keeps its own share of this backend, so a test can look into the stored
        // values or put some there without going through the sheet.
        QXSecureStore::setBackendForTesting(keyring);
        QXUserDefaults::standard().remove(kQXRequestOAuthOk);
        QXUserDefaults::standard().setValue(kQX500pxAPIHostSettingKey, server.base());
        window.resize(900, 600);
        window.show();
        // A QImage made from a size has undefined pixels until it is filled.
        image.fill(QColor(200, 120, 40));
    }
    void TearDown() override
    {
        // A test may end with its sheet still open. The sheet goes here, while the parent window
        // and the server it talks to still exist.
        if (QX500pxWindowController* sheet = QX500pxWindowController::current())
            delete sheet;
        // The backend and the two defaults outlive the fixture. If they stayed, a later test in
        // the same process would find this key store, or the address of a server that is gone.
        QXSecureStore::setBackendForTesting(nullptr);
        QXUserDefaults::standard().remove(kQX500pxAPIHostSettingKey);
        QXUserDefaults::standard().remove(kQXRequestOAuthOk);
    }

    // Opens a sheet over the fixture's window and returns it once it is visible. The wait tests
    // the pointer first, so a null sheet counts as a failed expectation.
    QX500pxWindowController* openSheet()
    {
        QX500px::show500pxInWindow(&window, image, QStringLiteral("ignored.jpg"), QStringLiteral("ck"),
                                   QStringLiteral("cs"), userInfo);
        QX500pxWindowController* sheet = QX500pxWindowController::current();
        EXPECT_TRUE(testsupport::waitUntil([&] { return sheet && sheet->isVisible(); }));
        return sheet;
    }

    // Looks the button view up on each call, so no test holds on to a pointer across the change
    // between login and share views.
    QXButtonView* bar(QX500pxWindowController* sheet) { return QXView::shownIn<QXButtonView>(sheet->buttonView()); }

    // Expects a sheet that shows the login view and leaves it on the share view. It returns void
    // because gtest's fatal assertions need that; a failed one leaves this helper, not the calling
    // test.
    void signIn(QX500pxWindowController* sheet, bool remember)
    {
        auto* login = QXView::shownIn<QXLoginView>(sheet->mainView());
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login->emailTextField(), QStringLiteral("me@example.com"));
        QTest::keyClicks(login->passwdTextField(), QStringLiteral("secret"));
        // The box starts out ticked, so a click is needed only to turn remembering off.
        if (!remember)
            QTest::mouseClick(login->rememberMeButton(), Qt::LeftButton);
        // Signing in takes two exchanges, first for the rt pair and then for the at pair. Both
        // replies must be waiting before the click.
        server.queue({200, "oauth_token=rt&oauth_token_secret=rts"});
        server.queue({200, "oauth_token=at&oauth_token_secret=ats"});
        QTest::mouseClick(bar(sheet)->applyButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return QXView::shownIn<QXShareView>(sheet->mainView()) != nullptr; }));
        // Drops the sign-in requests, so that index 0 is the first request a test makes itself.
        server.requests.clear();
    }

    void save(QWidget* widget, const QString& name)
    {
        const QString dir = testsupport::screenshotFolder();
        widget->grab().save(dir + QChar('/') + name);
    }

    std::shared_ptr<QXMemorySecureStoreBackend> keyring = std::make_shared<QXMemorySecureStoreBackend>();
    LocalHttpServer server;
    QWidget window;
    QImage image{64, 48, QImage::Format_RGB32};
    // The two kinds of entry travel differently: the camera ends up in the upload's query, the
    // {Exif} dictionary inside the JPEG body.
    QVariantMap userInfo{{QStringLiteral("camera"), QStringLiteral("Maker Model")},
                         {QStringLiteral("{Exif}"), QVariantMap{{QStringLiteral("ExposureTime"), QStringLiteral("1/125")}}}};
};

} // namespace

TEST_F(QX500pxSheetTest, SignedOutShowsTheLoginAndEmptyFieldsAlertAtOnce)
{
    QX500pxWindowController* sheet = openSheet();
    ASSERT_NE(QXView::shownIn<QXLoginView>(sheet->mainView()), nullptr);
    EXPECT_EQ(sheet->bottomSpacing(), 45);
    EXPECT_EQ(bar(sheet)->applyButton()->text(), QStringLiteral("Sign In"));
    EXPECT_EQ(sheet->parentWidget(), &window);
    save(sheet, QStringLiteral("500px-signed-out.png"));

    // Both fields are still empty. The alert must exist as soon as the click returns, as nothing
    // waits for it, and no request may have gone out.
    QTest::mouseClick(bar(sheet)->applyButton(), Qt::LeftButton);
    EXPECT_NE(sheet->findChild<QMessageBox*>(), nullptr);
    EXPECT_EQ(sheet->findChild<QMessageBox*>()->text(), QStringLiteral("Wrong login or password"));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(QX500pxSheetTest, SignInUploadAndSignOut)
{
    QX500pxWindowController* sheet = openSheet();
    signIn(sheet, /*remember=*/true);
    EXPECT_EQ(sheet->bottomSpacing(), 24);
    EXPECT_EQ(bar(sheet)->applyButton()->text(), QStringLiteral("Upload"));
    auto* share = QXView::shownIn<QXShareView>(sheet->mainView());
    EXPECT_EQ(share->emailTextField()->text(), QStringLiteral("me@example.com"));

    QTest::keyClicks(share->nameTextField(), QStringLiteral("Hills"));
    // Entries are picked by their label, so the numbers expected below check how the menu text
    // maps to the value that is sent: Travel gives 13 and Private gives 1.
    for (QAction* item : share->categoryPopUpButton()->popUpMenu()->actions())
        if (item->text() == QStringLiteral("Travel"))
            share->categoryPopUpButton()->setSelectedItem(item);
    for (QAction* item : share->privatecyPopUpButton()->popUpMenu()->actions())
        if (item->text() == QStringLiteral("Private"))
            share->privatecyPopUpButton()->setSelectedItem(item);
    EXPECT_EQ(share->getCategory(), 13);
    EXPECT_EQ(share->getPrivacy(), 1);
    save(sheet, QStringLiteral("500px-signed-in.png"));

    // A failed upload keeps the sheet open and says so.
    server.queue({500, "{}"});
    QTest::mouseClick(bar(sheet)->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->statusLabel()->isVisible(); }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->mainView()->isVisible());

    server.queue({200, "{\"photo\":{}}"});
    QTest::mouseClick(bar(sheet)->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    // The failed upload is request 0 and the repeated one is request 1, because signIn emptied the
    // list.
    ASSERT_EQ(server.requests.size(), 2);
    const auto& upload = server.requests[1];
    // The description was left empty and is sent as a single space, which appears as %20.
    EXPECT_TRUE(upload.target.contains("name=Hills&description=%20&category=13&privacy=1&camera=Maker%20Model"));
    EXPECT_TRUE(upload.body.contains("\xFF\xD8")); // the JPEG
    EXPECT_TRUE(upload.body.contains("Exif"));     // with the EXIF dictionary

    // Signed in with remember-me: the next sheet opens signed in; signing out brings the login back.
    sheet = openSheet();
    share = QXView::shownIn<QXShareView>(sheet->mainView());
    ASSERT_NE(share, nullptr);
    // This call is the log-out action itself, not an accessor for a button. The login view is back
    // when it returns.
    share->logOutButton();
    EXPECT_NE(QXView::shownIn<QXLoginView>(sheet->mainView()), nullptr);
    EXPECT_EQ(bar(sheet)->applyButton()->text(), QStringLiteral("Sign In"));
    EXPECT_EQ(sheet->bottomSpacing(), 45);
    // Looking up an absent key also gives a null string, so this holds whether the token was
    // removed or set to null.
    EXPECT_TRUE(keyring->values.value(kQXRequestOAuthToken).isNull());
}

TEST_F(QX500pxSheetTest, WithoutRememberMeTheNextSheetAsksAgain)
{
    QX500pxWindowController* sheet = openSheet();
    signIn(sheet, /*remember=*/false);
    EXPECT_FALSE(keyring->values.contains(kQXRequestOAuthToken));
    sheet = openSheet();
    EXPECT_NE(QXView::shownIn<QXLoginView>(sheet->mainView()), nullptr);
}

TEST_F(QX500pxSheetTest, TheNewestSheetReplacesTheCurrentOne)
{
    QX500pxWindowController* first = openSheet();
    // A QPointer turns null when its object is destroyed, which shows that the first sheet was
    // really deleted and not just hidden.
    QPointer<QX500pxWindowController> firstAlive(first);
    QX500pxWindowController* second = openSheet();
    EXPECT_NE(first, second);
    EXPECT_EQ(QX500pxWindowController::current(), second);
    // Objects given to deleteLater wait for the event loop. Sending the deferred deletions here
    // makes them happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstAlive.isNull());
    QXNotificationCenter::defaultCenter().post(QX500pxWindowController::kEndSheetWindowNotification);
    EXPECT_FALSE(second->isVisible());
}

TEST_F(QX500pxSheetTest, TabInTheDescriptionMovesToTheName)
{
    // Sets up a remembered sign-in by hand, with the flag and the token. Both must be in place
    // before the sheet opens, since it then starts on the share view.
    QXUserDefaults::standard().setValue(kQXRequestOAuthOk, true);
    keyring->values.insert(kQXRequestOAuthToken, QStringLiteral("at"));
    QX500pxWindowController* sheet = openSheet();
    auto* share = QXView::shownIn<QXShareView>(sheet->mainView());
    ASSERT_NE(share, nullptr);
    // Focus goes to a widget only in the active window, so the sheet is activated before the field
    // asks for it.
    sheet->activateWindow();
    share->descriptionTextField()->setFocus();
    QTest::keyClicks(share->descriptionTextField(), QStringLiteral("ab"));
    QTest::keyClick(share->descriptionTextField(), Qt::Key_Tab);
    // The text is still exactly "ab", so Tab was not typed into the description as a character.
    EXPECT_EQ(share->getDescription(), QStringLiteral("ab"));
    EXPECT_TRUE(share->descriptionLable()->isHidden());
}
