/*
 * Drives the HDR merge sheet against a document that records commands instead of running a merge.
 * The fixture writes three JPEG exposures and puts the document in the HDR merge mode. Each test
 * then builds a sheet over some of those files and waits for its sorting to finish before reading
 * its order. Create and the Enter notification end in the document's create command, Cancel in its
 * cancel command, so the recorded payloads and count show what the sheet sent.
 */
#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXVtrMainModelProtocol.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/HDR/Sheet/QXHDRMergeViewController.h"
#include "Classes/HDR/Sheet/QXHDROptionsController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "QXCore/QXCoreInjectorService.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A document that takes the two HDR commands, as the merge's own document does.
class HDRDocument : public QXDocument, public QXVtrMainModelProtocol {
public:
    // Keeps the payloads themselves, so a test can check both how often Create went out and what
    // it carried.
    QList<QVariant> created;
    int cancelled = 0;
    void reactionQXUIIdCreateHDR(const QVariant& object) override { created.append(object); }
    void reactionQXUIIdCancelHDR(const QVariant&) override { ++cancelled; }
    QList<QUrl> bracketURLs() const override { return {}; }
};

class MergeSheet : public ::testing::Test {
protected:
    // Runs once, before the first test's SetUp, so the locator and the command classes are in
    // place when documents are created.
    static void SetUpTestSuite()
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
    }
    void SetUp() override
    {
        // Three exposures of one scene, a stop apart, written out of order.
        const double times[] = { 1.0 / 30, 1.0 / 120, 1.0 / 60 };
        for (int i = 0; i < 3; ++i) {
            const std::string path = folder.file("bracket" + std::to_string(i) + ".jpg");
            fixtures::Exif exif;
            exif.exposureTime = times[i];
            exif.iso = 100;
            exif.fNumber = 8;
            // Brightness follows exposure time: 1/30 s gives 0.2 * 60 / 30 = 0.4, 1/120 s gives
            // 0.1 and 1/60 s gives 0.2.
            const float level = float(0.2 * times[i] * 60);
            ASSERT_TRUE(fixtures::writeJpeg(path, 48, 32, fixtures::solid(level, level, level), exif));
            brackets.append(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
        document = QXDocument::create<HDRDocument>();
        // The document's picture is the 1/60 s file, the middle exposure.
        auto images = QXRavxProcessor::createWithURL<QXZivezor18Processor>(brackets[2].toLocalFile());
        document->setImageProcessor(images);
        images->setHistoryManager(document->historyManager());
        document->appState()->transitStartWithRelease(QXModeHDRMerge);
        ASSERT_EQ(document->appState()->currentMode(), quint64(QXModeHDRMerge));
    }
    void TearDown() override
    {
        document->close();
        // Work queued by the close gets to run while the fixture's members still exist.
        testsupport::spinEventLoop(10);
    }
    // Members are destroyed in reverse order, so the document is released before the folder that
    // holds its files.
    fixtures::TempFolder folder;
    QList<QUrl> brackets;
    std::shared_ptr<HDRDocument> document;
};

} // namespace

TEST_F(MergeSheet, BracketsAreSortedByExposureAndCreateHandsTheCommandOnOnce)
{
    QXHDRMergeViewController sheet(document, brackets);
    EXPECT_EQ(sheet.opacity(), 0.0);
    // Sorting finishes some time after construction, so the order and the exposure values are read
    // only after this wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet.isSorted(); }, 10000));
    // Darkest (shortest exposure) first; the reference is the middle one.
    EXPECT_EQ(sheet.urls(), (QList<QUrl> { brackets[1], brackets[2], brackets[0] }));
    ASSERT_TRUE(sheet.evForURL(brackets[1]) && sheet.evForURL(brackets[0]));
    EXPECT_LT(*sheet.evForURL(brackets[1]), *sheet.evForURL(brackets[0]));
    // The index counts in sorted order: 1 is brackets[2], the 1/60 s file, not brackets[1].
    EXPECT_EQ(sheet.hdrSettingsModel()->ghostRefImageIdx(), 1);

    sheet.createButton()->click();
    sheet.createButton()->click();
    // Enter in the merge mode acts as Create: already pressed, nothing more goes out.
    QXNotificationCenter::defaultCenter().post(QStringLiteral("kQXCreateHDRNotification"), document->documentObject());
    // Fatal on a mismatch, because first() below needs a recorded payload.
    ASSERT_EQ(document->created.size(), 1);
    const QVariantMap payload = document->created.first().toMap();
    EXPECT_EQ(payload.value(QXHDRMergeViewController::kUrlsKey).value<QList<QUrl>>(), sheet.urls());
    // Shared pointers compare by address, so the payload must carry the sheet's own settings
    // object, not an equal copy.
    EXPECT_EQ(payload.value(QXHDRMergeViewController::kHdrSettingsModelKey).value<std::shared_ptr<QXHDRSettings>>(),
        sheet.hdrSettingsModel());
    EXPECT_FALSE(sheet.createButton()->isEnabled());

    sheet.cancelButton()->click();
    EXPECT_EQ(document->cancelled, 1);
}

TEST_F(MergeSheet, TheEnterNotificationCreatesAndAMissingFileKeepsTheOrderAtZero)
{
    QList<QUrl> given = brackets;
    // This file is never written, so no exposure can be read from it.
    given.append(QUrl::fromLocalFile(QString::fromStdString(folder.file("gone.jpg"))));
    QXHDRMergeViewController sheet(document, given);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet.isSorted(); }, 10000));
    // The three readable files alone would sort to 1, 2, 0; with one missing, the given order
    // stays.
    EXPECT_EQ(sheet.urls(), given);
    for (const QUrl& url : given)
        EXPECT_EQ(sheet.evForURL(url), std::optional<double>(0.0));

    QXNotificationCenter::defaultCenter().post(QStringLiteral("kQXCreateHDRNotification"), document->documentObject());
    EXPECT_EQ(document->created.size(), 1);
}

TEST_F(MergeSheet, RemovingOneOfTwoLeavesOneAndHidingFadesAndRemoves)
{
    QWidget host;
    // Allocated on the heap because hiding takes the sheet away from its parent.
    auto* sheet = new QXHDRMergeViewController(document, { brackets[0], brackets[1] }, &host);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isSorted(); }, 10000));
    sheet->hdrPreviewController(nullptr, sheet->urls().first());
    EXPECT_EQ(sheet->urls().size(), 1);

    sheet->hdrMergeControllerShow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->opacity() == 1.0; }, 5000));
    bool done = false;
    sheet->hdrMergeControllerHideWithCompletion([&] { done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(sheet->parentWidget(), nullptr);
    EXPECT_EQ(sheet->opacity(), 0.0);
    // With no parent left, host will not delete the sheet, so the test does.
    delete sheet;
}
