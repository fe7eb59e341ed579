// A filter row takes hover only while its frame lies inside the list's left and top edges.
#include "tests/PanelsEffects/AdjustList/AdjustListFixture.h"
#include "tests/PanelsEffects/Support/PointerSupport.h"

#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderViewModel.h"

#include <QApplication>

using pointertest::movePointer;
using pointertest::PointerKeeper;

using adjustlisttest::AdjustListTest;

// Moves a row by hand to frames around the list's edges and sends the pointer over it each time.
// The limit is a single pixel: a row 320 wide at x = -320 covers columns -320 to -1 and lies
// outside, while at x = -319 it reaches column 0 and takes hover. The height works the same way at
// the top.
TEST_F(AdjustListTest, ARowPastTheListsLeftOrTopEdgeTakesNoHover)
{
    const PointerKeeper keeper;
    const auto filter = doc->addFilter(QStringLiteral("LightAdjustmentLayer"));
    rebuild();
    QXFilterViewController* row = list->filterViewControllerForFilter(filter);
    ASSERT_TRUE(row);
    const auto header = row->filterViewModel()->headerViewModel();
    const QRect laidOut = row->geometry();
    ASSERT_GT(laidOut.width(), 0);
    const struct {
        const char* name;
        QRect frame;
        bool hover;
    } cases[] = {
        { "laid out", laidOut, true },
        { "right edge at the list's left", QRect(-laidOut.width(), laidOut.y(), laidOut.width(), laidOut.height()), false },
        { "right edge just inside it", QRect(1 - laidOut.width(), laidOut.y(), laidOut.width(), laidOut.height()), true },
        { "right edge past it", QRect(-laidOut.width() - 5, laidOut.y(), laidOut.width(), laidOut.height()), false },
        { "lower edge at the list's top", QRect(laidOut.x(), -laidOut.height(), laidOut.width(), laidOut.height()), false },
        { "lower edge just below it", QRect(laidOut.x(), 1 - laidOut.height(), laidOut.width(), laidOut.height()), true },
    };
    for (const auto& c : cases) {
        row->setGeometry(c.frame);
        // Cleared for each case, so that a true answer comes from this pointer move and not from
        // the case before.
        header->setMouseOver(false);
        // The pointer over the row itself: only the frame decides whether the test runs.
        movePointer(row, QPoint(row->width() / 2, row->height() - 1));
        EXPECT_EQ(header->mouseOver(), c.hover) << c.name;
    }
    // Puts the row back where the list had laid it out.
    row->setGeometry(laidOut);
}

