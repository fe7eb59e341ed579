// Merge to HDR through the real windows: the sheet comes down over the document window it was
// asked from, with a thumbnail and an EV label per bracket; Create opens the merge in a window
// whose side panel shows the brackets' strip, and the saved merge reopens with that strip.
#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/HDR/Info/QXVtrInfoViewController.h"
#include "Classes/HDR/Road/QXHDRMergeDocument.h"
#include "Classes/HDR/Sheet/QXHDRMergeViewController.h"
#include "Classes/HDR/Sheet/QXHDRPreviewItem.h"
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <QDir>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

class HDRMergeWindowTest : public mainviewtest::MainViewTest {
protected:
    // Three exposures of one scene, a stop apart, written out of order.
    QList<QUrl> writeBrackets()
    {
        QList<QUrl> urls;
        for (const int ev : { 0, 1, -1 }) {
            fixtures::Exif exif;
            exif.exposureTime = std::exp2(ev) / 60.0;
            exif.iso = 200;
            exif.fNumber = 5.6;
            const QString path = QDir(folder.path()).filePath(QStringLiteral("bracket%1.jpg").arg(ev + 1));
            const float gain = float(std::exp2(ev));
            EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), 120, 80, [gain](int x, int y) {
                const float v = std::min(1.0f, (0.1f + 0.6f * float(x) / 120.0f) * gain);
                return ravx::PixelRGB<float> { v, v * 0.9f, y < 40 ? v : 0.5f * v };
            }, exif));
            urls.append(QUrl::fromLocalFile(path));
        }
        return urls;
    }

    static QXVtrInfoViewController* strip(const std::shared_ptr<QXDocument>& document)
    {
        QWidget* view = mainviewtest::mainViewOf(document);
        return view ? mainviewtest::findWidget<QXVtrInfoViewController>(view->window()) : nullptr;
    }

    // The strip of a loaded merge reads the brackets' range and count.
    static void expectBracketStrip(const std::shared_ptr<QXDocument>& document)
    {
        QXVtrInfoViewController* info = strip(document);
        ASSERT_TRUE(info) << "the window's side panel has the brackets' strip";
        ASSERT_TRUE(testsupport::waitUntil([&] { return !info->evLabel()->isHidden(); }, 10000));
        EXPECT_EQ(info->evLabel()->text(), QStringLiteral("EV  -1.0....0.0....+1.0"));
        EXPECT_EQ(info->imagesCountLabel()->text(), QStringLiteral("3 img"));
    }
};

} // namespace

TEST_F(HDRMergeWindowTest, TheSheetComesDownOverItsWindowAndItsMergeShowsTheBracketStrip)
{
    const auto document = openImage(320, 200);
    ASSERT_TRUE(document);
    QWidget* documentWindow = mainviewtest::mainViewOf(document)->window();
    ASSERT_TRUE(strip(document)) << "every window's strip is the brackets' one";
    EXPECT_TRUE(strip(document)->evLabel()->isHidden()) << "a plain picture shows no EV range";
    EXPECT_EQ(strip(document)->imagesCountLabel()->text(), QString());

    const auto host = QXHDRMergeDocument::showMergeSheet(writeBrackets(), documentWindow);
    ASSERT_TRUE(host && host->sheet());
    QPointer<QWidget> sheetWindow = host->sheetWindow();
    EXPECT_EQ(sheetWindow->parentWidget(), documentWindow);
    EXPECT_EQ(sheetWindow->windowModality(), Qt::WindowModal);
    const QRect over = documentWindow->geometry(), sheet = sheetWindow->geometry();
    EXPECT_LE(std::abs(sheet.center().x() - over.center().x()), 1) << "centred across its window";
    EXPECT_EQ(sheetWindow->frameGeometry().top(), over.top()) << "under its window's top edge";

    // Each bracket, in exposure order, with its thumbnail and its EV.
    ASSERT_TRUE(testsupport::waitUntil([&] { return host->sheet()->isSorted(); }, 10000));
    QList<QXHDRPreviewItem*> cells;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        cells.clear();
        // The cell has no meta-object of its own: picked by its C++ type.
        for (QWidget* widget : sheetWindow->findChildren<QWidget*>())
            if (auto* cell = dynamic_cast<QXHDRPreviewItem*>(widget))
                cells.append(cell);
        return cells.size() == 3 && std::all_of(cells.begin(), cells.end(), [](QXHDRPreviewItem* cell) {
            return cell->imagePreview()->isVisible() && !cell->imagePreview()->pixmap().isNull();
        });
    }, 10000)) << "thumbnails shown";
    std::sort(cells.begin(), cells.end(), [](QXHDRPreviewItem* a, QXHDRPreviewItem* b) { return a->x() < b->x(); });
    QStringList labels;
    for (QXHDRPreviewItem* cell : cells) {
        EXPECT_TRUE(cell->evValueLabel()->isVisible());
        EXPECT_GT(cell->imagePreview()->pixmap().width(), 20);
        labels << cell->evValueLabel()->text();
    }
    // The thumbnails show the files' tones: the 0 EV one at nine tenths across its top half is
    // 0.1 + 0.6 × 0.9 = 0.64 of full scale in red, as written.
    const QImage middle = cells[1]->imagePreview()->pixmap().toImage();
    EXPECT_NEAR(middle.pixelColor(int(middle.width() * 0.9), middle.height() / 4).red(), 163, 12);
    EXPECT_EQ(labels, (QStringList { QStringLiteral("EV -1.0"), QStringLiteral("EV 0.0"), QStringLiteral("EV +1.0") }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return host->sheet()->opacity() >= 1.0; }, 5000)) << "faded in";
    sheetWindow->grab().save(mainviewtest::screenshotPath(QStringLiteral("hdr-merge-sheet-over-window.png")));

    const auto opened = controller->documents().size();
    host->sheet()->createButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().size() > opened && sheetWindow.isNull(); }, 10000));
    const auto merged = controller->documents().back();
    ASSERT_TRUE(testsupport::waitUntil([&] { return merged->documentLoaded(); }, 20000));
    ASSERT_TRUE(std::dynamic_pointer_cast<QXHDRProcessor>(merged->imageProcessor()));
    expectBracketStrip(merged);
    if (HasFatalFailure())
        return;

    const auto reopened = mainviewtest::saveAndReopen(*controller, merged, QDir(folder.path()).filePath(QStringLiteral("merge.zvrn")));
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(std::dynamic_pointer_cast<QXHDRProcessor>(reopened->imageProcessor())) << "reopened as a merge";
    expectBracketStrip(reopened);
}
