/*
 * Tests the filters list over the small test document: how rows are bound to filters, dragged,
 * rebuilt, scrolled and selected, and how the lens panel and the footer follow the document. Row 0
 * is the workspace row, filters follow in layer order, and the footer has a fixed row of its own;
 * rows without a filter stay in place but hidden. A change to the layer reaches the rows through a
 * delayed rebuild, so tests call rebuild() or pump() between changing the document and looking at
 * rows. History levels and rebuild counts are read before an action and compared afterwards.
 */
#include "tests/PanelsEffects/AdjustList/AdjustListFixture.h"

#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"
#include "Classes/Panels/Effects/AdjustList/Lens/QXLensAndTransformPanelBase.h"
#include "Classes/Panels/Effects/AdjustList/QXOutlineFooterViewController.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "QXCore/ImageProcessing/Layers/QXLayerSettings.h"
#include "QXCore/Services/History/QXHistoryManager.h"

#include <QScrollBar>
#include <QTest>

using namespace adjustlisttest;

namespace {
const QString kLight = QStringLiteral("LightAdjustmentLayer");
const QString kColor = QStringLiteral("ColorAdjustmentLayer");
const QString kDetails = QStringLiteral("DetailsAdjustmentLayer");
} // namespace

// The pool has its full size even when there is nothing to show; rows are hidden, not removed. The
// loop starts at 1 because row 0 is the workspace row.
TEST_F(AdjustListTest, NoFiltersShowsNoFilterRowAndNoFooter)
{
    EXPECT_EQ(list->outlineView()->poolSize(), QXAdjustListViewController::kPoolSize);
    for (int row = 1; row < QXAdjustListViewController::kFooterRow; ++row)
        ASSERT_TRUE(rowHidden(row)) << row;
    EXPECT_TRUE(rowHidden(QXAdjustListViewController::kFooterRow)) << "the layer has no visible sublayers";
}

TEST_F(AdjustListTest, RowsKeepTheFiltersIndexesAndAHiddenDevelopFilterKeepsItsRow)
{
    doc->addFilter(kLight);
    doc->addFilter(kColor);
    doc->addFilter(kDetails);
    // Goes in at index 0, in front of the three filters added before it, so the expected order is
    // develop, Light, Color, Details.
    const auto develop = addDevelopFilter();
    rebuild();
    ASSERT_EQ(doc->activeLayer()->developLayer(), develop);
    const auto filters = list->filtersArray();
    ASSERT_EQ(filters.size(), 4);
    ASSERT_EQ(filters[0], develop);
    ASSERT_TRUE(develop->hidden());
    // A hidden filter is still bound to its row and only the row is hidden. Were it skipped, all
    // later filters would move up and row numbers would no longer match filter indexes.
    for (int i = 0; i < filters.size(); ++i) {
        const int row = list->filterRowForIndex(i);
        EXPECT_EQ(filterAtRow(row), filters[i]) << i;
        EXPECT_EQ(rowHidden(row), filters[i]->hidden()) << i;
    }
    EXPECT_TRUE(rowHidden(list->filterRowForIndex(4))) << "rows past the filters are unbound";
    EXPECT_EQ(filterAtRow(list->filterRowForIndex(4)), nullptr);
    EXPECT_FALSE(rowHidden(QXAdjustListViewController::kFooterRow));
    EXPECT_FALSE(list->canDragRow(list->outlineView(), 1)) << "the develop filter stays in place";
    EXPECT_TRUE(list->canDragRow(list->outlineView(), 2));
}

TEST_F(AdjustListTest, NoFilterCanBeAddedThatNoRowShows)
{
    // An unbounded (absent) limit counts as the 49 rows.
    QXLayerSettings unbounded;
    // An empty dictionary has no limit key, which reads as kQXNoLimit.
    unbounded.setSettingsDic(QVariantMap {});
    ASSERT_EQ(unbounded.maxFiltersCount(), QXLayerSettingsProtocol::kQXNoLimit);
    QXLayerSettings generous;
    generous.setSettingsDic(QVariantMap { { QXLayerSettings::kQXMaxFiltersCountKey, 500 } });
    QXLayerSettings tight;
    tight.setSettingsDic(QVariantMap { { QXLayerSettings::kQXMaxFiltersCountKey, 3 } });
    ASSERT_EQ(QXLayerSettings::settings().filtersLimit(), 49u) << "the shipped limit";

    const auto active = doc->activeLayer();
    std::shared_ptr<QXIPLayer> last;
    // Keeps the fifty additions out of the undo history.
    doc->history->setDisableHistoryRegistration(true);
    // At the check, i filters have been added by the loop. With the limit of 3 the answers for i =
    // 0, 1 and 2 are true and from 3 on false; the limit of 500 is cut to 49, so it turns false at
    // the same point as no limit at all. addLayer itself does not refuse, which is how the
    // fiftieth filter gets in.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(doc->processor->canAddNewFilters(tight), i < 3) << i;
        EXPECT_EQ(doc->processor->canAddNewFilters(unbounded), i < 49) << i;
        EXPECT_EQ(doc->processor->canAddNewFilters(generous), i < 49) << i;
        last = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kLight, active);
        ASSERT_TRUE(last);
        active->addLayer(last);
    }
    doc->history->setDisableHistoryRegistration(false);
    rebuild();
    // A layer built past the limit elsewhere (an old project) shows its first 49.
    EXPECT_EQ(filterAtRow(list->filterRowForIndex(48)), list->filtersArray()[48]);
    // The last filter has index 49, one past the last row that can show a filter.
    EXPECT_EQ(list->filterViewControllerForFilter(last), nullptr);
    EXPECT_FALSE(doc->processor->canAddNewFilters());
}

// Calls the move handler with targets outside the filters first, then performs a real drag with
// the mouse. Both the order of the filters and the history level are checked, since a refused drop
// must not leave an empty undo step.
TEST_F(AdjustListTest, DropsOutsideTheFiltersChangeNothingAndAMoveIsOneStep)
{
    const auto a = doc->addFilter(kLight);
    const auto b = doc->addFilter(kColor);
    const auto c = doc->addFilter(kDetails);
    rebuild();
    const auto filters = list->filtersArray(); // may begin with the hidden develop filter
    const int first = list->filterRowForIndex(int(filters.indexOf(a)));
    const quint64 level = doc->level();
    struct Case {
        const char* what;
        int from, to;
    };
    // With n filters the valid indexes end at n - 1, so the row for index n is the first one below
    // them.
    for (const Case& move : { Case { "onto the workspace row", first, 0 },
             Case { "below the last filter", first, list->filterRowForIndex(int(filters.size())) },
             Case { "onto the footer", first, QXAdjustListViewController::kFooterRow } }) {
        list->didMoveRow(list->outlineView(), move.from, move.to);
        EXPECT_EQ(list->filtersArray(), filters) << move.what;
        EXPECT_EQ(doc->level(), level) << move.what;
    }
    // The range offered to a drag ends just above the footer row.
    EXPECT_EQ(list->dropRangeForRow(list->outlineView(), first).second, QXAdjustListViewController::kFooterRow - 1);

    // A real drag by the header: Light goes below Details (rows collapsed, so all are in sight).
    doc->state->setSingleViewMode(true);
    // Lets the collapse slides finish, because the screen positions taken next must be final.
    pump(400);
    QWidget* header = list->filterViewControllerAtRow(first)->headerController()->view();
    QWidget* target = list->filterViewControllerAtRow(list->filterRowForIndex(int(filters.indexOf(c))));
    const QPoint startGlobal = header->mapToGlobal(header->rect().center());
    const QPoint endGlobal = target->mapToGlobal(QPoint(20, target->height() / 2));
    QTest::mousePress(header, Qt::LeftButton, {}, header->mapFromGlobal(startGlobal));
    // The dragged row follows the pointer, so each step is placed from the screen point.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(header, header->mapFromGlobal(startGlobal + (endGlobal - startGlobal) * step / 8));
    const QPoint end = header->mapFromGlobal(endGlobal);
    // Checked before the release: the moves must have started a real drag, or the release would
    // count as a plain click.
    EXPECT_TRUE(list->outlineView()->isDragging());
    QTest::mouseRelease(header, Qt::LeftButton, {}, end);
    doc->settle();
    const auto moved = list->filtersArray();
    EXPECT_EQ(moved.indexOf(a), moved.size() - 1);
    // Color still stands directly before Details, so only Light has moved.
    EXPECT_EQ(moved.indexOf(b) + 1, moved.indexOf(c));
    EXPECT_EQ(doc->level(), level + 1);
    EXPECT_EQ(doc->history->unlocalizedActionNameOfLevel(doc->level()).value_or(QString()), QStringLiteral("%1: Position Changed").arg(a->name()));
    // The order of the layer is already new here; the rows follow with the delayed rebuild.
    rebuild();
    EXPECT_EQ(filterAtRow(list->filterRowForIndex(int(moved.size()) - 1)), a) << "rows rebound to the new order";
}

// While the panel is hidden the 450 ms pass several times the 0.1 s delay without a rebuild being
// counted. Two additions in a row must later be served together, so the count may grow by 3 at
// most.
TEST_F(AdjustListTest, RebuildsWaitWhileThePanelIsHiddenAndComeOnceItShows)
{
    doc->state->setAdjustersVisible(false);
    const int before = list->rebuildCount();
    const auto filter = doc->addFilter(kLight);
    doc->addFilter(kColor);
    pump(450);
    EXPECT_EQ(list->rebuildCount(), before) << "retried, not run, while hidden";
    EXPECT_EQ(list->filterViewControllerForFilter(filter), nullptr);
    doc->state->setAdjustersVisible(true);
    rebuild();
    EXPECT_NE(list->filterViewControllerForFilter(filter), nullptr);
    EXPECT_LE(list->rebuildCount() - before, 3) << "a burst gives one rebuild (and one for the develop filter)";
}

// Follows the lock over time. The first request comes at 0 ms and the second at about 450 ms,
// inside the half second, so it is ignored but renews the lock until about 950 ms. The check at
// about 800 ms finds the list unmoved, and at about 1100 ms the lock is gone.
TEST_F(AdjustListTest, ScrollRequestsWithinHalfASecondOfAScrollAreIgnored)
{
    // A low window makes the seven filters overflow, so there is something to scroll.
    list->resize(320, 300);
    // Only Light and Color are used here, so the Details effect posted later belongs to a single
    // row, the last one.
    for (int i = 0; i < 6; ++i)
        doc->addFilter(i % 2 ? kColor : kLight);
    const auto last = doc->addFilter(kDetails);
    rebuild();
    QScrollBar* bar = list->outlineView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    auto post = [&](const QString& effect) {
        QXNotificationCenter::defaultCenter().post(QXUIReaction::kQXScrollToEffectNotification, doc.get(),
            { { QXUIReaction::kEffectIDKey, effect } });
    };
    const QString detailsEffect = last->effects().first()->identifier();
    post(detailsEffect);
    EXPECT_TRUE(list->isAutoScrollLocked());
    pump(450);
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0) << "the Details row came into sight";
    // Back to the top, so that an ignored request can be told from one that scrolled.
    bar->setValue(0);
    post(detailsEffect); // within 0.5 s of the last request: ignored (and the lock is renewed)
    pump(350);
    EXPECT_EQ(bar->value(), 0);
    pump(300);
    EXPECT_FALSE(list->isAutoScrollLocked());
    // Posted after the lock has ended, so the unmoved list is due to the unknown effect and not to
    // the lock.
    post(QStringLiteral("NoSuchEffect")); // a filter no row shows: no scroll
    pump(350);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(AdjustListTest, AnAddedFilterScrollsTheListToItsEnd)
{
    list->resize(320, 300);
    for (int i = 0; i < 6; ++i)
        doc->addFilter(kLight);
    rebuild();
    QScrollBar* bar = list->outlineView()->verticalScrollBar();
    const auto added = doc->addFilter(kDetails);
    // The sender is the active layer and the new filter travels in the user info. The cast matters
    // because a QVariant keeps the exact type it was given, here a pointer to QXLayerProtocol.
    QXNotificationCenter::defaultCenter().post(QXAdjustListViewController::kQXLayerDidAddAdjustLayerNotification,
        doc->activeLayer().get(),
        { { QXAdjustListViewController::kQXEffectSelectionAddedLayer,
            QVariant::fromValue(std::static_pointer_cast<QXLayerProtocol>(added)) } });
    pump(400);
    EXPECT_GT(bar->maximum(), 0);
    // The maximum is read after the rebuild, since the new row makes the scroll range longer.
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The same click is made in two modes: in mode 2 it leaves the edited layer empty, in mode 1 it
// picks the filter. A click on the footer then clears the choice and returns to mode 2.
TEST_F(AdjustListTest, SelectingARowInAMaskModePicksTheEditedLayer)
{
    const auto filter = doc->addFilter(kLight);
    rebuild();
    const int row = list->filterRowForIndex(int(list->filtersArray().indexOf(filter)));
    list->didClickRow(list->outlineView(), row, nullptr);
    EXPECT_EQ(doc->processor->editedLayer(), nullptr) << "the hand mode selects nothing";
    doc->state->transitStartWithRelease(1);
    ASSERT_EQ(doc->state->currentMode(), 1u);
    list->didClickRow(list->outlineView(), row, nullptr);
    EXPECT_EQ(doc->processor->editedLayer(), filter);
    list->didClickRow(list->outlineView(), QXAdjustListViewController::kFooterRow, nullptr);
    EXPECT_EQ(doc->processor->editedLayer(), nullptr);
    EXPECT_EQ(doc->state->currentMode(), 2u);
}

// The lens panel belongs to modes 1007 and 1008. Entering or leaving that pair starts a slide, and
// a hold delays the mode change until it ends; switching between the two needs neither.
// showLensController() changes at once in both directions, while currentMode() follows later.
TEST_F(AdjustListTest, TheLensPanelSlidesInItsModesAndHoldsTheTransitMeanwhile)
{
    doc->addFilter(kLight);
    rebuild();
    doc->state->transitStartWithRelease(1007);
    EXPECT_TRUE(list->showLensController());
    EXPECT_TRUE(list->hasSlideHold());
    EXPECT_NE(doc->state->currentMode(), 1007u) << "the transit waits for the slide";
    ASSERT_TRUE(waitFor([&] { return doc->state->currentMode() == 1007u; }, 2000));
    EXPECT_EQ(list->topSpaceFilterConstant(), 0);
    // The top space constraint has priority 999 while the panel is shown and 1 once it is gone.
    EXPECT_EQ(list->topSpaceFilterPriority(), 999);
    ASSERT_TRUE(list->disableView());
    EXPECT_TRUE(list->disableView()->isVisible());
    EXPECT_FALSE(list->outlineView()->isEnabled()) << "no scrolling under the panel";
    const QColor dim = QXAdjustListViewController::kDisableViewColor;
    EXPECT_EQ(dim.red(), 22);
    // Alpha 191 of 255 is about three quarters opaque, so the list still shows through.
    EXPECT_EQ(dim.alpha(), 191);

    doc->state->transitStartWithRelease(1008); // from the other lens mode: no second slide
    EXPECT_FALSE(list->hasSlideHold());
    EXPECT_EQ(doc->state->currentMode(), 1008u);
    EXPECT_TRUE(list->showLensController());

    doc->state->transitStartWithRelease(2);
    EXPECT_FALSE(list->showLensController());
    ASSERT_TRUE(waitFor([&] { return doc->state->currentMode() == 2u; }, 2000));
    EXPECT_EQ(list->topSpaceFilterPriority(), 1);
    EXPECT_EQ(list->disableView(), nullptr);
    EXPECT_TRUE(list->outlineView()->isEnabled());
}

// The hold belongs to a list that dies in the middle of its slide. Unless its destruction gives
// the hold back, the document would never reach mode 1007.
TEST_F(AdjustListTest, AListDestroyedDuringItsSlideGivesItsHoldBack)
{
    doc->state->transitStartWithRelease(1007);
    ASSERT_TRUE(list->hasSlideHold());
    ASSERT_EQ(doc->state->currentMode(), QXModeTransit);
    delete list;
    // TearDown deletes list again, which does nothing for a null pointer.
    list = nullptr;
    EXPECT_TRUE(waitFor([&] { return doc->state->currentMode() == 1007u; }, 1000))
        << "the document is not left in transit";
}

// One footer object is kept throughout, and its amount slider has to change over to the new active
// layer. The amount controller is fetched again after the change, since the footer may have
// replaced it.
TEST_F(AdjustListTest, TheFooterFollowsTheActiveLayer)
{
    doc->addFilter(kLight);
    rebuild();
    QXOutlineFooterViewController* footer = list->footer();
    ASSERT_TRUE(footer);
    ASSERT_TRUE(footer->amountViewController());
    EXPECT_EQ(footer->amountViewController()->layer(), doc->activeLayer());
    const auto other = doc->processor->createLayer();
    doc->processor->setActiveLayer(other, true);
    doc->settle();
    rebuild();
    ASSERT_TRUE(footer->amountViewController());
    EXPECT_EQ(footer->amountViewController()->layer(), other);
    // The slider is bound to the new layer even though the footer row itself is hidden.
    EXPECT_TRUE(rowHidden(QXAdjustListViewController::kFooterRow)) << "the new layer has no filters";
}
