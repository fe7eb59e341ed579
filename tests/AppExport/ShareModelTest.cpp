/*
 * Drives the share model and the share manager on a desktop made of callbacks, so that programs
 * which would be started are recorded as text instead. The fixture installs this desktop and a
 * small main menu before a test and takes both back afterwards, because the manager and the model
 * hold them in static state. Exports and mode changes finish in the event loop, so the tests wait
 * for a visible result, such as a recorded launch, before they check files or menu items. The last
 * test needs neither fixture nor document.
 */
#include "Classes/Export/QX2018ShareMenuController.h"
#include "Classes/Export/QXExportService.h"
#include "Classes/Export/QXExportToImageItem.h"
#include "Classes/Export/QXZevShareModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "ravx/io/TiffCodec.h"
#include "tests/AppDocument/DocumentTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <sys/stat.h>

namespace {

// The desktop callbacks capture this fixture and the model's static menu pointer refers to its
// menu bar, so neither may stay installed once the fixture is gone.
class ShareModelTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        QXExportService::registerWithLocator();
        QXShareManager::resetForTesting();
        // The flag is read when the callback runs, so a test can change it after the setup.
        desktop.hasMailProgram = [this] { return mailProgram; };
        // One program is offered for TIFF files. The %f in its command marks where the file's path
        // goes, as the recorded launch shows later.
        desktop.tiffApplications = [] { return std::vector<std::pair<QString, QString>>{{QStringLiteral("Viewer"), QStringLiteral("viewer %f")}}; };
        // Nothing is started: the command is noted as program and arguments joined by spaces, and
        // true reports a successful launch.
        desktop.launch = [this](const QString& program, const QStringList& arguments) {
            launched.append(program + QChar(' ') + arguments.join(QChar(' ')));
            return true;
        };
        desktop.chooseFolder = [] { return QString(); };
        QXShareManager::setDesktopForTesting(desktop);
        // The shell's File menu: its anchor item 208 among others.
        QMenu* file = menuBar.addMenu(QStringLiteral("File"));
        qxmenu::setTag(file->menuAction(), QXZevShareModel::kFileMenuTag);
        // The tags are out of numeric order on purpose: 208 is third, at index 2, so places have
        // to be found from the anchor and not from the end of the menu or the size of the tags.
        for (qint64 tag : {201, 202, 208, 203, 204, 205})
            qxmenu::setTag(file->addAction(QStringLiteral("item %1").arg(tag)), tag);
        QXZevShareModel::setApplicationMainMenu(&menuBar);
    }
    // Undoes the static settings while the menu bar and the callbacks still exist; the base class
    // goes last, in reverse of the setup.
    void TearDown() override
    {
        QXZevShareModel::setApplicationMainMenu(nullptr);
        QXZevShareModel::setActiveDocumentProvider({});
        QXShareManager::setDesktopForTesting(std::nullopt);
        QXShareManager::resetForTesting();
        DocumentTest::TearDown();
    }
    QMenu* file() { return menuBar.actions().first()->menu(); }

    bool mailProgram = true;
    QXShareManager::Desktop desktop;
    QStringList launched;
    QMenuBar menuBar;
};

} // namespace

// Six items become eight. With 208 at index 2, the new tags 210 and 211 must be at 4 and 5, which
// leaves one old item between them and the anchor. The second call must add nothing.
TEST_F(ShareModelTest, FileMenuItemsAtTheirPlacesOnce)
{
    QXZevShareModel model;
    model.createShareMenuIfNeeded();
    const QList<QAction*> items = file()->actions();
    const int anchor = qxmenu::indexOfItemWithTag(file(), 208);
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(qxmenu::tag(items[anchor + 2]), 210);
    EXPECT_EQ(qxmenu::tag(items[anchor + 3]), 211);
    EXPECT_FALSE(items[anchor + 2]->text().contains(QStringLiteral("...")));
    EXPECT_FALSE(items[anchor + 3]->text().contains(QStringLiteral("...")));
    model.createShareMenuIfNeeded();
    EXPECT_EQ(file()->actions().size(), 8);
}

// Sends one edited picture down both roads, mail and external program, and checks the recorded
// command along with the file behind it.
TEST_F(ShareModelTest, MailGetsAJpegOthersAFullSizeSixteenBitTiffInThePrivateFolder)
{
    const auto document = openImage(writeJpeg(QStringLiteral("holiday.jpg"), 120, 80));
    ASSERT_TRUE(waitForLoad(document));
    QXZevShareModel model(document);
    model.createShareMenuIfNeeded();
    const QString folder = QXZevShareModel::shareFolder();
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link in the folder's place would be judged by
    // its own mode instead of its target's. The mask drops the file type bits and leaves the
    // permissions: access for the owner alone.
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::shared_ptr<QXSharingObject> mail, viewer;
    for (const auto& object : QXShareManager::shareObjects())
        if (object->serviceType == QXShareManager::NSSharingServiceNameComposeEmail)
            mail = object;
    viewer = QXShareManager::exportObjects(7).front();
    ASSERT_TRUE(mail && viewer);
    QXShareManager::performWithSharingObject(mail);
    const QString jpeg = folder + QStringLiteral("/holiday_edit.jpeg");
    // The export runs on after the call returns. The launch is the signal to wait for, since the
    // file has to be in place by the time a program is told to open it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !launched.isEmpty(); }, 15000));
    EXPECT_TRUE(QFile::exists(jpeg));
    EXPECT_TRUE(launched.last().startsWith(QStringLiteral("xdg-open mailto:?attach=file://")));

    QXShareManager::performWithSharingObject(viewer);
    const QString tiff = folder + QStringLiteral("/holiday_edit.tiff");
    ASSERT_TRUE(testsupport::waitUntil([&] { return launched.size() == 2; }, 15000));
    EXPECT_EQ(launched.last(), QStringLiteral("viewer ") + tiff);
    QFile written(tiff);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The span only points into bytes, which therefore has to stay alive until the decoder
    // returns.
    const ravx::DecodedImage decoded = ravx::decodeTiff(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), {});
    EXPECT_EQ(decoded.pixels.width(), 120);
    EXPECT_EQ(decoded.pixels.height(), 80);
    // The source is an 8-bit JPEG, so 16 bits here show that the TIFF's depth comes from the share
    // road and not from the opened file.
    EXPECT_EQ(decoded.bitsPerSample, 16);
}

// The item's enabled state is read after a fresh validateMenu each time, once for the plain
// document, once under a progress overlay and once in crop mode.
TEST_F(ShareModelTest, ExportIsOffUnderAnOverlayAndOutsideTheEditingModes)
{
    const auto document = openImage(writeJpeg(QStringLiteral("a.jpg"), 96, 64));
    ASSERT_TRUE(waitForLoad(document));
    QXZevShareModel model(document);
    model.validateMenu();
    ASSERT_NE(model.exportItem(), nullptr);
    const auto state = document->appState();
    EXPECT_TRUE(model.canExport()) << state->currentMode();
    EXPECT_TRUE(model.exportItem()->isEnabled());

    QWidget* window = qobject_cast<QWidget*>(state->currentWindow.data());
    ASSERT_NE(window, nullptr);
    QXProgress::beginProgressForWindow(window, QStringLiteral("Processing..."), false);
    model.validateMenu();
    EXPECT_FALSE(model.exportItem()->isEnabled());
    QXProgress::endProgressForWindow(window, false);
    // The overlay doesn't have to be gone when the call returns. Without this wait, the disabled
    // item in crop mode could be due to the overlay instead of the mode.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(window); }));

    state->transitStartWithRelease(QXModeCrop);
    // The mode change also completes later, so validating the menu right away might still see the
    // old mode.
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->currentMode() == QXModeCrop; })) << state->currentMode();
    model.validateMenu();
    EXPECT_FALSE(model.exportItem()->isEnabled());
}

// Takes the mail program away and installs the desktop again, after which neither the list of
// share targets nor the default-application query may report mail.
TEST_F(ShareModelTest, WithoutAMailProgramThereIsNoMail)
{
    mailProgram = false;
    QXShareManager::setDesktopForTesting(desktop);
    for (const auto& object : QXShareManager::shareObjects())
        EXPECT_NE(object->serviceType, QXShareManager::NSSharingServiceNameComposeEmail);
    EXPECT_FALSE(QXShareManager::isMailDefaultApplication());
}

// Opens the popup with two extra services registered, checks its titles and saves a picture of it.
// The services go into the manager's shared list, which the fixture resets.
TEST_F(ShareModelTest, ThePopupScreenshot)
{
    KRCommon::loadUIPropertiesFromFile(testsupport::sourceDir() + QStringLiteral("/Resources/UIProperties.plist"));
    QXApplicationAppearance::apply();
    QXShareManager::addSharingWithIdentifier(QStringLiteral("500px"), QStringLiteral("500px"), QStringLiteral("500px_logo"),
                                             QStringLiteral("share_500px"), {});
    QXShareManager::addSharingWithIdentifier(QStringLiteral("SmugMug"), QStringLiteral("SmugMug"),
                                             QStringLiteral("share_smugmug_icon"), QStringLiteral("share_smugmug"), {});
    QXZevShareModel model;
    QWidget window;
    window.resize(400, 300);
    auto* button = new QWidget(&window);
    button->setGeometry(300, 10, 40, 24);
    window.show();
    model.showSharePopupFromView(button, {});
    QX2018ShareMenuController* popup = model.shareController();
    ASSERT_EQ(popup->items().front()->title(), QStringLiteral("Export to Image..."));
    QStringList titles;
    for (const auto& item : popup->items())
        titles << item->title();
    EXPECT_TRUE(titles.contains(QStringLiteral("500px")));
    EXPECT_TRUE(titles.contains(QStringLiteral("SmugMug")));
    // Gives the popup time to be laid out and painted before it is grabbed.
    testsupport::spinEventLoop(50);
    const QString dir = testsupport::screenshotFolder();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != &window && widget->width() > 50)
            widget->grab().save(dir + QStringLiteral("/share-popup.png"));
    popup->close();
}

// The export row's button runs the item's action, also one set after the row was made.
TEST(ExportToImageItem, TheButtonRunsTheItemsCurrentAction)
{
    QXExportToImageItem item(QStringLiteral("Export…"));
    int first = 0, second = 0;
    item.setAction([&](QXSuperMenuItem&) { ++first; });
    QWidget parent;
    ASSERT_TRUE(item.createView(&parent));
    ASSERT_TRUE(item.exportButton());
    EXPECT_EQ(item.exportButton()->text(), QStringLiteral("Export…"));
    item.exportButton()->click();
    // The action is replaced while the row and its button stay the same. A button that had kept
    // the action from createView would bring first to 2 and leave second at 0.
    item.setAction([&](QXSuperMenuItem&) { ++second; });
    item.exportButton()->click();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}
