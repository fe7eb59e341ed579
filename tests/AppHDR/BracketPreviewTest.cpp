/*
 * Checks the grid of bracket previews against a small delegate that supplies the URLs and EVs and
 * records removals. The layout test reloads the grid and passes it a view size directly, so no
 * window is needed. The cell test shows a real grid, since it looks at what becomes visible, then
 * hovers and clicks a cell and follows the removal back to the delegate.
 */
#include "Classes/HDR/Sheet/QXHDRPreviewController.h"
#include "Classes/HDR/Sheet/QXHDRPreviewItem.h"
#include "tests/common/TestSupport.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

namespace {

struct Sheet : QXHDRPreviewControllerDelegate {
    QList<QUrl> urls;
    QMap<QUrl, double> evs;
    // Removals are only recorded. The list in urls stays as it is, so a test that wants fewer
    // cells has to change it and reload the grid.
    QList<QUrl> removed;
    QList<QUrl> urlsForHDRPreviewController(QXHDRPreviewController*) override { return urls; }
    void hdrPreviewController(QXHDRPreviewController*, const QUrl& url) override { removed.append(url); }
    std::optional<double> evForURL(const QUrl& url) override
    {
        // No entry means no EV at all, which differs from an EV of 0.
        return evs.contains(url) ? std::optional<double>(evs.value(url)) : std::nullopt;
    }
};

class BracketPreviews : public ::testing::Test {
protected:
    QUrl jpeg(const QString& name, int w, int h)
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method has a result.
        EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), w, h, fixtures::solid(0.4f, 0.5f, 0.6f)));
        return QUrl::fromLocalFile(path);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(BracketPreviews, TheFewestColumnsWhoseRowsFitTheView)
{
    const QUrl landscape = jpeg("landscape.jpg", 3000, 2000), portrait = jpeg("portrait.jpg", 2000, 3000);
    struct Case {
        QList<QUrl> urls;
        qint64 rows, columns;
        // A cell is 23 higher than its picture at the cell's width: 256 / 1.5 + 23 = 193.67, and
        // the other way round (280 - 23) × 1.5 = 385.5. Cell height plus twice the vertical inset
        // gives the view's 300.
        double width, height, horizontal, vertical;
    };
    // Three landscapes in 800 × 300: one row of three (the worked example); portraits and a
    // single image fit by the height.
    const Case cases[] = {
        { { landscape, landscape, landscape }, 1, 3, 256, 193.6667, 4, 53.1667 },
        { { portrait, portrait, portrait }, 1, 3, 171.3333, 280, 131, 10 },
        { { landscape }, 1, 1, 385.5, 280, 201.25, 10 },
    };
    for (const Case& c : cases) {
        Sheet sheet;
        sheet.urls = c.urls;
        QXHDRPreviewController grid;
        grid.setDelegate(&sheet);
        grid.reload();
        grid.updateCellsParams(QSizeF(800, 300));
        EXPECT_EQ(grid.numberOfRows(), c.rows);
        EXPECT_EQ(grid.cellsInARow(), c.columns);
        // The expected thirds are written with four decimals, hence the tolerance.
        EXPECT_NEAR(grid.cellWidth(), c.width, 1e-3);
        EXPECT_NEAR(grid.cellHeight(), c.height, 1e-3);
        EXPECT_NEAR(grid.cellInsets().width(), c.horizontal, 1e-3);
        EXPECT_NEAR(grid.cellInsets().height(), c.vertical, 1e-3);
    }
    // A first image whose size cannot be read counts as 100 × 100.
    Sheet sheet;
    sheet.urls = { QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.jpg"))) };
    QXHDRPreviewController grid;
    grid.setDelegate(&sheet);
    grid.reload();
    grid.updateCellsParams(QSizeF(800, 300));
    EXPECT_EQ(grid.imageSize(), QSizeF(100, 100));
}

TEST_F(BracketPreviews, CellsShowTheirEVAndOfferRemovalOnlyAmongSeveral)
{
    // The sign is that of the value before rounding, so -0.04 keeps its minus although it reads as
    // zero.
    EXPECT_EQ(QXHDRPreviewItem::evText(0.04), QStringLiteral("EV +0.0"));
    EXPECT_EQ(QXHDRPreviewItem::evText(-0.04), QStringLiteral("EV -0.0"));
    EXPECT_EQ(QXHDRPreviewItem::evText(1), QStringLiteral("EV +1.0"));
    EXPECT_EQ(QXHDRPreviewItem::evText(-2), QStringLiteral("EV -2.0"));

    const QUrl a = jpeg("a.jpg", 60, 40), b = jpeg("b.jpg", 60, 40);
    Sheet sheet;
    sheet.urls = { a, b };
    // Only the first image gets an EV, so the two cells can be told apart below.
    sheet.evs = { { a, -1.0 } };
    QXHDRPreviewController grid;
    grid.setDelegate(&sheet);
    grid.resize(400, 200);
    grid.show();
    ASSERT_EQ(grid.cells().size(), 2u);
    QXHDRPreviewItem* first = grid.cells()[0];
    QXHDRPreviewItem* second = grid.cells()[1];
    // The picture may come some time after show(), so its cell is waited for before the labels are
    // read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->imagePreview()->isVisible(); }, 5000));
    EXPECT_EQ(first->evValueLabel()->text(), QStringLiteral("EV -1.0"));
    EXPECT_FALSE(second->evValueLabel()->isVisible()); // no EV known: hidden, and it keeps spinning
    EXPECT_TRUE(second->spinner()->isVisible());

    first->mouseEntered();
    ASSERT_TRUE(first->deleteButtonShown());
    first->deleteButton()->click();
    EXPECT_EQ(sheet.removed, QList<QUrl> { a });
    first->mouseExited();
    EXPECT_FALSE(first->deleteButtonShown());

    // One image left: hovering shows no delete button.
    sheet.urls = { b };
    grid.reload();
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(grid.cells().size(), 1u);
    // The cell is fetched again after the reload instead of going through the earlier pointers.
    grid.cells()[0]->mouseEntered();
    EXPECT_FALSE(grid.cells()[0]->deleteButtonShown());
}
