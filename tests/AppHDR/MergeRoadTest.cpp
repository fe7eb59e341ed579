#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/HDR/Info/QXVtrInfoViewController.h"
#include "Classes/HDR/Road/QXHDRMergeDocument.h"
#include "Classes/HDR/Sheet/QXHDRMergeViewController.h"
#include "Classes/HDR/Sheet/QXHDROptionsController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"
#include "ravx/hdr/MakeHDR.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {

class MergeRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
    }
    void SetUp() override
    {
        QXHDRMergeDocument::setDocumentPresenter([this](const std::shared_ptr<QXDocument>& document) { shown = document; });
        // Three exposures a stop apart of a scene with a bright half that clips in the longest
    // (the smallest picture a document takes is 50 × 50).
        const double times[] = { 1.0 / 60, 1.0 / 30, 1.0 / 120 };
        for (int i = 0; i < 3; ++i) {
            const std::string path = folder.file("exposure" + std::to_string(i) + ".jpg");
            fixtures::Exif exif;
            exif.exposureTime = times[i];
            exif.iso = 100;
            exif.fNumber = 8;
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
        QXHDRMergeDocument::setDocumentPresenter({});
        if (shown)
            shown->close();
        testsupport::spinEventLoop(20);
    }
    fixtures::TempFolder folder;
    QList<QUrl> brackets;
    std::shared_ptr<QXDocument> shown;
};

} // namespace

TEST_F(MergeRoad, CreateOpensAnEditableDocumentHoldingTheMergeOfTheChosenSettings)
{
    const auto host = QXHDRMergeDocument::showMergeSheet(brackets);
    ASSERT_TRUE(host && host->sheet());
    QPointer<QWidget> window = host->sheetWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return host->sheet()->isSorted(); }, 10000));
    testsupport::spinEventLoop(300);
    window->grab().save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("hdr-merge-sheet.png")));
    // Alignment and ghost reduction on, with the middle exposure as reference.
    const auto settings = host->sheet()->hdrSettingsModel();
    settings->setAlignment(true);
    settings->setGhostReduction(true);
    EXPECT_EQ(settings->ghostRefImageIdx(), 1);
    const QList<QUrl> sorted = host->sheet()->urls();
    host->sheet()->createButton()->click();

    ASSERT_TRUE(testsupport::waitUntil([&] { return shown != nullptr && window.isNull(); }, 10000)) << "the sheet's window closes";
    auto* result = dynamic_cast<QXHDRMergeDocument*>(shown.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->bracketURLs(), sorted);
    QWidget resultWindow;
    shown->addWindowController(&resultWindow);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown->documentLoaded(); }, 20000));

    const auto processor = std::dynamic_pointer_cast<QXHDRProcessor>(shown->imageProcessor());
    ASSERT_TRUE(processor);
    std::vector<std::string> paths;
    for (const QUrl& url : sorted)
        paths.push_back(url.toLocalFile().toStdString());
    const auto [expected, middle] = ravx::make_HDR(paths, settings->ravxHDRSettings(), ravx::SizeZero, {});
    ASSERT_TRUE(expected);
    const auto image = processor->initialLayer()->cppSourceImage();
    ASSERT_TRUE(image);
    const auto got = image->imageData(ravx::SizeZero, ravx::RectZero, true);
    const auto want = expected->imageData(ravx::SizeZero, ravx::RectZero, true);
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->width(), want->width());
    ASSERT_EQ(got->height(), want->height());
    float worst = 0;
    for (int y = 0; y < got->height(); ++y)
        for (int x = 0; x < got->width(); ++x)
            worst = std::max(worst, std::fabs(got->at(x, y).g - want->at(x, y).g));
    EXPECT_LT(worst, 1e-5f);
    // Edited as any opened image: its history takes steps.
    EXPECT_TRUE(shown->historyManager());

    // The bracket strip: the merged exposures' range and count, the count only beside EXIF data.
    QXVtrInfoViewController strip;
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
    shown->removeWindowController(&resultWindow);
}

TEST_F(MergeRoad, CancelClosesTheSheetAndOpensNothing)
{
    const auto host = QXHDRMergeDocument::showMergeSheet(brackets);
    ASSERT_TRUE(host);
    QPointer<QWidget> window = host->sheetWindow();
    host->sheet()->cancelButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isNull(); }, 5000));
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(QXHDRMergeDocument::showMergeSheet({}), nullptr);
}
