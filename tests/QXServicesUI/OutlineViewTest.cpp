/*
 * Runs an outline list against a small in-memory model that is both its data source and its
 * delegate. The list asks the model for row count, views, heights and hidden rows on reload, and
 * tells it about finished drags, after which the model reorders its own names. Tests change the
 * model, reload or send mouse events, then compare the row labels, geometry and recorded moves.
 */
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Platform/QXNotificationObserver.h"

#include "TestSupport.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Layer rows: names in order, a hidden set, drags allowed between rows 1 and 4.
struct Layers : QXSOutlineViewDataSource, QXSOutlineViewDelegate {
    QStringList names { "Background", "Exposure", "Clone", "Text", "Vignette", "Locked" };
    QSet<int> hidden;
    int created = 0;
    std::vector<std::pair<int, int>> moves;
    int numberOfRows(QXSOutlineView*) override { return int(names.size()); }
    // Makes a label only when the list has no old one to offer. The cast holds because the views
    // handed back were all created here. The text must be set in both cases, or a reused row would
    // show its former name.
    QWidget* viewForRow(QXSOutlineView*, int row, QWidget* reusable) override
    {
        auto* label = static_cast<QLabel*>(reusable);
        if (!label) {
            label = new QLabel;
            ++created;
        }
        label->setText(names[row]);
        return label;
    }
    int heightOfRow(QXSOutlineView*, int) override { return 30; }
    bool isRowHidden(QXSOutlineView*, int row) override { return hidden.contains(row); }
    bool canDragRow(QXSOutlineView*, int row) override { return row >= 1 && row <= 4; }
    // Both ends are included: a drag may finish on row 4.
    std::pair<int, int> dropRangeForRow(QXSOutlineView*, int) override { return { 1, 4 }; }
    void didMoveRow(QXSOutlineView*, int from, int to) override
    {
        moves.emplace_back(from, to);
        // The list only reports the move; without this the model and the rows shown would
        // disagree.
        names.move(from, to);
    }
};

struct OutlineViewTest : ::testing::Test {
    Layers layers;
    // Declared after layers and so destroyed before it, which keeps the data source and delegate
    // alive as long as the list.
    QXSOutlineView outline { nullptr, 4 };
    void SetUp() override
    {
        outline.setDataSource(&layers);
        outline.setDelegate(&layers);
        // Six rows of 30 need 180, so a height of 120 leaves something to scroll.
        outline.resize(200, 120);
        outline.show();
        outline.reloadData();
    }
    QString textAt(int row) { return static_cast<QLabel*>(outline.viewAtRow(row))->text(); }
    void drag(int fromRow, int toY)
    {
        // Points in the list's coordinates, given to the row where it is at that moment (it follows the
        // pointer).
        QWidget* row = outline.viewAtRow(fromRow);
        QWidget* list = outline.widget();
        // Half of the row height of 30, so the press lands in the middle of the row.
        const int startY = row->y() + 15;
        QTest::mousePress(row, Qt::LeftButton, {}, row->mapFrom(list, QPoint(20, startY)));
        QTest::mouseMove(row, row->mapFrom(list, QPoint(20, (startY + toY) / 2)));
        QTest::mouseMove(row, row->mapFrom(list, QPoint(20, toY)));
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFrom(list, QPoint(20, toY)));
    }
};

TEST_F(OutlineViewTest, RowsAreRebound)
{
    EXPECT_EQ(textAt(2), "Clone");
    const int made = layers.created;
    layers.names[2] = "Stamp";
    outline.reconfigureItems();
    EXPECT_EQ(textAt(2), "Stamp");
    outline.reloadData();
    EXPECT_EQ(layers.created, made); // the pooled rows are reused
    EXPECT_GE(outline.poolSize(), 6);
}

TEST_F(OutlineViewTest, HiddenRowsTakeNoRoom)
{
    layers.hidden = { 1 };
    outline.reloadData();
    EXPECT_TRUE(outline.rectOfRow(1).isNull());
    EXPECT_EQ(outline.rectOfRow(2).top(), 30);
    outline.setBottomOffset(40);
    // Five of the six rows are visible: 5 * 30 + 40 = 190.
    EXPECT_EQ(outline.widget()->height(), 5 * 30 + 40);
}

TEST_F(OutlineViewTest, DragsMoveRowsWithinTheDelegatesLimits)
{
    // The pointer goes from y = 45 to 110, which lies in row 3 (90 to 119), so the move is 1 to 3.
    drag(1, 3 * 30 + 20); // Exposure below Text
    ASSERT_EQ(layers.moves.size(), 1u);
    EXPECT_EQ(layers.moves[0], std::make_pair(1, 3));
    EXPECT_EQ(textAt(3), "Exposure");
    // Far past the last allowed row: it stops at row 4.
    drag(2, 5 * 30 + 25);
    ASSERT_EQ(layers.moves.size(), 2u);
    EXPECT_EQ(layers.moves[1].second, 4);
    // Row 0 cannot be dragged.
    drag(0, 3 * 30);
    EXPECT_EQ(layers.moves.size(), 2u);
}

TEST_F(OutlineViewTest, ScrollingIsAnnouncedAndShaded)
{
    std::vector<bool> states;
    QXNotificationObserver observer(QXSOutlineView::kQXSOutlineViewDidChangeStateScrollNotification, &outline,
        [&](const QXNotification& n) {
            states.push_back(n.userInfo.value(QXSOutlineView::kStatusKey).toBool());
        });
    // Lets events left over from showing and loading run before the scroll.
    testsupport::spinEventLoop(10);
    outline.verticalScrollBar()->setValue(30);
    EXPECT_TRUE(outline.isShadowShown());
    // The second state comes without another scroll, some time after the first, so the event loop
    // has to run until it arrives.
    ASSERT_TRUE(testsupport::waitUntil([&] { return states.size() == 2; }, 2000));
    EXPECT_EQ(states, (std::vector<bool> { true, false }));
}

} // namespace
