/*
 * Walks one batch run through the user interface, from the File menu to the completion sheet. The
 * menu item opens the window owned by the shared batch front; its images page takes the files and
 * leads to the options page, which starts the run. Enabling the process button, finishing the run
 * and closing take time, so the test waits on each of these before its next step.
 */
#include "MainViewTestHelpers.h"
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Batch/UI/Images/QXBatchPreviewController.h"
#include "Classes/Batch/UI/Options/QXZevraneBatchOptionsViewController.h"
#include "Classes/Batch/UI/Progress/QXBatchCompletionWindowController.h"
#include "Classes/Batch/UI/QXZevraneBatchProcessingFront.h"
#include "Classes/Batch/UI/QXZevraneBatchProcessingWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>

using namespace mainviewtest;

namespace {

// Looks the sheet up afresh among the top-level widgets on each call and gives null while none is
// visible, so it can serve as a wait condition.
QXBatchCompletionWindowController* visibleCompletion()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<QXBatchCompletionWindowController*>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

using BatchRoadTest = MainViewTest;

// From the start screen's File menu: the batch window opens, takes two pictures, writes them
// into the chosen folder and says so; closing it leaves the start screen as it was.
TEST_F(BatchRoadTest, TheFileMenuRunsTwoPicturesIntoAFolder)
{
    // Registration comes before the lookup, as the cast below succeeds only if the shared instance
    // is this front.
    QXZevraneBatchProcessingFront::registerAsShared();
    auto* front = dynamic_cast<QXZevraneBatchProcessingFront*>(QXZevraneBatchProcessing::sharedBatchProcessing());
    ASSERT_TRUE(front);
    const auto document = openStartScreen();
    ASSERT_TRUE(document && waitForMode(*document->appState(), QXModeLoad));
    QXMainMenuController& menus = QXMainMenuController::shared();
    QAction* item = menus.itemWithAction(QStringLiteral("batchProcessingAction:"));
    ASSERT_TRUE(item);
    // Brings the item's enabled state up to date; a disabled QAction ignores trigger().
    menus.validateAllMenus();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QXZevraneBatchProcessingWindowController* window = front->windowController();
    ASSERT_TRUE(window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->isVisible(); }));

    const QString out = QDir(folder.path()).filePath(QStringLiteral("out"));
    // The output folder exists before the run starts and is separate from the sources, so a file
    // found in it was written by the batch.
    QDir().mkpath(out);
    QXBatchPreviewController* images = window->batchPreviewViewController();
    images->addURLs({ QUrl::fromLocalFile(writeJpeg(QStringLiteral("first.jpg"), 120, 80)),
                      QUrl::fromLocalFile(writeJpeg(QStringLiteral("second.jpg"), 90, 60)) });
    // The button becomes enabled some time after the files are added, so it is waited for before
    // the press.
    ASSERT_TRUE(testsupport::waitUntil([&] { return images->processButton()->isEnabled(); }, 20000));
    images->processButtonPressed();
    QXZevraneBatchOptionsViewController* optionsPage = window->batchOptionsViewController();
    ASSERT_EQ(window->currentPage(), optionsPage);
    // The options are changed in a local and must be handed back with setBatchOptions before Start
    // is pressed.
    QXBatchOptions options = optionsPage->batchOptions();
    options.setChooseFolder(true);
    options.setOutputFolderPath(out);
    optionsPage->setBatchOptions(options);
    optionsPage->startButtonPressed();
    ASSERT_TRUE(testsupport::waitUntil([&] { return visibleCompletion() != nullptr; }, 60000));
    EXPECT_EQ(visibleCompletion()->completionText(), QStringLiteral("Batch completed successfully"));
    for (const char* name : { "first", "second" }) {
        const QString written = QDir(out).filePath(QString::fromLatin1(name) + QStringLiteral(".jpg"));
        // QImage is null for a missing file as well as an undecodable one, so this checks both:
        // first.jpg must come out as a readable out/first.jpg.
        EXPECT_FALSE(QImage(written).isNull()) << name;
    }
    visibleCompletion()->onOkButton();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !front->batchProcessingShown(); }, 5000));
    EXPECT_EQ(document->appState()->currentMode(), quint64(QXModeLoad));
}

} // namespace
