// The catalogue's rows highlight from their own pointer events: no application-wide monitor.
#include "tests/PanelsEffects/Catalogue/CatalogueFixture.h"
#include "tests/PanelsEffects/Support/PointerSupport.h"

#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>

using pointertest::movePointer;
using pointertest::PointerKeeper;

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, RowsHighlightFromTheirOwnPointerEventsWithoutAnApplicationMonitor)
{
    const PointerKeeper keeper;
    // Taken as a baseline because the fixture's own catalogue already exists; a second one must
    // not raise the count.
    const int monitors = QXEventMonitor::shared().monitorCount();
    {
        QXEffectSelectionController another;
        EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitors);
    }
    QXEffectSelectionCellController* light = cellFor(cataloguetest::kLight);
    QXEffectSelectionCellController* color = cellFor(cataloguetest::kColor);
    ASSERT_TRUE(light && color);

    movePointer(light, light->rect().center());
    EXPECT_TRUE(light->isSelect());
    movePointer(color, color->rect().center());
    EXPECT_TRUE(color->isSelect());
    EXPECT_FALSE(light->isSelect()) << "one row at a time";

    // Off the rows, within the list: the highlight goes. A search leaves room below the rows.
    catalogue->searchField()->setText(QStringLiteral("light"));
    // The search changes the rows, so the cell is looked up again after it and the earlier
    // pointers are not used any more.
    settle();
    light = cellFor(cataloguetest::kLight);
    ASSERT_TRUE(light);
    movePointer(light, light->rect().center());
    ASSERT_TRUE(light->isSelect());
    QWidget* viewport = catalogue->tableView()->viewport();
    // Half way across and 2 pixels above the lower edge, where the shortened list should leave
    // free space.
    const QPoint empty(viewport->width() / 2, viewport->height() - 2);
    // Climbs from the deepest child at that place to the viewport, since a label inside a cell
    // would hide the cell from a single look.
    for (QWidget* under = viewport->childAt(empty); under && under != viewport; under = under->parentWidget())
        ASSERT_FALSE(dynamic_cast<QXEffectSelectionCellController*>(under)) << "the place must lie off the rows";
    // The cursor is moved before the leave event is sent, so a handler that asks for the pointer's
    // place finds it off the rows. sendEvent() delivers at once, so the check needs no wait.
    QCursor::setPos(viewport->mapToGlobal(empty));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(light, &leave);
    EXPECT_FALSE(light->isSelect());
}
