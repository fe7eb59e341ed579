// The document road of a host's round trip, through the application's document controller:
// which files open, what the host's preset does after the load, how a failed load ends and
// what the File menu offers.
#include "AppShellTestSupport.h"

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Export/QXZevShareModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Platform/QXPropertyList.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using appshelltest::shownAlert;

using PM = QXSPluginModeManager;

// Runs the document controller in the test process as a host would start it, with the host's files
// in a temporary folder. A test calls start() before it uses the controller. One that starts again
// resets the controller first, since start() builds the new one before the assignment lets the old
// one go.
class PluginModeRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appshelltest::resetWindowDefaults();
        // Marks the onboarding as already seen, so it does not come up in front of the windows
        // under test.
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
        // Counts the calls that would otherwise end the process, which lets a test see both that
        // the host's edit was cancelled and how often.
        PM::setTerminatorForTesting([this] { ++cancels; });
    }
    void TearDown() override
    {
        if (controller) {
            // Goes over a copy, because closing a document can change the controller's own list
            // during the loop.
            for (const auto& document : std::vector(controller->documents()))
                document->close();
            // Lets work put off by the closing run while the controller still exists.
            testsupport::spinEventLoop(20);
            controller.reset();
        }
        // The manager, its terminator and the load failure ending outlive the fixture, and the
        // terminator holds `this`, so all three are put back here.
        PM::resetSharedManagerForTesting({});
        PM::setTerminatorForTesting({});
        QXDocument::setLoadFailureEnding({});
    }
    // The application as a host starts it: the manager over `arguments`, then the controller.
    void start(const QStringList& arguments)
    {
        // "app" takes the place of the program's name, which comes first in an argument list. The
        // manager is set before the controller is made, so the controller finds the host's
        // arguments from the start.
        PM::resetSharedManagerForTesting(QStringList { "app" } + arguments);
        controller = std::make_unique<QXZevDocumentController>();
        // Does nothing on a quit, so that the controller cannot end the test run.
        controller->setQuitApplication([] { });
    }
    QString jpeg(const QString& name) { return appshelltest::writeJpeg(folder.path(), name); }
    // Writes to the same path each time, so a second call within a test replaces the earlier
    // preset.
    QString presetFile(const QVariantMap& content)
    {
        const QString path = folder.filePath("host.qtp");
        EXPECT_TRUE(QXPropertyList::writeFile(path, content));
        return path;
    }
    // Runs the event loop until the first document has loaded, for ten seconds at most. After that
    // it returns the first document as it stands, or null when there is none, which the callers
    // check before they go on.
    std::shared_ptr<QXDocument> loadedDocument()
    {
        testsupport::waitUntil([this] {
            return !controller->documents().empty() && controller->documents().front()->documentLoaded();
        }, 10000);
        return controller->documents().empty() ? nullptr : controller->documents().front();
    }

    QTemporaryDir folder;
    std::unique_ptr<QXZevDocumentController> controller;
    int cancels = 0;
};

TEST_F(PluginModeRoadTest, TheHostsBracketsReplaceTheFilesHandedOver)
{
    // Three files compete: host.jpg and bracket.jpg from the arguments and dropped.jpg handed over
    // afterwards. One document must come of it, holding bracket.jpg.
    const QString host = jpeg("host.jpg"), bracket = jpeg("bracket.jpg"), dropped = jpeg("dropped.jpg");
    start({ host, bracket, "-QXLightroomPluginOwner", "-QXPluginMode" });
    controller->applicationOpenFiles({ dropped });
    const auto document = loadedDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(QFileInfo(document->originalImagePath()).fileName(), QStringLiteral("bracket.jpg"));
    EXPECT_EQ(controller->documents().size(), 1u);
}

TEST_F(PluginModeRoadTest, AKeptProjectOpensOnceAndUnreadableDataOpensTheHostsImage)
{
    const QString host = jpeg("host.jpg");
    // The data begins with the signature of a zip archive but no archive follows, so it is found
    // as project data and fails only when it is read.
    const QString preset = presetFile({ { PM::ProjectDataKey, QByteArray("PK\x03\x04 not a project") } });
    start({ host, "-QXPresetPath", preset, "-QXPhotoshopPluginOwner", "-QXPluginMode" });
    // Without this the test could pass by opening the image in the plain way, with no project ever
    // tried.
    ASSERT_TRUE(PM::sharedManager().psSmartObjectDataExists());
    controller->applicationOpenFiles({ host });
    const auto document = loadedDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->originalImagePath(), QFileInfo(host).absoluteFilePath()) << "never an empty document";
    // A file handed over later must neither open a second document nor replace the first. The wait
    // gives a wrong open time to show itself.
    controller->applicationOpenFiles({ jpeg("later.jpg") });
    testsupport::spinEventLoop(300);
    EXPECT_EQ(controller->documents().size(), 1u);
    EXPECT_EQ(controller->documents().front(), document);
}

TEST_F(PluginModeRoadTest, TheHostsPresetIsAppliedOnlyForLightroomWithNameAndId)
{
    // A start without arguments serves only to read the shipped presets; the controller goes again
    // before the cases make their own.
    start({});
    const auto presets = QXPresetService::allPresets();
    ASSERT_FALSE(presets.isEmpty()) << "the shipped presets";
    const auto wanted = presets.first();
    controller.reset();

    // Only the first case meets every condition. The second lacks the identifier, the third has
    // both keys but fits no shipped preset, and the fourth repeats the first preset under another
    // owner.
    struct Case {
        const char* owner;
        QVariantMap preset;
        bool applied;
    };
    const Case cases[] = {
        { "-QXLightroomPluginOwner", { { PM::PresetNameKey, wanted->name() }, { PM::PresetIDKey, wanted->uuid() } }, true },
        { "-QXLightroomPluginOwner", { { PM::PresetNameKey, wanted->name() } }, false },
        { "-QXLightroomPluginOwner", { { PM::PresetNameKey, "Gone" }, { PM::PresetIDKey, "5D0C1AB4-0000-4000-8000-000000000000" } }, false },
        { "-QXPhotoshopPluginOwner", { { PM::PresetNameKey, wanted->name() }, { PM::PresetIDKey, wanted->uuid() } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " " + QStringList(c.preset.keys()).join(',').toStdString());
        start({ jpeg("host.jpg"), "-QXPresetPath", presetFile(c.preset), c.owner, "-QXPluginMode" });
        // The list is empty on purpose: the file to open comes from the host's arguments, by way
        // of the manager.
        controller->openLaunchDocuments({});
        const auto document = loadedDocument();
        ASSERT_TRUE(document);
        const auto layer = std::dynamic_pointer_cast<QXIPLayer>(document->imageProcessor()->activeLayer());
        ASSERT_TRUE(layer);
        // An expected preset is waited for and ends the wait as soon as it arrives. One that must
        // not come has no such signal, so a fixed 300 ms is allowed for it to turn up wrongly.
        if (c.applied)
            EXPECT_TRUE(testsupport::waitUntil([&] { return layer->presetUUID() == wanted->uuid(); }, 5000));
        else
            testsupport::spinEventLoop(300);
        EXPECT_EQ(layer->presetUUID() == wanted->uuid(), c.applied);
        // A load on its own leaves one level of history at most, so more than one means that the
        // preset was recorded on top of it.
        EXPECT_EQ(document->historyManager()->levelsOfHistory() > 1, c.applied) << "the preset is one undoable step";
        EXPECT_FALSE(document->appState()->needValidatePresetGroup);
        // Each case must leave no document or controller behind, or the next start() would find
        // the old document at the front of the list.
        for (const auto& open : std::vector(controller->documents()))
            open->close();
        testsupport::spinEventLoop(20);
        controller.reset();
    }
}

TEST_F(PluginModeRoadTest, AFailedLoadCancelsTheHostsEditAndOutsideShowsTheOpenPanel)
{
    QFile broken(folder.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    const auto failLoad = [&] {
        controller->applicationWillFinishLaunching();
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(broken.fileName()), true, {});
        // The load fails some time after the call returns, so the alert is waited for; pressing
        // its button is what lets the failure run to its ending.
        ASSERT_TRUE(testsupport::waitUntil([] { return shownAlert() != nullptr; }, 10000));
        shownAlert()->buttons().first()->click();
    };

    // In plug-in mode, by the application's ending and by the document's own.
    for (const bool installed : { true, false }) {
        SCOPED_TRACE(installed ? "the application's ending" : "the document's own ending");
        // The count belongs to the fixture and runs on through the test, so it starts from zero
        // for each pass; otherwise the second pass would reach 2.
        cancels = 0;
        start({ broken.fileName(), "-QXPhotoshopPluginOwner", "-QXPluginMode" });
        controller->setPluginMode(true);
        failLoad();
        if (!installed)
            QXDocument::setLoadFailureEnding({});
        EXPECT_TRUE(testsupport::waitUntil([this] { return cancels == 1; }, 2000));
        controller.reset();
    }

    cancels = 0;
    start({});
    controller->setPluginMode(false);
    bool panelShown = false;
    // The open panel is modal and may hold the code below in its own event loop. A timer still
    // fires inside that loop, so it can note the panel and dismiss it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* panel = dynamic_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            panelShown = true;
            panel->reject();
        }
    });
    poll.start(20);
    failLoad();
    EXPECT_TRUE(testsupport::waitUntil([&] { return panelShown; }, 2000));
    // Without a host there is no edit to cancel, so the failed load must leave the terminator
    // alone.
    EXPECT_EQ(cancels, 0);
}

TEST_F(PluginModeRoadTest, TheHostsImageOpensUnderItsNameWithApplyAndCancel)
{
    start({ jpeg("x.tiff.jpg"), "-QXPluginOriginalImageName", "Photo.psd", "-QXPhotoshopPluginOwner", "-QXPluginMode" });
    controller->openLaunchDocuments({});
    const auto document = loadedDocument();
    ASSERT_TRUE(document);
    QWidget* window = document->windowForSheet();
    ASSERT_TRUE(window);
    window->resize(1100, 700);
    // The name joins two sources: "Photo" from the host's Photo.psd and "jpg" from the file handed
    // over, x.tiff.jpg. It is waited for, as it may be set after the load.
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->displayName() == QStringLiteral("Photo.jpg"); }, 3000))
        << document->displayName().toStdString();
    QList<QAbstractButton*> buttons;
    // Only visible buttons count, so hidden ones with the same text elsewhere in the window do not
    // disturb the expected two.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && (button->text() == QStringLiteral("Apply") || button->text() == QStringLiteral("Cancel")))
            buttons << button;
    EXPECT_EQ(buttons.size(), 2) << "the top bar's Apply and Cancel";
    testsupport::spinEventLoop(300);
    // Nothing compares the picture; the check is that it can be saved, for a person to look at.
    EXPECT_TRUE(window->grab().save(appshelltest::screenshotPath(QStringLiteral("plugin-mode-editor.png"))));
}

TEST_F(PluginModeRoadTest, ExportAndShareLeaveTheFileMenuWhereThereIsNothingToExport)
{
    // Looks through the menu afresh on every call, because the items are expected to leave it and
    // not merely to be disabled. A missing File menu counts as a missing item.
    const auto fileMenuHas = [](qint64 tag) {
        for (QAction* item : QXMainMenuController::shared().mainMenu()->actions())
            if (qxmenu::tag(item) == QXZevShareModel::kFileMenuTag && item->menu())
                return qxmenu::itemWithTag(item->menu(), tag) != nullptr;
        return false;
    };
    start({});
    controller->setPluginMode(false);
    const auto document = controller->openUntitledDocumentAndDisplay(true, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeLoad; }, 5000));
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(fileMenuHas(QXZevShareModel::kExportItemTag)) << "the start screen";
    EXPECT_FALSE(fileMenuHas(QXZevShareModel::kShareItemTag));

    // The image must load into the document that showed the start screen: the wait below is on
    // that same `document`, which a separate new one would leave in load mode.
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(jpeg("image.jpg")), true, {});
    ASSERT_TRUE(loadedDocument());
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeHand; }, 5000));
    // The menu may follow the change of mode a little later, so the first item is waited for; the
    // second must be there by then too.
    EXPECT_TRUE(testsupport::waitUntil([&] { return fileMenuHas(QXZevShareModel::kExportItemTag); }, 2000)) << "editing";
    EXPECT_TRUE(fileMenuHas(QXZevShareModel::kShareItemTag));
}

} // namespace

namespace {

// Plug-in mode's Cancel, from the host's file to the end: the top bar's Cancel ends the edit
// once, writes nothing over the host's file (so the host, which takes the file back only when
// it changed, gets no result) and leaves nothing beside it.
TEST_F(PluginModeRoadTest, CancelEndsTheEditOnceAndLeavesTheHostsFileAsHandedOver)
{
    const QString host = jpeg("host.jpg");
    QFile handed(host);
    ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
    const QByteArray before = handed.readAll();
    handed.close();
    // Listed before the program starts, so that a file left beside the host's image shows up as a
    // difference at the end.
    const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files);
    start({ host, "-QXPhotoshopPluginOwner", "-QXPluginMode" });
    controller->openLaunchDocuments({});
    const auto document = loadedDocument();
    ASSERT_TRUE(document);
    QWidget* window = document->windowForSheet();
    ASSERT_TRUE(window);
    window->resize(1100, 700);
    // An edit that Apply would write.
    document->imageProcessor()->rotateFlip(0);
    testsupport::spinEventLoop(200);
    QAbstractButton* cancel = nullptr;
    // The top bar may not be ready as soon as the document has loaded, so the search is repeated
    // until a visible Cancel is found.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Cancel"))
                cancel = button;
        return cancel != nullptr;
    }, 3000));
    cancel->click();
    EXPECT_TRUE(testsupport::waitUntil([this] { return cancels == 1; }, 3000));
    EXPECT_FALSE(cancel->isEnabled()) << "a second click cannot end it again";
    // Once the first cancel has been counted, a further 300 ms gives a second one the chance to
    // appear before the count is checked again.
    testsupport::spinEventLoop(300);
    EXPECT_EQ(cancels, 1);
    ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
    // Compares the content byte for byte, so a rewrite that kept the name and the size would still
    // be noticed.
    EXPECT_EQ(handed.readAll(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), filesBefore);
}

} // namespace
