/*
 * Runs the whole batch window: files go in on the images page, options are set on the next, the
 * progress page works through the run and a completion sheet ends it. The front object opens the
 * window over a parent widget and reports its closing through a handler, which the tests count.
 * Static test hooks stand in for the failure alert and the folder opener. The run ends
 * asynchronously, so tests wait for the visible sheet or the close count.
 */
#include "tests/AppBatch/BatchTestSupport.h"

#include "Classes/Batch/QXZevraneBatchProcessingController.h"
#include "Classes/Batch/UI/Images/QXBatchPreviewController.h"
#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"
#include "Classes/Batch/UI/Options/QXZevraneBatchOptionsViewController.h"
#include "Classes/Batch/UI/Progress/QXBatchCompletionWindowController.h"
#include "Classes/Batch/UI/Progress/QXZevraneBatchProcessViewController.h"
#include "Classes/Batch/UI/Progress/QXZevraneBatchProgressIndicator.h"
#include "Classes/Batch/UI/QXZevraneBatchProcessingFront.h"
#include "Classes/Batch/UI/QXZevraneBatchProcessingWindowController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/QXCoreInjectorService.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

QString screenshot(QWidget* widget, const QString& name)
{
    const QString path = QDir(testsupport::screenshotFolder()).filePath(name);
    widget->grab().save(path);
    return path;
}

class BatchWindowTest : public batchtest::BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // Registered before the test body opens a window, so that the pages are built with the
        // locator in place.
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        parent = std::make_unique<QWidget>();
        parent->resize(1100, 800);
        parent->show();
    }
    void TearDown() override
    {
        // Both hooks are static while the lambdas put into them capture locals of a test by
        // reference. Those locals are gone by now, so a hook left in place would reach dead
        // variables in the next test.
        QXZevraneBatchProcessViewController::setFailurePromptForTesting({});
        QXBatchCompletionWindowController::setFolderOpenerForTesting({});
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) || dynamic_cast<QXBatchCompletionWindowController*>(widget))
                widget->close();
        // The sheets are closed before their parent is destroyed, and the loop then gets 30 ms for
        // work that the closing has posted.
        parent.reset();
        testsupport::spinEventLoop(30);
        BatchTest::TearDown();
    }

    // The pointer to the counter may be null when a test does not care about closing. Otherwise
    // the counter has to outlive the window, because the handler writes to it when the window
    // closes.
    QXZevraneBatchProcessingWindowController* openWindow(QXZevraneBatchProcessingFront& front, int* closed = nullptr)
    {
        front.setParentWindow(parent.get());
        front.showBatchProcessingIfNeeded([closed] {
            if (closed)
                ++*closed;
        });
        return front.windowController();
    }

    // Adds the files through the images page and goes on to the options.
    void addAndGoOn(QXZevraneBatchProcessingWindowController* window, const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        QXBatchPreviewController* images = window->batchPreviewViewController();
        images->addURLs(urls);
        // Ends when the listing has enabled the process button; the caller presses that button
        // itself to reach the options page.
        ASSERT_TRUE(testsupport::waitUntil([&] { return images->processButton()->isEnabled(); }, 20000));
    }

    std::unique_ptr<QWidget> parent;
};

// Finds the sheet by type among the top-level widgets and returns null while none is visible,
// which makes it usable as a wait condition. The pointer is good only until the sheet is closed.
QXBatchCompletionWindowController* visibleCompletion()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<QXBatchCompletionWindowController*>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

} // namespace

TEST_F(BatchWindowTest, RunsThreeImagesWithAFailureInTheMiddle)
{
    const QString good1 = writeJpeg(QStringLiteral("one.jpg"), 80, 60);
    const QString bad = writeJpeg(QStringLiteral("two.jpg"), 80, 60);
    const QString good3 = writeJpeg(QStringLiteral("three.jpg"), 80, 60);
    const QString out = file(QStringLiteral("out"));

    // The two rows differ in the answer to the failure alert: go on after the bad file, or stop
    // the run there.
    struct Case {
        bool stop;
        QString expectedText;
        bool showInFinder;
        QStringList failedNames;
    } cases[] = {
        {false, QStringLiteral("Batch completed with 1 failure"), true, {"two.jpg"}},
        {true, QStringLiteral("Batch processing has been canceled"), false, {"two.jpg", "three.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop ? "Stop" : "Continue");
        // Emptied for each row, or the files written by the first run would satisfy or break the
        // checks of the second.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        // The previous row left garbage in this file, and it has to be a readable image again
        // while the page lists it.
        writeJpeg(QStringLiteral("two.jpg"), 80, 60);
        QXZevraneBatchProcessingFront front;
        auto* window = openWindow(front);
        ASSERT_NE(window, nullptr);
        addAndGoOn(window, {good1, bad, good3});
        // The second file goes bad once listed: the run cannot read it.
        ASSERT_TRUE(fixtures::writeBytes(bad.toStdString(), fixtures::garbage(3000, 3)));
        window->batchPreviewViewController()->processButtonPressed();
        ASSERT_EQ(window->currentPage(), window->batchOptionsViewController());

        int alerts = 0;
        QList<double> progress;
        // The return value is the answer to the alert, with true for stop. The code check makes
        // sure that the run failed at reading and not at a later step such as writing.
        QXZevraneBatchProcessViewController::setFailurePromptForTesting([&](QWidget*, const QXError& error) {
            ++alerts;
            EXPECT_EQ(error.code(), QXZevraneBatchProcessingController::ImageReadingError);
            return c.stop;
        });
        QXZevraneBatchProcessViewController* page = window->batchProcessViewController();
        // batchOptions() is changed through a local variable and handed back with setBatchOptions,
        // which has to happen before the start button is pressed.
        QXBatchOptions options = window->batchOptionsViewController()->batchOptions();
        options.setChooseFolder(true);
        options.setOutputFolderPath(out);
        window->batchOptionsViewController()->setBatchOptions(options);
        window->batchOptionsViewController()->startButtonPressed();
        ASSERT_EQ(window->currentPage(), page);
        EXPECT_EQ(page->progressIndicator()->maxValue(), 3);
        // The wait condition also samples the indicator and keeps a value only when it differs
        // from the last one, so the list holds the steps seen until the sheet appears.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            if (progress.isEmpty() || progress.last() != page->progressIndicator()->currentValue())
                progress << page->progressIndicator()->currentValue();
            return visibleCompletion() != nullptr;
        }, 60000));
        QXBatchCompletionWindowController* sheet = visibleCompletion();
        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(sheet->completionText(), c.expectedText);
        EXPECT_EQ(sheet->showInFinderButton()->isVisible(), c.showInFinder);
        if (!c.stop) {
            // The full count of 3 is reached although one image failed, so a failure moves the bar
            // on as well.
            EXPECT_EQ(progress.last(), 3);
            QString opened;
            QXBatchCompletionWindowController::setFolderOpenerForTesting([&](const QString& folder) { opened = folder; });
            sheet->onShowInFinder();
            // Compared as QDir and not as text, so that a different spelling of the same folder
            // does not matter.
            EXPECT_EQ(QDir(opened), QDir(out));
            screenshot(sheet, QStringLiteral("batch-completion-sheet.png"));
        }
        // After a run with failures OK does not close the window but brings up the list of failed
        // files.
        sheet->onOkButton();
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->failedPathsListContainer()->isVisible(); }, 5000));
        QStringList listed;
        for (auto* cell : page->failedPathCells()) {
            EXPECT_FALSE(cell->text().startsWith(u'/'));
            listed << QFileInfo(cell->text()).fileName();
        }
        // The listed names are the files without a result: going on gives just two.jpg, stopping
        // also gives three.jpg, which was never tried.
        EXPECT_EQ(listed, c.failedNames);
        EXPECT_TRUE(window->isVisible());
        if (!c.stop)
            screenshot(window, QStringLiteral("batch-failed-path-list.png"));
        window->closeButtonPressed();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !front.batchProcessingShown(); }, 5000));
        // Good files were written in both cases; the stopped run never reached the third.
        EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("one.jpg"))));
        EXPECT_EQ(QFileInfo::exists(QDir(out).filePath(QStringLiteral("three.jpg"))), !c.stop);
    }
}

TEST_F(BatchWindowTest, AGoodRunEndsWithSuccessAndClosesTheWindow)
{
    const QString a = writeJpeg(QStringLiteral("a.jpg"), 80, 60);
    const QString b = writeJpeg(QStringLiteral("b.jpg"), 80, 60);
    QXZevraneBatchProcessingFront front;
    int closed = 0;
    auto* window = openWindow(front, &closed);
    addAndGoOn(window, {a, b});
    window->batchPreviewViewController()->processButtonPressed();
    QXBatchOptions options = window->batchOptionsViewController()->batchOptions();
    options.setChooseFolder(true);
    // This folder has not been created, unlike in the test with the failure, and the run still has
    // to succeed.
    options.setOutputFolderPath(file(QStringLiteral("out")));
    window->batchOptionsViewController()->setBatchOptions(options);
    window->batchOptionsViewController()->startButtonPressed();
    screenshot(window, QStringLiteral("batch-progress-page.png"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return visibleCompletion() != nullptr; }, 60000));
    EXPECT_EQ(visibleCompletion()->completionText(), QStringLiteral("Batch completed successfully"));
    // Without failures there is no list to show, so OK closes the window and the handler runs
    // exactly once.
    visibleCompletion()->onOkButton();
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed == 1; }, 5000));
    EXPECT_FALSE(front.batchProcessingShown());
}

TEST_F(BatchWindowTest, AnEmptyRunSucceedsWithNothingFilled)
{
    QXZevraneBatchProcessViewController page;
    page.resize(600, 400);
    page.show();
    // The controller gets no files, and the page is used on its own without the window around it.
    auto controller = QXZevraneBatchProcessingController::create();
    page.setProcessingController(controller);
    bool done = false;
    page.setCompletionHandler([&](bool) { done = true; });
    page.startProcessing();
    // With nothing to do the share is 0 of 0. The bar has to stay empty before and after the run,
    // and the run must still end in the success sheet.
    EXPECT_EQ(page.progressIndicator()->filledWidth(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return visibleCompletion() != nullptr; }, 10000));
    EXPECT_EQ(visibleCompletion()->completionText(), QStringLiteral("Batch completed successfully"));
    EXPECT_EQ(page.progressIndicator()->filledWidth(), 0);
    visibleCompletion()->onOkButton();
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 5000));
}

TEST_F(BatchWindowTest, ShowInFinderOpensOnlyACommonFolder)
{
    // A folder comes back only when all paths share it; two different folders and an empty list
    // both give an empty string.
    EXPECT_EQ(QXBatchCompletionWindowController::commonOutputFolder({"/a/x.jpg", "/a/y.jpg"}), QStringLiteral("/a"));
    EXPECT_TRUE(QXBatchCompletionWindowController::commonOutputFolder({"/a/x.jpg", "/b/y.jpg"}).isEmpty());
    EXPECT_TRUE(QXBatchCompletionWindowController::commonOutputFolder({}).isEmpty());
    QXBatchCompletionWindowController sheet(parent.get());
    sheet.setDestinationPaths({"/a/x.jpg", "/b/y.jpg"});
    int opened = 0;
    QXBatchCompletionWindowController::setFolderOpenerForTesting([&](const QString&) { ++opened; });
    // Called directly, past any hidden button: without a common folder the opener must not run.
    sheet.onShowInFinder();
    EXPECT_EQ(opened, 0);
    // The smaller ratio sets the scale. For 200 x 100 in a 100 x 100 box that is min(0.5, 1) =
    // 0.5, giving 100 x 50; the upright image gives 50 x 100.
    EXPECT_EQ(QXZevraneBatchProcessViewController::aspectFitForImageSize(QSizeF(200, 100), QSizeF(100, 100)), QSizeF(100, 50));
    EXPECT_EQ(QXZevraneBatchProcessViewController::aspectFitForImageSize(QSizeF(100, 200), QSizeF(100, 100)), QSizeF(50, 100));
}

TEST_F(BatchWindowTest, OneWindowAtATimeAndClosingFollowsThePage)
{
    QXZevraneBatchProcessingFront front;
    int first = 0, second = 0;
    auto* window = openWindow(front, &first);
    // A second request while the window is up keeps that window and drops the new handler, which
    // is why second is still 0 after the close.
    front.showBatchProcessingIfNeeded([&] { ++second; });
    EXPECT_EQ(front.windowController(), window);
    EXPECT_TRUE(front.batchProcessingShown());

    // A dialog over the window opens 64 points lower than Qt centres it.
    window->setGeometry(50, 50, 500, 300);
    // A plain widget with the same geometry shows where Qt itself puts a dialog of this size.
    // Taking the difference of the two positions leaves only the window's own offset, whatever the
    // platform's centring does.
    QWidget twin;
    twin.setGeometry(window->geometry());
    twin.show();
    QDialog reference(&twin);
    reference.resize(200, 100);
    reference.show();
    auto* probe = new QDialog(window);
    probe->resize(200, 100);
    probe->show();
    testsupport::spinEventLoop(20);
    EXPECT_EQ(probe->pos() - reference.pos(), QPoint(0, 64));
    // The probe is a child of the window and is deleted before the window is closed.
    delete probe;

    window->closeButtonPressed();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first == 1; }, 5000));
    EXPECT_EQ(second, 0);

    // Options page: closes at once; Back reloads the grid first.
    auto* next = openWindow(front, &first);
    ASSERT_NE(next, window);
    addAndGoOn(next, {writeJpeg(QStringLiteral("a.jpg"), 60, 60)});
    next->batchPreviewViewController()->processButtonPressed();
    next->batchOptionsViewController()->backButtonPressed();
    EXPECT_EQ(next->currentPage(), next->batchPreviewViewController());
    EXPECT_EQ(next->batchPreviewViewController()->singleCollectionController()->cells().size(), 1);
    next->batchPreviewViewController()->processButtonPressed();
    // The window is closed from the options page, reached again after going back. The counter is
    // shared by both windows, so the second close brings it to 2.
    next->closeButtonPressed();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first == 2; }, 5000));
}

TEST_F(BatchWindowTest, ClosingDuringARunCancelsIt)
{
    QStringList paths;
    // Four images, larger than in the other tests, give the run enough work to be still going when
    // the window is closed.
    for (int i = 0; i < 4; ++i)
        paths << writeJpeg(QStringLiteral("p%1.jpg").arg(i), 400, 300);
    QXZevraneBatchProcessingFront front;
    int closed = 0;
    auto* window = openWindow(front, &closed);
    addAndGoOn(window, paths);
    // Fetched while the window is open, so that the cancel state can be asked for after the window
    // has closed.
    auto controller = window->batchProcessingController();
    window->batchPreviewViewController()->processButtonPressed();
    QXBatchOptions options = window->batchOptionsViewController()->batchOptions();
    options.setChooseFolder(true);
    options.setOutputFolderPath(file(QStringLiteral("out")));
    window->batchOptionsViewController()->setBatchOptions(options);
    window->batchOptionsViewController()->startButtonPressed();
    // Follows the start with no wait between. The close handler may come only after the run has
    // wound down, hence the longer limit of 10 seconds.
    window->closeButtonPressed();
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed == 1; }, 10000));
    EXPECT_TRUE(controller->isCanceled());
}
