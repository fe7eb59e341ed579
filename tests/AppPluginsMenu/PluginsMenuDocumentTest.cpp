// Plug-in runs from the menu on a document opened by the application's document
// controller; the sample plug-ins go through the helper program.
#include "PluginsMenuFixture.h"

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Application/QXAppShellRegistration.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/PluginHost/Menu/QXPluginsMenu.h"
#include "Classes/PluginHost/QXPSPluginsHelper.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Menus/QXMenuTags.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "fixtures/Fixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>


namespace {

// Runs sample plug-ins through the Plug-ins menu on a really opened document and checks the
// layers, the history and the progress display afterwards. Each test calls openImage for a loaded
// document, notes the layer count and history level, then triggers a menu row or hands a result
// file straight to addResultLayer. Runs finish asynchronously, so the tests poll with waitUntil
// before comparing with the noted values. Plug-ins come either from the open panel handler or from
// recent entries written to the user defaults, and TearDown closes the documents before the
// controller goes.
QString writeJpeg(const QString& folder, const QString& name, int width, int height)
{
    const QString path = QDir(folder).filePath(name);
    fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height));
    return path;
}

class PluginsMenuDocumentTest : public PluginsMenuFixture {
protected:
    void SetUp() override
    {
        QXAppShellRegistration::registerApplicationServices();
        PluginsMenuFixture::SetUp();
    }
    void TearDown() override
    {
        if (controller) {
            // Walks a copy of the list, so a document that leaves the controller while closing
            // cannot upset the loop.
            for (const auto& document : std::vector(controller->documents()))
                document->close();
            // Gives work queued by closing a chance to run while the controller still exists.
            testsupport::spinEventLoop(20);
            controller.reset();
        }
        PluginsMenuFixture::TearDown();
    }

    // Returns a document that is loaded, in hand mode and registering history again. The tests
    // rely on all three: menu rows are off in some other modes, and a history level noted while
    // registration is still disabled would be no sound base for comparison.
    std::shared_ptr<QXDocument> openImage()
    {
        for (const QString& key : {QXWindow::kQXCachedWindowSizeKey, QXWindow::kQXWindowSizeBeforeCloseKey,
                 QXWindow::kQXFirstLaunchKey})
            QXUserDefaults::standard().remove(key);
        // Not a first run: a first run shows the onboarding, which loads the image only when it ends.
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
        controller = std::make_unique<QXZevDocumentController>();
        controller->setPluginMode(false);
        // A quit request made through this handler does nothing, so it cannot end the test
        // program.
        controller->setQuitApplication([] {});
        const QString image = writeJpeg(dir.path(), QStringLiteral("photo.jpg"), 320, 200);
        std::shared_ptr<QXDocument> opened;
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(image), true,
            [&](const std::shared_ptr<QXDocument>& document, bool, const QXError&) { opened = document; });
        // Checked without waiting: the completion callback has to have run by the time the open
        // call returns, although the document's content may still be loading.
        EXPECT_TRUE(opened);
        EXPECT_TRUE(testsupport::waitUntil([&] { return opened && opened->documentLoaded(); }, 20000));
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return opened->appState() && opened->appState()->currentMode() == QXModeHand; }, 5000));
        // The load gives history registration back a moment after it ends.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !opened->historyManager()->disableHistoryRegistration(); }, 5000));
        return opened;
    }

    // Turns the export, which answers through a callback, into a plain call by waiting for that
    // callback. Full image size, sRGB, 8 bits and one fixed pixel format make two renders
    // comparable pixel by pixel.
    static QImage render(QXDocument& document)
    {
        QImage out;
        bool done = false;
        document.generateImageForExport(
            [&](QImage image) {
                out = image.convertToFormat(QImage::Format_RGB888);
                done = true;
            },
            document.imageProcessor()->imageSize(), QXImageColorSpaceSRGB, 8);
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 20000));
        return out;
    }

    // Triggers the plain menu's row titled `title` (in "Other" when asked).
    static bool choose(QMenu& menu, const QString& title, bool inOther = false)
    {
        QMenu* in = &menu;
        if (inOther)
            in = qxmenu::itemWithTag(&menu, H::OtherPluginsTag)->menu();
        // Titles are compared exactly and the first match ends the search, so a duplicate title
        // triggers one row only. False means no such row, which lets a test tell a missing row
        // from a run that had no effect.
        for (QAction* item : in->actions())
            if (item->text() == title) {
                item->trigger();
                return true;
            }
        return false;
    }

    // Null until openImage creates it; TearDown checks for that, as a test may end before a
    // document was opened.
    std::unique_ptr<QXZevDocumentController> controller;
};

} // namespace

TEST_F(PluginsMenuDocumentTest, EndToEndOpenPluginAddsOneInvertedLayerAndUndoTakesItAway)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();
    const QImage before = render(*document);
    ASSERT_FALSE(before.isNull());
    const int layersBefore = int(processor->layers().size());
    const quint64 levelBefore = history->currentLevelOfHistory();

    const QString bundle = sampleBundle(QStringLiteral("Invert"));
    // Answers in place of the file dialog. The path is captured by value because the handler stays
    // installed until TearDown, after this test's locals are gone.
    QXPluginsMenu::setOpenPanelHandler([bundle](QWidget*) { return std::optional<QString>(bundle); });
    QMenu menu;
    QXPluginsMenu::fillMenu(&menu, document);
    ASSERT_TRUE(choose(menu, QXPluginsMenu::OpenPluginTitle, true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(processor->layers().size()) == layersBefore + 1; }, 30000));
    // The new layer can show up before the run is over, so the end of progress is awaited too
    // before the name, active layer and history are checked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(document->windowForSheet()); }, 10000));
    const auto added = processor->layers().back();
    EXPECT_EQ(added->name(), QStringLiteral("Invert layer"));
    EXPECT_EQ(processor->activeIPLayer(), added);
    // The whole run has to count as one history step, which is why a single undo further down is
    // enough to remove the layer.
    EXPECT_EQ(history->currentLevelOfHistory(), levelBefore + 1);
    EXPECT_EQ(history->undoActionName().value_or(QString()), QStringLiteral("New Image Layer: Invert layer"));

    // The export render keeps its last image until the processor says its state changed.
    QImage after;
    // Renders again until the change shows. One pixel is enough to tell: inverting an 8-bit value
    // never gives the same value back, the closest being 127, which becomes 128.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        after = render(*document);
        return after.pixel(0, 0) != before.pixel(0, 0);
    }, 10000));
    ASSERT_EQ(after.size(), before.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(160, 100), QPoint(319, 199)}) {
        // Inversion is 255 minus the old value, give or take 2 for rounding on the way: a red of
        // 200 should come back as 55, and 53 to 57 pass.
        EXPECT_NEAR(qRed(after.pixel(p)), 255 - qRed(before.pixel(p)), 2) << p.x() << "," << p.y();
        EXPECT_NEAR(qBlue(after.pixel(p)), 255 - qBlue(before.pixel(p)), 2) << p.x() << "," << p.y();
    }

    // The next menu lists it first among the recent rows and under "Other".
    QXPluginsMenu::fillMenu(&menu, document);
    // The first nine rows, separators included, are there with or without recent plug-ins, so
    // index 9 is the first recent one.
    EXPECT_EQ(titles(menu).mid(9, 1), QStringList{"Invert"});
    EXPECT_TRUE(titles(*qxmenu::itemWithTag(&menu, H::OtherPluginsTag)->menu()).contains(QStringLiteral("Invert")));

    history->undo();
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(processor->layers().size()) == layersBefore; }, 10000));
    EXPECT_EQ(history->currentLevelOfHistory(), levelBefore);
}

TEST_F(PluginsMenuDocumentTest, ACrashingPluginLeavesTheDocumentAsItWasAndTheNextRunWorks)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();
    const int layersBefore = int(processor->layers().size());
    const quint64 levelBefore = history->currentLevelOfHistory();
    // Stores both plug-ins as recent ones so that they get rows of their own without the open
    // panel. The reset comes after the write, so that the menu is filled from these entries and
    // not from lists held earlier.
    QXUserDefaults::standard().setValue(H::RecentPluginsInfoKey,
        QVariantList{entry(sampleBundle(QStringLiteral("Crash")), QStringLiteral("Crash")),
            entry(sampleBundle(QStringLiteral("Invert")), QStringLiteral("Invert"))});
    H::resetLists();

    // The run shows progress while it lasts: it has ended once progress began and ended.
    int begun = 0, ended = 0;
    // The counters are declared before the observers and so outlive them, as the callbacks hold
    // references to them.
    QXNotificationObserver begins(QXProgress::QXProgressStartProgressForWindow, nullptr, [&](const QXNotification&) { ++begun; });
    QXNotificationObserver ends(QXProgress::QXProgressEndProgressForWindow, nullptr, [&](const QXNotification&) { ++ended; });
    QMenu menu;
    QXPluginsMenu::fillMenu(&menu, document);
    ASSERT_TRUE(choose(menu, QStringLiteral("Crash")));
    // A crashed run adds no layer to wait for, so the progress notifications mark its end.
    // Comparing the counts also covers a run that starts progress more than once: with 2 begun and
    // 1 ended, the wait goes on.
    ASSERT_TRUE(testsupport::waitUntil([&] { return begun > 0 && ended >= begun; }, 30000)) << begun << " " << ended;
    EXPECT_FALSE(QXProgress::isProgressActive(document->windowForSheet()));
    EXPECT_EQ(int(processor->layers().size()), layersBefore);
    EXPECT_EQ(history->currentLevelOfHistory(), levelBefore);

    // Same document and same menu object, filled again: the crash must not keep a later plug-in
    // from adding its layer.
    QXPluginsMenu::fillMenu(&menu, document);
    ASSERT_TRUE(choose(menu, QStringLiteral("Invert")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return int(processor->layers().size()) == layersBefore + 1; }, 30000));
}

TEST_F(PluginsMenuDocumentTest, ARefusedPluginDoesNotRun)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    const int layersBefore = int(document->imageProcessor()->layers().size());
    // Makes the fixture's confirmation handler answer no; it still counts the question.
    agree = false;
    QXUserDefaults::standard().setValue(
        H::RecentPluginsInfoKey, QVariantList{entry(sampleBundle(QStringLiteral("Invert")), QStringLiteral("Invert"))});
    H::resetLists();
    int begun = 0;
    QXNotificationObserver begins(QXProgress::QXProgressStartProgressForWindow, nullptr, [&](const QXNotification&) { ++begun; });
    QMenu menu;
    QXPluginsMenu::fillMenu(&menu, document);
    ASSERT_TRUE(choose(menu, QStringLiteral("Invert")));
    // The refusal is answered before anything is rendered or run: nothing is left to wait for.
    EXPECT_EQ(confirmations, 1);
    // Lets a start that was merely queued come through, so that it would be counted before the
    // check for zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(begun, 0) << "no run began";
    EXPECT_EQ(int(document->imageProcessor()->layers().size()), layersBefore);
}

namespace {

// Finds an alert that is open on screen, or gives null so that it can be polled. The visibility
// test passes over boxes that are closed but not yet deleted.
QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

// A result the layer cannot load: the alert names the file, the history is where the run
// started, no layer was added and the file is gone.
TEST_F(PluginsMenuDocumentTest, AResultThatCannotBeLoadedShowsTheAlertAndLeavesNoStep)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();
    const int layersBefore = int(processor->layers().size());
    const quint64 levelBefore = history->currentLevelOfHistory();
    const std::optional<QString> undoBefore = history->undoActionName();

    const QString result = QDir(dir.path()).filePath(QStringLiteral("result.tiff"));
    QFile garbage(result);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("II*\0 not a picture at all");
    garbage.close();
    // addResultLayer is called here without a plug-in run before it, so the test begins the
    // progress itself; the call is expected to end it, also when loading fails.
    QXProgress::beginProgressForWindow(document->windowForSheet(), QXPluginsMenu::AddingLayerTitle);
    QXPluginsMenu::addResultLayer(*document, result, QStringLiteral("Broken layer"));

    ASSERT_TRUE(testsupport::waitUntil([] { return visibleMessageBox() != nullptr; }, 10000));
    QMessageBox* alert = visibleMessageBox();
    // The alert shows the bare file name in place of the %@ mark, not the whole path.
    EXPECT_EQ(alert->text(), QString(QXPluginsMenu::CannotOpenFormat).replace(QStringLiteral("%@"), QStringLiteral("result.tiff")));
    EXPECT_EQ(alert->informativeText(), QXPluginsMenu::CannotOpenInfo);
    // The alert does not block the test, which finds it by polling and closes it with its first
    // button before looking at the state left behind.
    alert->buttons().first()->click();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(document->windowForSheet()); }, 5000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !history->disableHistoryRegistration(); }, 5000));
    EXPECT_EQ(int(processor->layers().size()), layersBefore);
    EXPECT_EQ(history->currentLevelOfHistory(), levelBefore);
    // Compared as optionals, so having no undo name before must still mean having none afterwards.
    EXPECT_EQ(history->undoActionName(), undoBefore);
    EXPECT_FALSE(history->temporaryHistoryMode());
    // addResultLayer takes charge of the result file and removes it even when no layer came of it.
    EXPECT_FALSE(QFile::exists(result));
}
