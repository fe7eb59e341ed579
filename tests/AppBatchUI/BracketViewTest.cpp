/*
 * Drives the bracket view of the batch window with synthetic Qt events and compares what its rows
 * show with the model behind it. The fixture writes four pictures, waits until the model has
 * listed them and finished parsing, then sets brackets of three and one by hand. Tests hover,
 * click, delete or drop, let the rows settle through rowsLaidOut, and read the result back from
 * the row widgets. Deletes must reach the model's file list as well, while moves may only regroup
 * the rows.
 */
#include "tests/AppBatch/BatchTestSupport.h"

#include "Classes/Batch/QXBatchPreviewModel.h"
#include "Classes/Batch/QXThumbBatchPreview.h"
#include "Classes/Batch/UI/Brackets/QXBatchPreviewBracketViewController.h"
#include "Classes/Batch/UI/Images/QXZevraneBatchPreviewCell.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>

namespace {

// Four small pictures in a listed batch, shown as brackets of three and one.
class BracketViewTest : public batchtest::BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // Names count from 1 but the list from 0, so urls[0] is IMG_1.jpg and urls[3] is
        // IMG_4.jpg.
        for (int i = 1; i <= 4; ++i)
            urls << QUrl::fromLocalFile(writeJpeg(QStringLiteral("IMG_%1.jpg").arg(i), 300, 200));
        model->addURLs(urls, false);
        // Waits for the end of parsing as well as for the four files, so the brackets set by hand
        // below meet a model at rest.
        ASSERT_TRUE(testsupport::waitUntil([&] { return model->URLs().size() == 4 && !model->parsingBrackets(); }));
        view = std::make_unique<QXBatchPreviewBracketViewController>(model, thumbs);
        // A line of three thumbnails needs 3 × 134 + 2 × 4 = 410, and rowsLaidOut asks for rows at
        // least 400 wide; 480 leaves room for both.
        view->resize(480, 520);
        view->show();
        view->setBrackets({{urls[0], urls[1], urls[2]}, {urls[3]}});
        ASSERT_TRUE(rowsLaidOut());
    }
    void TearDown() override
    {
        // The view goes first, and the event loop then runs once more, so events it left behind
        // are handled before the base fixture is taken down.
        view.reset();
        testsupport::spinEventLoop(20);
        BatchTest::TearDown();
    }

    // The rows are on screen at the view's width once the window system had its turn.
    bool rowsLaidOut() const
    {
        // The rows are read again at each poll, so rows that an edit has replaced are picked up. A
        // view without rows counts as laid out.
        return testsupport::waitUntil([&] {
            for (const auto* row : view->rows())
                if (!row->isVisible() || row->width() < 400)
                    return false;
            return true;
        });
    }
    // Read from the row widgets and not from the model, so a comparison covers what is shown,
    // including the order of rows and of images.
    QList<QList<QUrl>> shownBrackets() const
    {
        QList<QList<QUrl>> shown;
        for (const auto* row : view->rows())
            shown << row->items();
        return shown;
    }
    // Looks the cell up by its present position, so the same indexes can name another image after
    // a delete or a move. Neither index is checked here.
    QXZevraneBatchPreviewCell* cell(int row, int index) const { return view->rows()[row]->bracketCollectionView()->cells()[index]; }
    void click(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(widget, Qt::LeftButton, modifiers, QPoint(widget->width() / 2, widget->height() / 2));
    }
    // A batch cell dragged over `row` to `point` and dropped there, as the window system delivers it.
    void dragAndDrop(QXVantrelBracketCellView* row, const QUrl& url, const QPoint& point, bool drop = true)
    {
        // The mime data may live on the stack because sendEvent delivers each event before it
        // returns.
        QMimeData mime;
        mime.setData(QXZevraneBatchPreviewCell::kBracketCellDragType, url.toEncoded());
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(point, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &enter);
        // Sent straight to the row, so the move arrives whether or not the row accepted the enter.
        QDragMoveEvent move(point, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &move);
        // Without a drop the row stays in its hover state, as no leave is sent, and the caller can
        // read which zone is marked.
        if (!drop)
            return;
        QDropEvent dropped(QPointF(point), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &dropped);
        EXPECT_TRUE(rowsLaidOut());
    }

    std::shared_ptr<QXBatchPreviewModel> model = QXBatchPreviewModel::create();
    std::shared_ptr<QXThumbBatchPreview> thumbs = QXThumbBatchPreview::create();
    std::unique_ptr<QXBatchPreviewBracketViewController> view;
    QList<QUrl> urls;
};

} // namespace

TEST_F(BracketViewTest, RowsMeasureTheirThumbnailGrids)
{
    // Images fill lines of three, and each further line adds 94, a thumbnail of 90 and a gap of 4.
    // Four images need two lines, 133 + 94 = 227; seven need three, 227 + 94 = 321.
    struct Case {
        int images;
        int height;
    } cases[] = {{1, 133}, {2, 133}, {3, 133}, {4, 227}, {5, 227}, {6, 227}, {7, 321}};
    for (const Case& c : cases)
        EXPECT_EQ(QXBatchPreviewBracketViewController::heightOfRowForCount(c.images), c.height) << c.images;

    ASSERT_EQ(view->rows().size(), 2);
    EXPECT_EQ(view->collectionViews().size(), 2);
    // A row is titled with the file name of its first image.
    EXPECT_EQ(view->rows()[0]->title(), QStringLiteral("IMG_1.jpg"));
    EXPECT_EQ(view->rows()[1]->title(), QStringLiteral("IMG_4.jpg"));
    EXPECT_EQ(view->rows()[0]->height(), 133);

    // Three 134 × 90 thumbnails to a line, 4 apart; every one gets its picture.
    view->setBrackets({{urls[0], urls[1], urls[2], urls[3]}});
    ASSERT_TRUE(rowsLaidOut());
    const auto cells = view->rows()[0]->bracketCollectionView()->cells();
    ASSERT_EQ(cells.size(), 4);
    // Columns step by 134 + 4 = 138; the fourth cell wraps to x = 0 and y = 90 + 4 = 94.
    const QRect expected[] = {{0, 0, 134, 90}, {138, 0, 134, 90}, {276, 0, 134, 90}, {0, 94, 134, 90}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cells[i]->geometry(), expected[i]) << i;
        EXPECT_EQ(cells[i]->imageURL(), urls[i]);
    }
    EXPECT_EQ(view->rows()[0]->height(), 227);
    // The pictures may come later than the layout, so they are polled for instead of being checked
    // at once.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        for (const auto* c : view->rows()[0]->bracketCollectionView()->cells())
            if (!c->hasPicture())
                return false;
        return true;
    }));
    const QRect grid = view->rows()[0]->bracketCollectionView()->geometry();
    EXPECT_GE(grid.top(), view->rows()[0]->headerView()->geometry().bottom()) << "the title sits above the thumbnails";
    // Two lines of thumbnails take 90 + 4 + 90 = 184, which must fit below the grid's top edge.
    EXPECT_LE(grid.top() + 184, view->rows()[0]->height());
}

TEST_F(BracketViewTest, TheDeleteButtonShowsOverTheHeaderAndDeletesTheBracket)
{
    // Used only up to the click on the delete button; after that the rows are read afresh.
    QXVantrelBracketCellView* row = view->rows()[0];
    // This row was never shown, so isVisible would be false in any case; isHidden tells whether
    // the button itself was hidden.
    EXPECT_TRUE(QXVantrelBracketCellView().deleteButton()->isHidden()) << "a new row hides its button";
    // The pointer enters the header and leaves it (where the test's pointer starts is not known).
    const auto hover = [&](bool in) {
        if (in) {
            // The events go to the header and not to the row, since the header is what makes the
            // button appear.
            QEnterEvent enter(QPointF(40, 10), QPointF(40, 10), row->headerView()->mapToGlobal(QPointF(40, 10)));
            QApplication::sendEvent(row->headerView(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(row->headerView(), &leave);
        }
    };
    hover(false);
    hover(true);
    ASSERT_TRUE(row->deleteButton()->isVisible());
    EXPECT_EQ(row->deleteButton()->width(), QXVantrelBracketCellView::kDeleteButtonWidth);
    EXPECT_LE(row->deleteButton()->geometry().right(), row->width()) << "the button stays inside the row";
    EXPECT_FALSE(row->deleteButton()->geometry().intersects(row->nameLabel()->geometry()));
    // QPixmap::save creates no folders, so the folder has to exist first.
    QDir(testsupport::screenshotFolder()).mkpath(QStringLiteral("."));
    view->grab().save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("batch-bracket-rows.png")));
    hover(false);
    EXPECT_TRUE(row->deleteButton()->isHidden());

    hover(true);
    // The button deletes the whole bracket of three, so the fourth image alone is left in both the
    // model and the view.
    click(row->deleteButton());
    EXPECT_TRUE(rowsLaidOut());
    EXPECT_EQ(model->URLs(), QList<QUrl>({urls[3]}));
    EXPECT_EQ(shownBrackets(), QList<QList<QUrl>>({{urls[3]}}));
}

TEST_F(BracketViewTest, ADeleteWithTheSelectionTakesTheSelectedImagesOfEveryGrid)
{
    // An unselected cell goes alone.
    cell(0, 0)->pressDelete();
    ASSERT_TRUE(rowsLaidOut());
    EXPECT_EQ(shownBrackets(), QList<QList<QUrl>>({{urls[1], urls[2]}, {urls[3]}}));

    // A selection in each grid; the delete of a selected cell takes both.
    click(cell(0, 1));
    click(cell(1, 0));
    // Row 0 now holds images 1 and 2, so its cell 1 is urls[2]. The later click in the other grid
    // must not have cleared this selection.
    EXPECT_EQ(view->collectionViews()[0]->selectedUrls(), QList<QUrl>({urls[2]}));
    EXPECT_TRUE(model->selectedURLs().contains(urls[3]));
    cell(0, 1)->pressDelete();
    ASSERT_TRUE(rowsLaidOut());
    // Images 2 and 3 are gone; the second bracket became empty, so its row has to disappear too.
    EXPECT_EQ(model->URLs(), QList<QUrl>({urls[1]}));
    EXPECT_EQ(shownBrackets(), QList<QList<QUrl>>({{urls[1]}}));
}

TEST_F(BracketViewTest, DroppedCellsMoveIntoOrMakeBrackets)
{
    QXVantrelBracketCellView* second = view->rows()[1];
    const QPoint top(200, 3), middle(200, second->height() / 2), bottom(200, second->height() - 3);

    // Hovering: only the first row offers a new bracket above; the middle lights the row.
    dragAndDrop(second, urls[0], top, false);
    EXPECT_FALSE(second->isCreateAboveZoneShown());
    EXPECT_TRUE(second->isSelectionBackgroundShown());
    // No leave came after the previous hover, so this also checks that the row swaps one mark for
    // the other.
    dragAndDrop(second, urls[0], bottom, false);
    EXPECT_TRUE(second->isCreateBelowZoneShown());
    EXPECT_FALSE(second->isSelectionBackgroundShown());
    dragAndDrop(view->rows()[0], urls[3], top, false);
    EXPECT_TRUE(view->rows()[0]->isCreateAboveZoneShown());
    QDragLeaveEvent leave;
    QApplication::sendEvent(view->rows()[0], &leave);
    EXPECT_FALSE(view->rows()[0]->isCreateAboveZoneShown());

    enum Where { Top, Middle, Bottom };
    // The cases run in order on the same view, so each starts from the brackets the one before
    // left: the second moves image 1 out of {1, 2}, which exists only after the first.
    struct Case {
        const char* what;
        int row;
        Where where;
        int image;
        // The kind of move the view should record: 0 into the bracket, 1 a new bracket above it, 2
        // a new one below.
        quint64 dragType;
        QList<QList<QUrl>> after;
    } cases[] = {
        {"into the second bracket", 1, Middle, 0, 0, {{urls[1], urls[2]}, {urls[3], urls[0]}}},
        {"above a later row still makes a bracket above", 1, Top, 1, 1, {{urls[2]}, {urls[1]}, {urls[3], urls[0]}}},
        {"below the last row", 2, Bottom, 2, 2, {{urls[1]}, {urls[3], urls[0]}, {urls[2]}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fetched for each case, because the previous drop may have changed the rows.
        QXVantrelBracketCellView* row = view->rows()[c.row];
        const int y = c.where == Top ? 3 : c.where == Middle ? row->height() / 2 : row->height() - 3;
        dragAndDrop(row, urls[c.image], QPoint(200, y));
        EXPECT_EQ(view->lastMove().dragType, c.dragType);
        // The bracket is counted as it was at the drop. In the last case that is row 2, {3, 0},
        // which ends at index 1 once the emptied bracket {2} has gone.
        EXPECT_EQ(view->lastMove().bracket, c.row);
        EXPECT_EQ(shownBrackets(), c.after);
    }
    EXPECT_EQ(model->URLs().size(), 4) << "moves change nothing in the list of files";

    // Anything but a batch cell is refused.
    QMimeData text;
    text.setText(QStringLiteral("not a cell"));
    // The point is one where a batch cell would be taken, so only the missing cell format can
    // cause the refusal.
    QDragEnterEvent foreign(middle, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->rows()[0], &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    EXPECT_FALSE(view->rows()[0]->isReceivingDrag());
}
