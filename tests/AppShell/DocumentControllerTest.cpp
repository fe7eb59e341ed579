/*
 * Runs the document controller through launching, opening, dropping, saving and quitting, with
 * real documents and windows. The fixture makes a new controller for each test and replaces its
 * quit action with a counter, so the test process goes on. Opening has two routes:
 * openDocumentWithContentsOfURL calls back before it returns, while applicationOpenFiles opens
 * after a delay, so tests of the second wait for the result. In both cases the picture itself
 * loads later, and tests that need it wait for the load as well.
 */
#include "AppShellTestSupport.h"

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Document/QXZevDocument.h"
#include "Frameworks/QXServices/UI/Common/Neighbours/QXKeyboardPluginController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Helpers/QXZipArchive.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "Platform/QXNotificationObserver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using appshelltest::shownAlert;

// Waits up to three seconds for a message box and clicks the button whose text equals the title
// exactly. It returns false when no box comes up or none of its buttons has that text.
bool clickAlertButton(const QString& title)
{
    if (!testsupport::waitUntil([] { return shownAlert() != nullptr; }, 3000))
        return false;
    for (QAbstractButton* button : shownAlert()->buttons())
        if (button->text() == title) {
            // The function returns straight after the click, as the click may close the box whose
            // buttons are being walked.
            button->click();
            return true;
        }
    return false;
}

// Stands in for the console link: hears every mode it is told.
class ModeRecorder : public QXKeyboardPluginControllerProtocol {
public:
    void setDelegate(QXKeyboardPluginControllerDelegate*) override { }
    void updateMode(quint64 mode) override { modes.push_back(mode); }
    std::vector<quint64> modes;
};

// Gives each test a controller without documents, outside plug-in mode, and a temporary folder
// that is deleted with the fixture.
class DocumentControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appshelltest::resetWindowDefaults();
        // Not a first run: a first run shows the onboarding instead of the start screen.
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
        controller = std::make_unique<QXZevDocumentController>();
        controller->setPluginMode(false);
        // The controller calls this where the application would end. Counting the calls lets a
        // test check that quitting was reached, and reached once.
        controller->setQuitApplication([this] { ++quits; });
    }
    void TearDown() override
    {
        // Walks a copy, because closing a document changes the controller's own list.
        for (const auto& document : std::vector(controller->documents()))
            document->close();
        // Lets work that the closing left in the event queue run while the controller still
        // exists.
        testsupport::spinEventLoop(20);
        controller.reset();
    }

    std::unique_ptr<QXZevDocumentController> controller;
    QTemporaryDir folder;
    int quits = 0;
};

TEST_F(DocumentControllerTest, TheUntitledDocumentShowsTheStartScreenInAWindowOfItsOwn)
{
    const auto document = controller->openUntitledDocumentAndDisplay(true, nullptr);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->appState()->currentMode(), QXDocumentController::kModeStartScreen);
    auto* controllerOfWindow = QXDocumentController::windowControllerOf(*document);
    ASSERT_NE(controllerOfWindow, nullptr);
    EXPECT_TRUE(controllerOfWindow->window()->isVisible());
    EXPECT_EQ(controllerOfWindow->mainModel(), document);
    EXPECT_EQ(controller->currentMainModel(), document);
}

TEST_F(DocumentControllerTest, CancellingTheOpenPanelShowsTheStartScreenOnlyWhenNothingIsOpen)
{
    // The open panel is modal and blocks openDocument, so its cancelling must be scheduled
    // beforehand. The timer fires inside the panel's own event loop; if some other modal widget or
    // none is up, it does nothing.
    const auto cancelPanel = [] {
        QTimer::singleShot(50, [] {
            if (auto* panel = dynamic_cast<QFileDialog*>(QApplication::activeModalWidget()))
                panel->reject();
        });
    };
    cancelPanel();
    controller->openDocument();
    ASSERT_EQ(controller->documents().size(), 1u);
    EXPECT_EQ(controller->documents().front()->appState()->currentMode(), QXDocumentController::kModeStartScreen);

    // Now the start-screen document from the first round is open, so cancelling again must leave
    // the count at one.
    cancelPanel();
    controller->openDocument();
    EXPECT_EQ(controller->documents().size(), 1u);
}

TEST_F(DocumentControllerTest, QuitWithTwoDocumentsAndNoChangesAsksNothing)
{
    controller->openUntitledDocumentAndDisplay(true, nullptr);
    controller->openUntitledDocumentAndDisplay(true, nullptr);
    ASSERT_EQ(controller->documents().size(), 2u);
    controller->quit();
    EXPECT_EQ(shownAlert(), nullptr) << "nothing to review";
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_EQ(quits, 1);
}

// A document made elsewhere (a merged HDR picture) is titled by its picture, as its top bar is.
TEST_F(DocumentControllerTest, ADisplayedDocumentIsTitledByItsPicture)
{
    controller->openUntitledDocumentAndDisplay(true, nullptr);
    // This document is created outside the controller and has no window of its own until
    // displayDocument gives it one.
    const auto merged = QXDocument::create<QXZevDocument>();
    merged->setURL(QUrl::fromLocalFile(appshelltest::writeJpeg(folder.path(), QStringLiteral("IMG_0002.jpg"), 120, 80)));
    controller->displayDocument(merged);
    QWidget* window = merged->windowForSheet();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("IMG_0002.jpg"));
    EXPECT_EQ(merged->displayName(), QStringLiteral("IMG_0002.jpg"));
}

TEST_F(DocumentControllerTest, QuitWithOneDocumentClosesItAndQuits)
{
    controller->openUntitledDocumentAndDisplay(true, nullptr);
    int announced = 0;
    // With a null sender the observer hears the notification from any object. It must exist before
    // quit, which posts the notification during the call.
    QXNotificationObserver willTerminate(QXDocumentController::kQXApplicationWillTerminateNotification, nullptr,
        [&](const QXNotification&) { ++announced; });
    controller->quit();
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(announced, 1);
}

TEST_F(DocumentControllerTest, InPluginModeASecondOpenIsDroppedAndItsCallerHearsWhy)
{
    controller->setPluginMode(true);
    const QUrl first = QUrl::fromLocalFile(appshelltest::writeJpeg(folder.path(), QStringLiteral("host.jpg")));
    const QUrl second = QUrl::fromLocalFile(appshelltest::writeJpeg(folder.path(), QStringLiteral("other.jpg")));
    std::shared_ptr<QXDocument> opened;
    // The callback runs before the call returns, so the result can be checked on the next line
    // without waiting.
    controller->openDocumentWithContentsOfURL(first, true,
        [&](const std::shared_ptr<QXDocument>& document, bool, const QXError&) { opened = document; });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(controller->pluginDocumentOpened());
    bool called = false;
    QXError dropped;
    // The refused open still has to call back, with a null document and the error code. A caller
    // that heard nothing could not tell a dropped file from a slow one.
    controller->openDocumentWithContentsOfURL(second, true,
        [&](const std::shared_ptr<QXDocument>& document, bool, const QXError& error) {
            called = true;
            EXPECT_FALSE(document);
            dropped = error;
        });
    EXPECT_TRUE(called);
    EXPECT_EQ(dropped.code(), QXDocumentController::DroppedInPluginMode);
    EXPECT_EQ(controller->documents().size(), 1u);
    // Asking for an untitled document in plug-in mode hands back the one already open and does not
    // add a second.
    EXPECT_EQ(controller->openUntitledDocumentAndDisplay(true, nullptr), controller->documents().back())
        << "plug-in mode keeps one document";
}

TEST_F(DocumentControllerTest, APackFirstIsInstalledOnlyAfterConfirmingAndTheImageIsNotOpened)
{
    // A presenter that does nothing keeps the preset service's own messages off the screen. The
    // confirmation clicked below is a separate message box.
    QXPresetService::setAlertPresenter([](const QString&, const QString&, const QString&) { });
    const QString content = folder.filePath(QStringLiteral("content"));
    QDir().mkpath(content);
    // Builds a small pack by hand: an information file naming the group "Vivid" and one preset
    // with a single adjustment layer, zipped together as Vivid.zvpack.
    ASSERT_TRUE(QXPropertyList::writeFile(content + QStringLiteral("/PresetsInfo.plist"),
        QVariantMap { { QStringLiteral("GroupName"), QStringLiteral("Vivid") } }, QXPropertyList::Format::Xml));
    const QVariantMap preset { { QXPreset::kAdjustmentLayersKey,
                                   QVariantList { QVariantMap { { QStringLiteral("Identifier"), QStringLiteral("DevelopAdjustmentLayer") } } } },
        { QXPreset::kIdentifierKey, QStringLiteral("A.zvp") } };
    ASSERT_TRUE(QXPropertyList::writeFile(content + QStringLiteral("/A.zvp"), preset, QXPropertyList::Format::Xml));
    const QString pack = folder.filePath(QStringLiteral("Vivid.zvpack"));
    ASSERT_TRUE(QXZipArchive::createFromFolder(content, pack));
    const QString image = appshelltest::writeJpeg(folder.path(), QStringLiteral("photo.jpg"));

    // The pack comes first in the list and decides how the whole drop is treated; the photo behind
    // it is left out.
    controller->applicationOpenFiles({ pack, image });
    EXPECT_TRUE(controller->isOpenByDrag());
    EXPECT_TRUE(QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Vivid")).isEmpty())
        << "nothing is installed before the user agrees";
    EXPECT_TRUE(clickAlertButton(QStringLiteral("Install")));
    EXPECT_EQ(QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Vivid")).size(), 1);
    // Waits three times the opening delay. Had the photo been scheduled after all, its document
    // would be there by now.
    testsupport::spinEventLoop(3 * QXDocumentController::kOpenDelayMs);
    EXPECT_TRUE(controller->documents().empty());
    QXPresetService::setAlertPresenter({});
}

TEST_F(DocumentControllerTest, OpenPanelOffersEveryDocumentTypeButThePack)
{
    // A preset file is among the offered types, although a pack of presets is not.
    const QStringList extensions = QXDocumentController::openPanelExtensions();
    for (const char* offered : { "jpg", "tiff", "dng", "zvrn", "zvp" })
        EXPECT_TRUE(extensions.contains(QString::fromLatin1(offered))) << offered;
    EXPECT_FALSE(extensions.contains(QStringLiteral("zvpack")));
}

} // namespace

namespace {

// A document is handed out before its picture has been read, so tests that need the content wait
// here. The result is false when the time runs out.
bool waitForLoad(const std::shared_ptr<QXDocument>& document, int timeoutMs = 20000)
{
    return testsupport::waitUntil([&] { return document->documentLoaded(); }, timeoutMs);
}

TEST_F(DocumentControllerTest, ThreeImagesDroppedOnTheStartScreenOpenInOrderAMomentLater)
{
    const auto startScreen = controller->openUntitledDocumentAndDisplay(true, nullptr);
    QStringList paths;
    for (const char* name : { "first.jpg", "second.jpg", "third.jpg" })
        paths << appshelltest::writeJpeg(folder.path(), QString::fromLatin1(name));
    controller->applicationOpenFiles(paths);
    EXPECT_TRUE(controller->isOpenByDrag());
    // The one document at this point is the start screen; applicationOpenFiles has only scheduled
    // the images.
    EXPECT_EQ(controller->documents().size(), 1u) << "nothing opens before the delay";
    EXPECT_TRUE(startScreen->originalImagePath().isEmpty());
    // Three documents and not four, because the first image goes into the start-screen document
    // and just the other two need new ones.
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().size() == 3; }, 3000));
    const auto& documents = controller->documents();
    EXPECT_EQ(documents[0], startScreen) << "the start-screen document takes the first image";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(documents[i]->originalImagePath(), paths[int(i)]) << i;
    EXPECT_NE(documents[1]->windowForSheet(), documents[0]->windowForSheet());
    EXPECT_NE(documents[2]->windowForSheet(), documents[1]->windowForSheet());
    // The newest entry is at the front, so after opening in order the third image comes first. A
    // list with no entries would give an empty URL here and fail the comparison.
    EXPECT_EQ(controller->recentDocumentURLs().value(0), QUrl::fromLocalFile(paths[2]));
    for (const auto& document : documents)
        EXPECT_TRUE(waitForLoad(document)) << document->originalImagePath().toStdString();
}

// A photo opened through the controller and written as the project "package.zvrn" in `folder`;
// the opened photo's document, null (with the reason reported) when that failed.
std::shared_ptr<QXDocument> openPhotoAndWriteProject(QXZevDocumentController& controller, const QTemporaryDir& folder)
{
    // The photo must be loaded before it is written as a project. Failures are reported with
    // ADD_FAILURE, because fatal assertions cannot be used in a function that returns a value; the
    // caller checks for null.
    const QString image = appshelltest::writeJpeg(folder.path(), QStringLiteral("photo.jpg"));
    std::shared_ptr<QXDocument> source;
    controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(image), true,
        [&](const std::shared_ptr<QXDocument>& document, bool, const QXError&) { source = document; });
    if (!source || !waitForLoad(source)) {
        ADD_FAILURE() << "the photo did not load";
        return nullptr;
    }
    QXError error;
    if (!source->writeToURL(QUrl::fromLocalFile(folder.filePath(QStringLiteral("package.zvrn"))),
            QXDocumentController::kDocumentType, &error)) {
        ADD_FAILURE() << error.localizedDescription().toStdString();
        return nullptr;
    }
    return source;
}

TEST_F(DocumentControllerTest, AZippedProjectIsReadFromItsUnpackedCopy)
{
    const auto source = openPhotoAndWriteProject(*controller, folder);
    ASSERT_TRUE(source);
    const QString package = folder.filePath(QStringLiteral("package.zvrn"));
    const QString zipped = folder.filePath(QStringLiteral("zipped.zvrn"));
    ASSERT_TRUE(QXZipArchive::createFromFolder(package, zipped));
    // An unzipped project is a folder. This makes sure that the file opened next is a plain file
    // and so takes the zip route.
    ASSERT_TRUE(QFileInfo(zipped).isFile());

    std::shared_ptr<QXDocument> reopened;
    QXError openError;
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(zipped), true,
        [&](const std::shared_ptr<QXDocument>& document, bool, const QXError& e) {
            reopened = document;
            openError = e;
        });
    ASSERT_TRUE(reopened) << openError.localizedDescription().toStdString();
    EXPECT_NE(reopened, source);
    // The document keeps the address of the zip file, not that of the unpacked copy, while its
    // picture path shows that the content was found.
    EXPECT_EQ(reopened->fileURL(), QUrl::fromLocalFile(zipped));
    EXPECT_FALSE(reopened->originalImagePath().isEmpty());
}

// A project opened through a link is the project it names: found open under either name, and
// saved into the project while the link stays a link.
TEST_F(DocumentControllerTest, AProjectOpenedThroughALinkIsSavedWhereTheLinkPoints)
{
    ASSERT_TRUE(openPhotoAndWriteProject(*controller, folder));
    const QString package = folder.filePath(QStringLiteral("package.zvrn"));
    QXError error;
    const QString link = folder.filePath(QStringLiteral("link.zvrn"));
    ASSERT_TRUE(QFile::link(package, link));

    std::shared_ptr<QXDocument> opened;
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(link), true,
        [&](const std::shared_ptr<QXDocument>& document, bool, const QXError& e) {
            opened = document;
            error = e;
        });
    ASSERT_TRUE(opened) << error.localizedDescription().toStdString();
    // The link is resolved on opening: the document carries the address of the package itself,
    // though it was opened as link.zvrn.
    EXPECT_EQ(opened->fileURL(), QUrl::fromLocalFile(package));
    ASSERT_TRUE(waitForLoad(opened));
    bool alreadyOpen = false;
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(package), true,
        [&](const std::shared_ptr<QXDocument>&, bool already, const QXError&) { alreadyOpen = already; });
    EXPECT_TRUE(alreadyOpen) << "the project itself is the document already open";

    // The save writes the package anew: a stray file in the old one goes.
    const QString stray = package + QStringLiteral("/stray");
    ASSERT_TRUE(qxfile::atomicWrite(stray, "old"));
    // An empty value means that the callback has not run yet, which a plain bool could not tell
    // from a save that failed. The wait ends on either outcome, and the check after it looks at
    // the result.
    std::optional<bool> saved;
    opened->saveToURL(opened->fileURL(), QXDocumentController::kDocumentType,
        [&](bool done, const QXError&) { saved = done; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.has_value(); }, 10000));
    EXPECT_TRUE(*saved);
    // A save that wrote to the link's own path could replace it with a package. The link must
    // survive and still point to the same place.
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), package);
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/Contents/Info.plist")));
    EXPECT_FALSE(QFileInfo::exists(stray)) << "the project itself was saved";
}

TEST_F(DocumentControllerTest, AFileThatIsNeitherPackageNorZipIsRefusedWithoutAWindow)
{
    const QString broken = folder.filePath(QStringLiteral("broken.zvrn"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project");
    file.close();
    // Opens a start screen first, to see that the failed open neither takes over that document nor
    // adds another.
    controller->openUntitledDocumentAndDisplay(true, nullptr);
    QXError error;
    std::shared_ptr<QXDocument> opened;
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(broken), true,
        [&](const std::shared_ptr<QXDocument>& document, bool, const QXError& e) {
            opened = document;
            error = e;
        });
    EXPECT_FALSE(opened);
    // The extension says project but the content is neither a folder nor an archive, so the error
    // names an unreadable project.
    EXPECT_EQ(error.code(), QXDocumentController::CannotReadProject);
    ASSERT_EQ(controller->documents().size(), 1u);
    EXPECT_TRUE(controller->documents().front()->originalImagePath().isEmpty()) << "the start screen stays";
}

// Launch, the start screen, an image opened and shown loaded, then quit.
TEST_F(DocumentControllerTest, TheConsoleHearsTheModeAtTheStartAndEndOfEveryTransit)
{
    const auto console = std::make_shared<ModeRecorder>();
    // Installs the recorder for the whole process. The modes go to it from here until null is
    // installed at the end.
    QXKeyboardPluginControllerProtocol::install(console);
    controller->modeDidChange();
    EXPECT_EQ(console->modes, std::vector<quint64>({ 0 })) << "no document: mode 0";

    controller->applicationDidFinishLaunching();
    bool loaded = false;
    const QString image = appshelltest::writeJpeg(folder.path(), QStringLiteral("console.jpg"), 300, 200);
    controller->applicationOpenFiles({ image });
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().size() == 1u; }, 5000));
    const auto document = controller->documents().front();
    // The observer is attached as soon as the document exists, ahead of the end of its load. The
    // wait then asks for the load and for the hand mode, since the change of mode can end after
    // the load.
    QXNotificationObserver didLoad(QStringLiteral("kQXDocumentDidLoad"), document->documentObject(),
        [&](const QXNotification&) { loaded = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded && document->appState()->currentMode() == QXModeHand; }, 20000));
    ASSERT_FALSE(console->modes.empty());
    EXPECT_EQ(console->modes.back(), quint64(QXModeHand)) << "the end of the transit into editing";

    // A later transit: "in transit" at its start (no console layout has it), the mode it reached at its end.
    console->modes.clear();
    bool ended = false;
    // Listens to this document's state object alone, so the end of a transit elsewhere would not
    // count.
    QXNotificationObserver end(QXAppStateService::kQXTransitEndNotification, document->appState().get(),
        [&](const QXNotification&) { ended = true; });
    document->appState()->transitStartWithRelease(QXModeCrop);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended; }, 5000));
    // The exact list matters: one message at the start, one at the end, and nothing twice or in
    // between.
    EXPECT_EQ(console->modes, std::vector<quint64>({ QXModeTransit, QXModeCrop }));
    // Takes the recorder out again, so that later tests do not report their modes to it.
    QXKeyboardPluginControllerProtocol::install(nullptr);
}

TEST_F(DocumentControllerTest, EndToEndLaunchOpenAnImageAndQuit)
{
    controller->applicationDidFinishLaunching();
    // With no files to open, launching leads to one start-screen document.
    controller->openLaunchDocuments({});
    ASSERT_EQ(controller->documents().size(), 1u);
    const auto document = controller->documents().front();
    EXPECT_EQ(document->appState()->currentMode(), QXDocumentController::kModeStartScreen);
    auto* window = dynamic_cast<QXWindow*>(document->windowForSheet());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    bool loaded = false;
    // Here the observer can be attached before opening, because the start-screen document that
    // already exists will take the image. The notification therefore cannot be missed.
    QXNotificationObserver didLoad(QStringLiteral("kQXDocumentDidLoad"), document->documentObject(),
        [&](const QXNotification&) { loaded = true; });
    const QString image = appshelltest::writeJpeg(folder.path(), QStringLiteral("landscape.jpg"), 600, 400);
    controller->applicationOpenFiles({ image });
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }, 20000));
    // Still one document in the same window: the image replaced the start screen and did not open
    // beside it.
    EXPECT_EQ(controller->documents().size(), 1u);
    EXPECT_EQ(window->mainModel(), document);
    auto* shown = dynamic_cast<QXMainViewController*>(document->mainViewController());
    ASSERT_NE(shown, nullptr) << "the window shows the document's main view";
    EXPECT_EQ(shown->document(), document);
    window->grab().save(appshelltest::screenshotPath(QStringLiteral("app-shell-loaded.png")));

    // Nothing was edited, so quitting closes the document without a question and reaches the quit
    // action once.
    controller->quit();
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_EQ(quits, 1);
}

} // namespace
