/*
 * Drives a document through saving, exporting and printing, then checks the files left on disk and
 * the state left in memory. Tests open a small JPEG, often edit it, start an operation whose
 * callback fills a local variable, and spin the event loop until that variable or a panel shows
 * the outcome. The fixture first clears the stored save preferences, because the notice and the
 * panel's options depend on them. Round trips write a project, load it into a second document and
 * compare the two.
 */
#include "DocumentTestSupport.h"

#include "Classes/Document/Export/QXExportServiceProtocol.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/Document/Saving/QXExportDocumentAccessoryController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QPrinter>

using namespace documenttest;

namespace {

// The helpers that return a value check with EXPECT, since gtest's ASSERT macros need a function
// returning void. A failed helper therefore carries on, and callers test a returned document
// themselves before using it.
class DocumentSavingTest : public DocumentTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the keys are touched. The defaults are shared between tests,
        // so a notice marked as shown by one test would otherwise stay hidden in the next.
        DocumentTest::SetUp();
        auto& defaults = QXUserDefaults::standard();
        for (const QString& key : { QXDocument::kQXSaveWarningWasShowKey, QXDocument::kQXWinCompatibleDocumentKey,
                 QXDocument::kQXDeleteOrigResourcesKey, QXDocument::kQXSaveHistoryToDocumentKey })
            defaults.remove(key);
    }

    // Hands the document back even when loading did not finish; the failure is recorded but the
    // calling test goes on.
    std::shared_ptr<QXDocument> loadedDocument(const QString& name)
    {
        auto document = openImage(writeJpeg(name, 120, 80));
        EXPECT_TRUE(waitForLoad(document));
        return document;
    }

    // Appends a layer by passing the current count as its index: with two layers the new one goes
    // in at 2. The short spin lets queued work run before the caller looks at changes or history.
    void addStep(const std::shared_ptr<QXDocument>& document)
    {
        document->imageProcessor()->createLayerAtIndex(document->imageProcessor()->layers().size());
        testsupport::spinEventLoop(5);
    }

    // Saves `document` as the project `name` and opens that project in a new document; null
    // when either fails.
    std::shared_ptr<QXDocument> savedAndReopened(const std::shared_ptr<QXDocument>& document, const QString& name)
    {
        const QUrl package = QUrl::fromLocalFile(file(name));
        // Empty means no answer yet, which the wait has to tell apart from an answer of false; a
        // plain bool would merge the two.
        std::optional<bool> saved;
        document->saveToURL(package, QXDocument::kQXProjectDocumentType, [&](bool ok, const QXError&) { saved = ok; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return saved.has_value(); }));
        if (!saved.value_or(false))
            return nullptr;
        std::shared_ptr<QXDocument> reopened = QXDocument::create<QXZevDocument>();
        if (!reopened->readFromURL(package, QXDocument::kQXProjectDocumentType))
            return nullptr;
        // The widget is kept in windows because it must outlive this function: the document is
        // given a bare pointer to it.
        windows.push_back(std::make_unique<QWidget>());
        reopened->addWindowController(windows.back().get());
        return waitForLoad(reopened) ? reopened : nullptr;
    }

    // Moves the app state to `mode` the way a tool opens.
    static void enterMode(QXAppStateService& state, quint64 mode)
    {
        state.transitStart(mode);
        state.transitRelease(QStringLiteral("test"));
    }
};

} // namespace

// Saving has two stages, the notice and then the panel. A cancelled notice still counts as shown,
// so the second saveDocument goes straight to the panel although nothing has been saved.
TEST_F(DocumentSavingTest, TheNoticeShowsOnceAndCancelAbortsThatSave)
{
    auto document = loadedDocument(QStringLiteral("notice.jpg"));
    document->saveDocument();
    QMessageBox* notice = document->saveNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), QStringLiteral("Important notice!"));
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("will save your image as .zvrn")));
    ASSERT_TRUE(clickMessageBoxButton(notice, QStringLiteral("Cancel")));
    // The absence of a panel cannot be waited for, so the loop spins for a moment to give a
    // wrongly opened one time to appear.
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(document->savePanel()) << "Cancel aborts the save";

    document->saveDocument();
    EXPECT_FALSE(document->saveNotice()) << "the notice shows once";
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->savePanel(); }));
    auto* accessory = document->documentAccessoryController();
    ASSERT_TRUE(accessory);
    // The size is measured after the panel opens and arrives later. Should it not arrive,
    // value_or(0) turns the next check into a plain failure instead of reading an empty optional.
    EXPECT_TRUE(testsupport::waitUntil([&] { return accessory->reportedSize().has_value(); }));
    EXPECT_GT(accessory->reportedSize().value_or(0), 0u);
    EXPECT_TRUE(document->quickLookThumbnail()) << "measuring made the package thumbnail";

    // Clicking runs the button's own handling, as a user would. Turning compatibility on ticks and
    // locks the box for keeping the original, and the stored key has the opposite sense: box
    // checked means the delete key reads false.
    accessory->winCompatibleButton()->click();
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(accessory->saveOrigResButton()->isEnabled()) << "compatible packages keep the original";
    EXPECT_TRUE(accessory->saveOrigResButton()->isChecked());
    EXPECT_FALSE(QXUserDefaults::standard().boolForKey(QXDocument::kQXDeleteOrigResourcesKey));
    document->savePanel()->reject();
}

// A save asked for while the crop tool is open is parked in the document's action struct. It
// survives a refused exit from the mode and is carried out once a later mode change succeeds.
TEST_F(DocumentSavingTest, SaveAsDuringCropWaitsForTheEditingMode)
{
    auto document = loadedDocument(QStringLiteral("crop.jpg"));
    // Marks the notice as already shown, so that only the crop mode can hold the panel back.
    QXUserDefaults::standard().setValue(QXDocument::kQXSaveWarningWasShowKey, true);
    const auto state = document->appState();
    enterMode(*state, QXModeCrop);
    ASSERT_EQ(state->currentMode(), quint64(QXModeCrop));

    // The crop tool refuses to close the first time.
    auto refusal = std::make_unique<QXNotificationObserver>(QXAppStateService::kQXTransitPreEscapeNotification,
        state.get(), [&](const QXNotification&) { state->transitCancel(); });
    // The request makes the app state try to leave crop, and the observer answers with a cancel.
    // Mode and pending action must then both be unchanged, with no panel open.
    document->saveDocumentAs();
    testsupport::spinEventLoop(30);
    EXPECT_EQ(state->currentMode(), quint64(QXModeCrop));
    EXPECT_FALSE(document->savePanel());
    EXPECT_EQ(document->documentActionStruct().action, quint64(QXDocument::ActionSaveAs)) << "the action waits";

    // Destroying the observer ends the refusal. The save is not requested again: reaching the hand
    // mode is enough to open the panel and to reset the pending action to none.
    refusal.reset();
    enterMode(*state, QXModeHand);
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->savePanel(); }));
    EXPECT_EQ(document->documentActionStruct().action, quint64(QXDocument::ActionNone));

    // Choosing a name in the panel saves there.
    const QString target = file(QStringLiteral("crop.zvrn"));
    document->savePanel()->selectFile(target);
    // QFileDialog::accept is protected, so it is called by name through the meta-object system.
    QMetaObject::invokeMethod(document->savePanel(), "accept");
    // A document opened from a photo has an empty fileURL until it is saved as a project, so a
    // filled one marks the end of the save.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !document->fileURL().isEmpty(); }));
    EXPECT_EQ(document->fileURL().toLocalFile(), target);
    // The project is a folder, not a single file, hence the check inside it. The directory
    // remembered for next time is the one holding the package, not the package itself.
    EXPECT_TRUE(QFileInfo(target + "/Contents/Info.plist").isFile());
    EXPECT_EQ(document->lastSavedFileDirectoryURL(), QUrl::fromLocalFile(folder.path().c_str()));
}

// The save panel opens where the user's file is, never in the process's working folder; a
// folder saved into before wins.
TEST_F(DocumentSavingTest, TheSavePanelOpensBesideThePhotoOrTheLastSave)
{
    QDir(folder.path().c_str()).mkpath(QStringLiteral("photos/projects"));
    const QString photos = file(QStringLiteral("photos"));
    const QString projects = file(QStringLiteral("photos/projects"));
    // Guards the meaning of the test: if the working folder were the photo's folder, a panel
    // wrongly opened in the working folder would pass too.
    ASSERT_NE(QDir::currentPath(), photos);
    auto document = openImage(writeJpeg(QStringLiteral("photos/beach.jpg"), 120, 80));
    ASSERT_TRUE(waitForLoad(document));
    auto& defaults = QXUserDefaults::standard();
    defaults.setValue(QXDocument::kQXSaveWarningWasShowKey, true);
    // SetUp does not clear this key, and a folder left there by an earlier save would win over the
    // photo's folder.
    defaults.remove(QXDocument::kQXLastSavedFileDirectoryKey);

    // Opens the panel, notes its folder and dismisses it. The last wait, until savePanel is null
    // again, keeps the next call from picking up the panel that is still closing.
    const auto panelFolder = [&] {
        document->saveDocumentAs();
        EXPECT_TRUE(testsupport::waitUntil([&] { return document->savePanel(); }));
        QFileDialog* panel = document->savePanel();
        const QString shown = panel ? QDir(panel->directory()).absolutePath() : QString();
        if (panel)
            panel->reject();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !document->savePanel(); }));
        return shown;
    };
    struct Case {
        const char* what;
        QString project, lastSaved, expected;
    };
    // The rows give the order of choice: the last saved folder if it exists, then the project's
    // folder, then the photo's. In the third row the project lies in photos/projects but the last
    // save went to the test folder, which wins; in the fourth the remembered folder is missing and
    // there is no project, leaving photos.
    const Case cases[] = {
        { "a photo never saved", {}, {}, photos },
        { "a project", projects + "/beach.zvrn", {}, projects },
        { "after a save elsewhere", projects + "/beach.zvrn", folder.path().c_str(), folder.path().c_str() },
        { "a last folder that is gone", {}, file(QStringLiteral("gone")), photos },
    };
    for (const Case& c : cases) {
        // One document serves all rows, so both values are set each time, to an empty URL where
        // the row has none; otherwise a row would inherit the one before.
        document->setFileURL(c.project.isEmpty() ? QUrl() : QUrl::fromLocalFile(c.project));
        document->setLastSavedFileDirectoryURL(c.lastSaved.isEmpty() ? QUrl() : QUrl::fromLocalFile(c.lastSaved));
        // Both paths go through absolutePath, so a difference in spelling does not count, and
        // std::string lets gtest print them readably.
        EXPECT_EQ(panelFolder().toStdString(), QDir(c.expected).absolutePath().toStdString()) << c.what;
    }
}

// A stamped layer is pixels of its own: after undo and redo and in the saved and reopened
// project it is still an image layer with the same texture.
TEST_F(DocumentSavingTest, AStampedLayerKeepsItsPixelsThroughRedoAndTheProject)
{
    auto document = loadedDocument(QStringLiteral("stamp.jpg"));
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();
    addStep(document);
    QList<qint64> all;
    for (qint64 index = 0; index < processor->layers().size(); ++index)
        all << index;
    // As the layer menu does it: one step for the whole stamp.
    history->registerHistoryWithActionName(QStringLiteral("Stamp"));
    // The step is registered first and registration then switched off, so that layers made by the
    // merge add no steps of their own and a single undo takes the whole stamp away.
    history->setDisableHistoryRegistration(true);
    std::shared_ptr<QXIPLayer> stamped;
    bool done = false;
    processor->mergeLayersWithIndexes(all, QXRavxProcessor::kMergeLeaveStamp, [&](std::shared_ptr<QXIPLayer> layer) {
        stamped = std::move(layer);
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    // Registration comes back only after the merge has answered. Switched on right after the call,
    // it could record work the merge was still doing.
    history->setDisableHistoryRegistration(false);
    ASSERT_TRUE(stamped);
    const qsizetype at = processor->indexOfLayer(stamped);
    const QString texture = stamped->historyTextureName();
    ASSERT_FALSE(texture.isEmpty());
    // Reads the pixels on the owner's image processing queue. The result is returned straight
    // after the call, so the call must wait for the block, which the final true asks for. Null
    // comes back when the layer is not an image layer.
    const auto pixelsOf = [](const std::shared_ptr<QXRavxProcessor>& owner, const std::shared_ptr<QXIPLayer>& layer) {
        std::shared_ptr<const ravx::RGBImageData> pixels;
        owner->performOnImageProcessingQueue(
            [&] {
                if (const auto image = std::dynamic_pointer_cast<ravx::ImageLayer>(layer->cppLayer()))
                    pixels = image->sourcePixels();
            },
            true);
        return pixels;
    };
    const auto pixels = pixelsOf(processor, stamped);
    ASSERT_TRUE(pixels);
    // Finds the layer by position, because the reopened project has layer objects of its own and
    // the old pointer means nothing there. A failed ASSERT leaves only this lambda, not the test.
    const auto expectSamePicture = [&](const std::shared_ptr<QXRavxProcessor>& owner, const char* where) {
        const auto layer = owner->layers().value(at);
        ASSERT_TRUE(layer) << where;
        EXPECT_FALSE(layer->isAdjustmentLayer()) << where;
        EXPECT_FALSE(layer->historyTextureName().isEmpty()) << where;
        const auto back = pixelsOf(owner, layer);
        ASSERT_TRUE(back) << where;
        ASSERT_EQ(back->size(), pixels->size()) << where;
        // One sample point stands for the picture; for a 120 by 80 layer it is x 40, y 40. The
        // sizes were compared just before, so the point lies inside both.
        const int x = pixels->size().width / 3, y = pixels->size().height / 2;
        EXPECT_NEAR(back->at(x, y).r, pixels->at(x, y).r, 1e-3) << where;
        EXPECT_NEAR(back->at(x, y).g, pixels->at(x, y).g, 1e-3) << where;
    };

    history->undo();
    // The stamp was the last layer, so its index equals the count without it: with two layers
    // below, it sat at 2 and the undo leaves 2.
    EXPECT_EQ(processor->layers().size(), at);
    history->redo();
    expectSamePicture(processor, "after the redo");
    // The same name as before the undo shows that the redo brings back the stored texture rather
    // than a new one.
    EXPECT_EQ(processor->layers().value(at)->historyTextureName(), texture);

    const auto reopened = savedAndReopened(document, QStringLiteral("stamp.zvrn"));
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->imageProcessor()->layers().size(), processor->layers().size());
    expectSamePicture(reopened->imageProcessor(), "in the reopened project");
}

// Even with its document closed and released, a save has to answer, report an error, leave no
// package behind and take its progress overlay off the window.
TEST_F(DocumentSavingTest, ASaveWhoseDocumentWentAwayStillEnds)
{
    auto document = loadedDocument(QStringLiteral("gone.jpg"));
    // Fetched now because the overlay is checked on this window after the document pointer has
    // been reset.
    QWidget* window = document->windowControllers().value(0);
    std::optional<bool> saved;
    QXError error;
    document->saveToURL(QUrl::fromLocalFile(file(QStringLiteral("gone.zvrn"))), QXDocument::kQXProjectDocumentType,
        [&](bool ok, const QXError& e) { saved = ok, error = e; });
    // The test runs no event loop between the save call and the reset, so work queued for this
    // thread finds the document already gone.
    document->close();
    document.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    EXPECT_TRUE(error.isError());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("gone.zvrn"))));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(window); }));
}

TEST_F(DocumentSavingTest, ASaveEndsItsOverlayAndAFailedWriteKeepsTheChanges)
{
    auto document = loadedDocument(QStringLiteral("write.jpg"));
    addStep(document);
    ASSERT_TRUE(document->hasChanges());
    QWidget* window = document->windowControllers().value(0);

    // The parent "folder" is a file: nothing can be written there.
    const QString blocker = file(QStringLiteral("blocker"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(blocker).open(QIODevice::WriteOnly);
    // Answers are counted, not just noted, so that a callback fired twice shows up. The flag
    // starts as true, so the failing save has to set it to false itself.
    int answers = 0;
    bool savedFlag = true;
    document->saveToURL(QUrl::fromLocalFile(blocker + "/x.zvrn"), QXDocument::kQXProjectDocumentType,
        [&](bool saved, const QXError& error) {
            ++answers;
            savedFlag = saved;
            EXPECT_TRUE(error.isError());
        });
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers > 0; }));
    EXPECT_FALSE(savedFlag);
    // After the failure the document must still count as edited and must not adopt the URL it
    // could not write to.
    EXPECT_TRUE(document->hasChanges());
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(window); }));

    const QString good = file(QStringLiteral("good.zvrn"));
    document->saveToURL(QUrl::fromLocalFile(good), QXDocument::kQXProjectDocumentType,
        [&](bool saved, const QXError&) { savedFlag = saved, ++answers; });
    // The counter runs on from the failed save, so the second answer is the one that takes it
    // above 1.
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers > 1; }));
    EXPECT_TRUE(savedFlag);
    EXPECT_FALSE(document->hasChanges());
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(good));
    EXPECT_EQ(document->displayName(), QStringLiteral("good.zvrn"));
    EXPECT_TRUE(QFileInfo(good + "/Contents/Thumbnail").isFile());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(window); }));
    // One answer per save. Checked after the wait for the overlay, when a surplus answer has had
    // time to arrive.
    EXPECT_EQ(answers, 2);
}

TEST_F(DocumentSavingTest, ExportWithSharpeningLeavesLayersAndHistoryAlone)
{
    auto document = loadedDocument(QStringLiteral("export.jpg"));
    addStep(document);
    const auto history = document->historyManager();
    // Taken before the export and compared after it: whatever the export adds for its own use must
    // be gone again, with history registration switched on.
    const quint64 levels = history->levelsOfHistory();
    const quint64 level = history->currentLevelOfHistory();
    const qsizetype layers = document->imageProcessor()->layers().size();

    const QString target = file(QStringLiteral("out.png"));
    std::optional<bool> exported;
    document->exportToURL(QUrl::fromLocalFile(target), QStringLiteral("png"), QXImageColorSpaceSRGB, 16, 2,
        [&](bool ok) { exported = ok; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return exported.has_value(); }, 15000));
    EXPECT_TRUE(*exported);
    EXPECT_EQ(QImageReader(target).size(), QSize(120, 80));
    // Lets clean-up that is still queued when the callback fires run before the comparison.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(document->imageProcessor()->layers().size(), layers);
    EXPECT_EQ(history->levelsOfHistory(), levels);
    EXPECT_EQ(history->currentLevelOfHistory(), level);
    EXPECT_FALSE(history->disableHistoryRegistration());
}

TEST_F(DocumentSavingTest, PrintingUsesOneMarginOfTheWidestUnprintableEdge)
{
    auto document = loadedDocument(QStringLiteral("print.jpg"));
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = file(QStringLiteral("print.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    QXError error;
    // Printing does not render by itself. Without an image made beforehand it fails and fills in
    // the error.
    EXPECT_FALSE(document->printImageWithPrinter(printer, &error)) << "nothing rendered yet";
    EXPECT_EQ(error.domain(), QStringLiteral("com.quorbeck.zevrane"));
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Print error"));

    bool rendered = false;
    // The image passed to the callback is dropped; what counts is that the document can print
    // afterwards. A null image leaves the flag false, so the wait fails instead of going on to
    // print.
    document->generateImageForExport([&](QImage image) { rendered = !image.isNull(); },
        document->imageProcessor()->imageSize(), QXImageColorSpaceUnspecified, 16);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rendered; }, 15000));

    QPageLayout layout = printer.pageLayout();
    // The units are set first because the minimum margins are read in the layout's current unit.
    // QMarginsF takes left, top, right, bottom, here 6, 18, 9 and 12, so the widest is the top one
    // and all four sides must become 18. The layout is a copy and has to be handed back to the
    // printer.
    layout.setUnits(QPageLayout::Point);
    layout.setMinimumMargins(QMarginsF(6, 18, 9, 12));
    printer.setPageLayout(layout);
    ASSERT_TRUE(document->printImageWithPrinter(printer, &error));
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Point);
    EXPECT_DOUBLE_EQ(margins.left(), 18);
    EXPECT_DOUBLE_EQ(margins.top(), 18);
    EXPECT_DOUBLE_EQ(margins.right(), 18);
    EXPECT_DOUBLE_EQ(margins.bottom(), 18);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_F(DocumentSavingTest, AnEditSavedAndReopenedExportsTheSamePixels)
{
    auto document = loadedDocument(QStringLiteral("road.jpg"));
    addStep(document);
    document->imageProcessor()->rotateFlip(1);
    testsupport::spinEventLoop(5);
    document->setNeedSaveFullHistory(true);
    const auto reopened = savedAndReopened(document, QStringLiteral("road.zvrn"));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->imageProcessor()->layers().size(), document->imageProcessor()->layers().size());
    EXPECT_EQ(reopened->imageProcessor()->orientation(), document->imageProcessor()->orientation());

    // Exports to PNG, which is lossless, so any difference comes from the rendering. RGB32 puts
    // both pictures in one pixel format, and an unreadable file gives a null image.
    const auto exportOf = [&](const std::shared_ptr<QXDocument>& source, const QString& name) {
        std::optional<bool> exported;
        source->exportToURL(QUrl::fromLocalFile(file(name)), QStringLiteral("png"), QXImageColorSpaceSRGB, 8, 0,
            [&](bool ok) { exported = ok; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return exported.has_value(); }, 15000));
        return QImage(file(name)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = exportOf(document, QStringLiteral("before.png"));
    const QImage after = exportOf(reopened, QStringLiteral("after.png"));
    ASSERT_FALSE(before.isNull());
    // This also covers a failed second export: a null image has size 0 by 0, which cannot match
    // the first one.
    ASSERT_EQ(before.size(), after.size());
    // A difference of 1 is let through as rounding between the two renderings.
    EXPECT_LE(testsupport::largestDifference(before, after), 1);
}
