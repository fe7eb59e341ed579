/*
 * Checks the options strip of the merge sheet, its settings popover and the settings model behind
 * both. The tests change the list of files or press the popover's controls, then read the model
 * and see which controls are hidden, enabled or checked. They also cover what a second strip takes
 * over from the first, and the one option that depends on the brackets being raw files.
 */
#include "Classes/HDR/Sheet/QXHDRMergeSettingsController.h"
#include "Classes/HDR/Sheet/QXHDROptionsController.h"
#include "Platform/QXFileManager.h"
#include "tests/ravx/fixtures/Fixtures.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

namespace {

struct EVs : QXHDRUrlsByEvsProtocol {
    QMap<QUrl, double> values;
    std::optional<double> evForURL(const QUrl& url) override
    {
        // A URL without an entry has no EV, which is how the second image in the menu test gets
        // its fallback title.
        return values.contains(url) ? std::optional<double>(values.value(url)) : std::nullopt;
    }
};

// Each test keeps the stored settings in a container of its own.
class MergeOptions : public ::testing::Test {
protected:
    void SetUp() override { qxfile::setContainerDirectory(container.path()); }
    // The directory setting outlives a test, whereas the folder is deleted with the fixture, so
    // the setting is put back first.
    void TearDown() override { qxfile::setContainerDirectory(QString()); }
    // Each call starts again at IMG_1: jpegs(5) after jpegs(4) writes the first four files anew
    // and returns the same four URLs plus one more.
    QList<QUrl> jpegs(int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1));
            EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), 40, 30, fixtures::solid(0.5f, 0.5f, 0.5f)));
            urls.append(QUrl::fromLocalFile(path));
        }
        return urls;
    }
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    QTemporaryDir dir;
};

} // namespace

TEST_F(MergeOptions, TheReferenceIsTheMiddleBracketOfEachNewList)
{
    std::unique_ptr<QXHDROptionsController> strip(QXHDROptionsController::hdrOptionsControllerWithURLs(jpegs(4)));
    // Indexes count from 0 and an even list takes the lower middle: (4 - 1) / 2 = 1 for four
    // images, (5 - 1) / 2 = 2 for five.
    EXPECT_EQ(strip->hdrSettingsModel()->ghostRefImageIdx(), 1);
    EXPECT_EQ(strip->hdrSettingsModel()->ghostAmount(), 1);
    strip->setUrls(jpegs(5));
    EXPECT_EQ(strip->hdrSettingsModel()->ghostRefImageIdx(), 2);
    // A bracket set offers alignment, not single-image tone mapping.
    EXPECT_FALSE(strip->alignmentButton()->isHidden());
    EXPECT_TRUE(strip->toneMappingButton()->isHidden());

    // One image: tone mapping only, and no ghost reduction in the popover.
    strip->setUrls(jpegs(1));
    EXPECT_TRUE(strip->alignmentButton()->isHidden());
    EXPECT_FALSE(strip->toneMappingButton()->isHidden());
    EXPECT_TRUE(strip->hdrSettingsController()->ghostReductionContainer()->isHidden());
}

TEST_F(MergeOptions, ChoicesGoIntoTheSettingsAndANewSheetKeepsOnlyTheToneMappingChoice)
{
    EVs evs;
    const QList<QUrl> urls = jpegs(3);
    // The middle image is left out on purpose.
    evs.values = { { urls[0], -2.0 }, { urls[2], 2.0 } };
    std::unique_ptr<QXHDROptionsController> strip(QXHDROptionsController::hdrOptionsControllerWithURLs(urls));
    // The delegate comes after the strip was built with its URLs, so the menu titles must reflect
    // EVs that were not available at construction.
    strip->setDelegate(&evs);
    QXHDRMergeSettingsController* settings = strip->hdrSettingsController();

    // The reference menu names each bracket with its EV; an unknown EV reads 0.0.
    QStringList titles;
    for (QAction* item : settings->deghostingReferenceImageMenu()->actions())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList { "IMG_1 (EV -2.0)", "IMG_2 (EV 0.0)", "IMG_3 (EV +2.0)" }));

    // Ghost reduction off: amount and reference disabled, still showing the choices.
    EXPECT_FALSE(settings->amountButton()->isEnabled());
    EXPECT_EQ(settings->amountButton()->selectedTag(), 1);
    EXPECT_EQ(settings->referenceImageButton()->selectedItem()->text(), QStringLiteral("IMG_2 (EV 0.0)"));
    settings->deghostingButton()->click();
    // The button sits in the popover's controller, yet the change is read from the strip's model:
    // both work on the same settings.
    EXPECT_TRUE(strip->hdrSettingsModel()->ghostReduction());
    EXPECT_TRUE(settings->amountButton()->isEnabled());
    // Amounts count from 1 while the menu's actions count from 0, so the third action, at index 2,
    // gives amount 3. The reference menu further down needs no such shift: its action 0 is image
    // index 0.
    settings->changeDeghostingAmount(settings->amountMenu()->actions()[2]);
    EXPECT_EQ(strip->hdrSettingsModel()->ghostAmount(), 3);
    EXPECT_TRUE(settings->amountMenu()->actions()[2]->isChecked());
    // Amount 1 was the choice before, so its tick has to go when another is picked.
    EXPECT_FALSE(settings->amountMenu()->actions()[0]->isChecked());
    settings->changeDeghostingReferenceImage(settings->deghostingReferenceImageMenu()->actions()[0]);
    EXPECT_EQ(strip->hdrSettingsModel()->ghostRefImageIdx(), 0);
    // JPEG brackets never offer colour denoise.
    EXPECT_TRUE(settings->colorDenoiseContainer()->isHidden());

    // Single-image tone mapping off, then a new sheet: that choice stays, the rest are defaults.
    strip->setUrls(jpegs(1));
    strip->toneMappingButton()->click();
    // One click is enough to switch it off, so the choice starts out on.
    EXPECT_FALSE(strip->hdrSettingsModel()->singleImageToneMapping());
    // The first strip is still alive here, so the choice has to be stored when it is made, not
    // when its strip goes away.
    std::unique_ptr<QXHDROptionsController> next(QXHDROptionsController::hdrOptionsControllerWithURLs(urls));
    const auto fresh = next->hdrSettingsModel();
    EXPECT_FALSE(fresh->singleImageToneMapping());
    // Ghost reduction was on with amount 3 in the first strip, so false here and 1 below show that
    // neither was carried over. The reference is again the middle of three images, index 1.
    EXPECT_FALSE(fresh->ghostReduction());
    EXPECT_FALSE(fresh->alignment());
    EXPECT_TRUE(fresh->colorDenoise());
    EXPECT_FALSE(fresh->chromaticAbberationReduction());
    EXPECT_EQ(fresh->ghostAmount(), 1);
    EXPECT_EQ(fresh->ghostRefImageIdx(), 1);
}

TEST_F(MergeOptions, ARawBracketSetOffersColourDenoise)
{
    QList<QUrl> urls;
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("RAW_%1.dng").arg(i));
        // ASSERT is possible here because a test body returns nothing, and without the files the
        // rest would be meaningless.
        ASSERT_TRUE(fixtures::writeDng(path.toStdString(), 32, 24, fixtures::solid(0.3f, 0.3f, 0.3f)));
        urls.append(QUrl::fromLocalFile(path));
    }
    std::unique_ptr<QXHDROptionsController> strip(QXHDROptionsController::hdrOptionsControllerWithURLs(urls));
    // Nobody tells the controller that the set is raw; it has to find out from the URLs it was
    // given.
    EXPECT_TRUE(strip->hdrSettingsController()->isRaw());
    EXPECT_FALSE(strip->hdrSettingsController()->colorDenoiseContainer()->isHidden());
}
