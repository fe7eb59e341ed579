/*
 * Takes an exposure bracket through the whole merge: the sheet, the result document, saving it as
 * a package and opening that package again. The fixture writes three small JPEGs, and the merged
 * pixels are compared with a direct call to ravx::make_HDR on the same pictures and settings. For
 * each document a plain widget is attached as its window, then the load is waited for. The last
 * test damages one exposure inside and outside the package and follows the failed load to its
 * alert and its ending.
 */
#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/HDR/Info/QXVtrInfoViewController.h"
#include "Classes/HDR/Road/QXHDRMergeDocument.h"
#include "Classes/HDR/Sheet/QXHDRMergeViewController.h"
#include "Classes/HDR/Sheet/QXHDROptionsController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "ravx/hdr/MakeHDR.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

class MergeRoad : public ::testing::Test {
protected:
    // Locator and command classes are set up once for the suite, before any test creates a
    // document.
    static void SetUpTestSuite()
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
    }
    void SetUp() override
    {
        // The finished document is handed to this callback, and keeping it in shown holds it alive
        // until TearDown.
        QXHDRMergeDocument::setDocumentPresenter([this](const std::shared_ptr<QXDocument>& document) { shown = document; });
        // Three exposures a stop apart of a scene with a bright half that clips in the longest
    // (the smallest picture a document takes is 50 × 50).
        const double times[] = { 1.0 / 60, 1.0 / 30, 1.0 / 120 };
        // The files are not in exposure order: exposure0 is the middle one, exposure1 the longest
        // and exposure2 the shortest. A test that goes through the sheet therefore has to use the
        // sheet's sorted list, not this one.
        for (int i = 0; i < 3; ++i) {
            const std::string path = folder.file("exposure" + std::to_string(i) + ".jpg");
            fixtures::Exif exif;
            exif.exposureTime = times[i];
            exif.iso = 100;
            exif.fNumber = 8;
            // Times become gains of 1, 2 and 0.5. The bright half, 0.7, turns into 0.7, 1.4 (cut
            // to 1) and 0.35, the dark half, 0.15, into 0.15, 0.3 and 0.075, so only the longest
            // exposure loses detail.
            const float gain = float(times[i] * 60);
            ASSERT_TRUE(fixtures::writeJpeg(path, 80, 60, [gain](int x, int) {
                const float v = std::min(1.0f, (x < 40 ? 0.15f : 0.7f) * gain);
                return ravx::PixelRGB<float> { v, v, v };
            }, exif));
            brackets.append(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
    }
    void TearDown() override
    {
        // The presenter captures the fixture, so it is taken out before the fixture is destroyed.
        QXHDRMergeDocument::setDocumentPresenter({});
        if (shown)
            shown->close();
        // Lets events left over from closing run while the folder and the files still exist.
        testsupport::spinEventLoop(20);
    }
    // Copies of the exposures named "<prefix><index>.jpg", for a road that changes or removes them.
    QList<QUrl> bracketCopies(const std::string& prefix)
    {
        QList<QUrl> copies;
        for (int i = 0; i < brackets.size(); ++i) {
            const QString copy = QString::fromStdString(folder.file(prefix + std::to_string(i) + ".jpg"));
            // QFile::copy does not overwrite, so a prefix can be used only once per test. A copy
            // that fails is left out, which is why callers compare the size of the result with
            // that of brackets.
            if (QFile::copy(brackets[i].toLocalFile(), copy))
                copies.append(QUrl::fromLocalFile(copy));
        }
        return copies;
    }

    fixtures::TempFolder folder;
    QList<QUrl> brackets;
    // Null until a merge has presented its document.
    std::shared_ptr<QXDocument> shown;
};

// The largest difference in green between two pictures of one size (infinite when they differ in size).
float worstGreenDifference(const ravx::ImagePtr& a, const ravx::ImagePtr& b)
{
    const auto got = a ? a->imageData(ravx::SizeZero, ravx::RectZero, true) : nullptr;
    const auto want = b ? b->imageData(ravx::SizeZero, ravx::RectZero, true) : nullptr;
    // Infinity fails every "less than" check, so a missing picture or one of another size cannot
    // pass as a match.
    if (!got || !want || got->width() != want->width() || got->height() != want->height())
        return std::numeric_limits<float>::infinity();
    float worst = 0;
    // The scene is painted in greys, so one channel is enough to compare.
    for (int y = 0; y < got->height(); ++y)
        for (int x = 0; x < got->width(); ++x)
            worst = std::max(worst, std::fabs(got->at(x, y).g - want->at(x, y).g));
    return worst;
}

} // namespace

TEST_F(MergeRoad, CreateOpensAnEditableDocumentHoldingTheMergeOfTheChosenSettings)
{
    const auto host = QXHDRMergeDocument::showMergeSheet(brackets);
    ASSERT_TRUE(host && host->sheet());
    // A QPointer turns null when its widget is destroyed, so the wait below proves that the window
    // is gone and not merely hidden.
    QPointer<QWidget> window = host->sheetWindow();
    // Sorting is not finished when the sheet appears. The reference index and the list of URLs
    // read below only mean something once it is.
    ASSERT_TRUE(testsupport::waitUntil([&] { return host->sheet()->isSorted(); }, 10000));
    testsupport::spinEventLoop(300);
    // The screenshot is a by-product; no check depends on it.
    window->grab().save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("hdr-merge-sheet.png")));
    // Alignment and ghost reduction on, with the middle exposure as reference.
    const auto settings = host->sheet()->hdrSettingsModel();
    // This is the sheet's own model, so what is set here is what the Create button merges with.
    // The same object later feeds the direct merge used for comparison.
    settings->setAlignment(true);
    settings->setGhostReduction(true);
    EXPECT_EQ(settings->ghostRefImageIdx(), 1);
    // Copied before the click, because the window is destroyed afterwards.
    const QList<QUrl> sorted = host->sheet()->urls();
    host->sheet()->createButton()->click();

    // The document's appearance and the window's end are awaited together, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown != nullptr && window.isNull(); }, 10000)) << "the sheet's window closes";
    auto* result = dynamic_cast<QXHDRMergeDocument*>(shown.get());
    ASSERT_NE(result, nullptr);
    // The order counts as well as the contents, since the reference is an index into this list.
    EXPECT_EQ(result->bracketURLs(), sorted);
    QWidget resultWindow;
    shown->addWindowController(&resultWindow);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown->documentLoaded(); }, 20000));

    const auto processor = std::dynamic_pointer_cast<QXHDRProcessor>(shown->imageProcessor());
    ASSERT_TRUE(processor);
    std::vector<std::string> paths;
    for (const QUrl& url : sorted)
        paths.push_back(url.toLocalFile().toStdString());
    // The same files in the same order, merged without sheet or document. With another order,
    // reference index 1 would name a different exposure.
    const auto [expected, middle] = ravx::make_HDR(paths, settings->ravxHDRSettings(), ravx::SizeZero, {});
    ASSERT_TRUE(expected);
    // The comparison uses the layer's source picture, with a tolerance of 1e-5 for rounding.
    EXPECT_LT(worstGreenDifference(processor->initialLayer()->cppSourceImage(), expected), 1e-5f);
    // Edited as any opened image: its history takes steps.
    EXPECT_TRUE(shown->historyManager());

    // The bracket strip: the merged exposures' range and count, the count only beside EXIF data.
    QXVtrInfoViewController strip;
    // The strip gets its brackets from the document, which is passed as its main model.
    strip.setMainModel(std::dynamic_pointer_cast<QXMainModelProtocol>(shown));
    QXExifInfo exif;
    exif.setIsoSpeed(100);
    exif.setFNumber(8);
    exif.setFocaleLen(-1);
    strip.updateWithImageInfo(exif);
    EXPECT_FALSE(strip.evLabel()->isHidden());
    EXPECT_TRUE(strip.evLabel()->text().startsWith(QStringLiteral("EV  -"))) << strip.evLabel()->text().toStdString();
    EXPECT_EQ(strip.imagesCountLabel()->text(), QStringLiteral("3 img"));
    EXPECT_EQ(strip.imageCountWidthConstraint(), 30);
    strip.updateWithImageInfo(std::nullopt);
    EXPECT_EQ(strip.imagesCountLabel()->text(), QString());
    EXPECT_EQ(strip.imageCountWidthConstraint(), 0);
    EXPECT_TRUE(strip.imageCountSeparator()->isHidden());
    // The widget ends with this test but the document lives until TearDown, so they are parted
    // here; the document would otherwise be left with a destroyed window.
    shown->removeWindowController(&resultWindow);
}

TEST_F(MergeRoad, CancelClosesTheSheetAndOpensNothing)
{
    const auto host = QXHDRMergeDocument::showMergeSheet(brackets);
    ASSERT_TRUE(host);
    QPointer<QWidget> window = host->sheetWindow();
    host->sheet()->cancelButton()->click();
    // The window may outlast the click for a moment, so its destruction is awaited before checking
    // that nothing was presented.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isNull(); }, 5000));
    EXPECT_EQ(shown, nullptr);
    // An empty list yields no host, so a caller has to test the result before asking for its
    // sheet.
    EXPECT_EQ(QXHDRMergeDocument::showMergeSheet({}), nullptr);
}

// A saved merge is a project of its own: it reopens as the merged picture with its layers, from
// the package alone once the bracket files have gone.
TEST_F(MergeRoad, ASavedMergeReopensAsTheMergeWithItsLayers)
{
    auto settings = std::make_shared<QXHDRSettings>(QXHDRSettings::defaultSettings());
    settings->setGhostReduction(true);
    // The sheet takes no part here, so the list is in the order the fixture wrote it and index 1
    // is exposure1.jpg, the longest exposure.
    settings->setGhostRefImageIdx(1);
    std::vector<std::string> paths;
    for (const QUrl& url : brackets)
        paths.push_back(url.toLocalFile().toStdString());
    // Computed once from the originals. Every run below merges byte-for-byte copies of them, so
    // one expected picture serves all three.
    const auto [expected, middle] = ravx::make_HDR(paths, settings->ravxHDRSettings(), ravx::SizeZero, {});
    ASSERT_TRUE(expected);

    struct Case {
        const char* name;
        bool fullHistory;
        bool bracketsGone;
    };
    // The number goes into the names of the copies and the package, so no run meets the files of
    // an earlier one.
    int run = 0;
    for (const Case& row : { Case { "current state, brackets kept", false, false },
             Case { "full history, brackets kept", true, false }, Case { "current state, brackets gone", false, true } }) {
        SCOPED_TRACE(row.name);
        ++run;
        // Each run has its own copies because one of them deletes its files, while the originals
        // belong to the fixture.
        const QList<QUrl> own = bracketCopies("run" + std::to_string(run) + "-");
        ASSERT_EQ(own.size(), brackets.size());
        const auto result = QXHDRMergeDocument::resultDocument(own, settings);
        QWidget window;
        result->addWindowController(&window);
        ASSERT_TRUE(testsupport::waitUntil([&] { return result->documentLoaded(); }, 20000));
        const auto processor = result->imageProcessor();
        // An index equal to the number of layers appends, so the project holds more than the
        // merged picture alone.
        processor->createLayerAtIndex(processor->layers().size());
        testsupport::spinEventLoop(5);
        // Counted before saving; the reopened project has to show the same number.
        const qsizetype layers = processor->layers().size();
        ASSERT_GE(layers, 2);

        result->setNeedSaveFullHistory(row.fullHistory);
        const QString package = QString::fromStdString(folder.file("merge" + std::to_string(run) + ".zvrn"));
        QXError error;
        ASSERT_TRUE(result->writeToURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType, &error))
            << error.localizedDescription().toStdString();
        // The document is parted from its window and closed before its bracket files may
        // disappear.
        result->removeWindowController(&window);
        result->close();
        // With the copies gone, the merge can only come back from what the package holds.
        if (row.bracketsGone) {
            for (const QUrl& url : own)
                ASSERT_TRUE(QFile::remove(url.toLocalFile()));
        }

        // Opened as the application opens a project: into a plain document.
        const auto reopened = QXDocument::create<QXZevDocument>();
        ASSERT_TRUE(reopened->readFromURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType, &error))
            << error.localizedDescription().toStdString();
        QWidget second;
        reopened->addWindowController(&second);
        ASSERT_TRUE(testsupport::waitUntil([&] { return reopened->documentLoaded(); }, 20000));
        // The document was created as a plain one, so it must be the package's contents that lead
        // to an HDR processor.
        const auto hdr = std::dynamic_pointer_cast<QXHDRProcessor>(reopened->imageProcessor());
        ASSERT_TRUE(hdr) << "the project is a merge again";
        EXPECT_LT(worstGreenDifference(hdr->initialLayer()->cppSourceImage(), expected), 1e-5f);
        EXPECT_EQ(hdr->layers().size(), layers) << "the layers come back";
        // Rebuilt from their dictionary form and compared by value, not by pointer, with the
        // settings the merge was made from.
        EXPECT_EQ(QXHDRSettings::hdrSettingsFromDictionaryRepresentation(hdr->hdrSettings()->dictionaryRepresentation()),
            *settings);
        // The widget is destroyed at the end of each pass, so it is detached before the document
        // closes.
        reopened->removeWindowController(&second);
        reopened->close();
        testsupport::spinEventLoop(20);
    }
}

// A merge project whose package lists a bracket that is damaged: the brackets go through the
// checks of a new merge, and the alert names the damaged exposure, not the first one.
TEST_F(MergeRoad, AMergeProjectWithADamagedBracketNamesThatBracket)
{
    auto settings = std::make_shared<QXHDRSettings>(QXHDRSettings::defaultSettings());
    const QList<QUrl> own = bracketCopies("bracket-");
    ASSERT_EQ(own.size(), brackets.size());
    const auto result = QXHDRMergeDocument::resultDocument(own, settings);
    QWidget window;
    result->addWindowController(&window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result->documentLoaded(); }, 20000));
    const QString package = QString::fromStdString(folder.file("damaged-merge.zvrn"));
    QXError error;
    ASSERT_TRUE(result->writeToURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType, &error));
    result->removeWindowController(&window);
    result->close();

    // Not the exposure the document is named after: another one, in the package and outside.
    const int reference = int(std::clamp<qint64>(settings->ghostRefImageIdx(), 0, own.size() - 1));
    const int damaged = (reference + 1) % int(own.size());
    const QString damagedPath = own[damaged].toLocalFile();
    const auto info = QXPropertyList::readFile(package + "/Contents/Info.plist");
    ASSERT_TRUE(info);
    // The package lists its stored copies by the full path of the original exposure. A missing key
    // anywhere along the chain yields an empty map or string instead of an error, so the check on
    // the next line catches it.
    const QString resource = info->toMap().value("QXHistoryDict").toMap().value("cachedTexturesDict").toMap().value(damagedPath).toString();
    ASSERT_FALSE(resource.isEmpty()) << "the package keeps its own copy of each exposure";
    // Both the original and the package's copy are spoilt, because the package alone is enough to
    // reopen a merge.
    for (const QString& path : { damagedPath, package + "/Contents/History/resources/" + resource }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        // The file stays present and readable, but its bytes do not begin as a JPEG must, so it
        // fails when decoded and not when looked up.
        file.write(QByteArray(4096, '\x5a'));
    }

    int endings = 0;
    QXDocument::setLoadFailureEnding([&](QXDocument&) { ++endings; });
    const auto reopened = QXDocument::create<QXZevDocument>();
    // Reading the package succeeds in spite of the damage; the failure only shows when the
    // document loads its picture.
    ASSERT_TRUE(reopened->readFromURL(QUrl::fromLocalFile(package), QXDocument::kQXProjectDocumentType, &error));
    QWidget second;
    reopened->addWindowController(&second);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The test is not handed the alert, so it looks for a visible message box among the
        // application's top-level widgets.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
                box = found;
        return box != nullptr;
    }, 20000));
    // The copies are named by their index in the list, so the damaged index is also the number in
    // the file name.
    EXPECT_EQ(box->text(), QStringLiteral("The file \"bracket-%1.jpg\" could not be opened.").arg(damaged));
    EXPECT_FALSE(reopened->documentLoaded());
    // button() returns null if the box has no standard Ok button; its first button is pressed in
    // that case.
    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().value(0)->click();
    EXPECT_TRUE(testsupport::waitUntil([&] { return endings == 1; }));
    // The callback refers to the local counter, so it is removed before the counter goes out of
    // scope.
    QXDocument::setLoadFailureEnding({});
    reopened->removeWindowController(&second);
}
