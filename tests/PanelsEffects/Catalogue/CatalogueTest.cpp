/*
 * Exercises the filter catalogue from its lists to its pointer handling: categories, search,
 * recents, favourites, the develop filter, the filter limit, closing and the tooltip. Each test
 * starts from the fixture's fresh container and document, acts through cells, fields or static
 * list functions, and then compares rows, layers, history level or stored files. Several tests
 * switch history registration off while they prepare layers, so that the level they compare later
 * counts the tested action alone.
 */
#include "tests/PanelsEffects/Catalogue/CatalogueFixture.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Panels/Effects/Catalogue/QXFiltersCatalogSectionHeaderController.h"
#include "Classes/Panels/Effects/Catalogue/QXFiltersCatalogTooltipView.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

using namespace cataloguetest;

namespace {
// Builds a list entry in the stored form. A null description leaves its key out altogether, while
// an empty one would be stored.
QVariantMap entry(const QString& identifier, const QString& name, const QString& description = {})
{
    QVariantMap map { { QXEffectSelectionController::kIdentifierKey, identifier },
        { QXEffectSelectionController::kNameKey, name } };
    if (!description.isNull())
        map.insert(QXEffectSelectionController::kInfoDescriptionKey, description);
    return map;
}

// A value that is no map, or has no identifier, gives an empty string here instead of being
// skipped, so broken entries would show up in a comparison.
QStringList identifiersOf(const QVariantList& list)
{
    QStringList ids;
    for (const QVariant& value : list)
        ids << value.toMap().value(QXEffectSelectionController::kIdentifierKey).toString();
    return ids;
}

// Writes separators as "-", so one string list can check both the titles and the places of the
// dividing lines.
QStringList menuTitles(QXPopUpButton* button)
{
    QStringList titles;
    for (QAction* item : button->popUpMenu()->actions())
        titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}
} // namespace

TEST_F(CatalogueTest, AFreshContainerHasEmptyListsAndMakesTheirFoldersOnFirstUse)
{
    // The catalogue already exists by now and may have made folders, so the container is emptied
    // and made again to get a true first use.
    QDir dir(container.path());
    dir.removeRecursively();
    dir.mkpath(container.path());
    catalogue->selectFiltersCategory(QXEffectSelectionController::Favorites);
    EXPECT_TRUE(catalogue->rows().empty());
    catalogue->selectFiltersCategory(QXEffectSelectionController::Recent);
    EXPECT_TRUE(catalogue->rows().empty());
    EXPECT_TRUE(QFileInfo(container.path() + QStringLiteral("/Favorites")).isDir());
    EXPECT_TRUE(QFileInfo(container.path() + QStringLiteral("/Recents")).isDir());
    EXPECT_EQ(QXEffectSelectionController::plistPathForName(QStringLiteral("Recents")),
        container.path() + QStringLiteral("/Recents/Recents.plist"));
}

TEST_F(CatalogueTest, AllListsEveryVisibleCategoryWithHeadingsAndTheFirstHeadingHasNoLine)
{
    EXPECT_EQ(catalogue->selectedFiltersCategory(), QXEffectSelectionController::All);
    // The ids are the visible categories in their shown order. Develop is missing because SetUp()
    // switched its filters off.
    EXPECT_EQ(headings(), (QList<quint64> { 4, 5, 6, 7, 8 }));
    ASSERT_TRUE(catalogue->rows().front().heading);
    auto* first = dynamic_cast<QXFiltersCatalogSectionHeaderController*>(catalogue->tableView()->viewAtRow(0));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->delimeterExists());
    EXPECT_EQ(first->label()->text(), QStringLiteral("ESSENTIAL"));
    // Row index of the second heading. The search starts one past the first, and the distance is
    // taken from begin(), so the result is a row number and not an offset from row 1.
    const int second = int(std::find_if(catalogue->rows().begin() + 1, catalogue->rows().end(),
                                        [](const auto& row) { return row.heading; })
        - catalogue->rows().begin());
    auto* later = dynamic_cast<QXFiltersCatalogSectionHeaderController*>(catalogue->tableView()->viewAtRow(second));
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->delimeterExists());
    // The heading with a line needs more height than the first one, which has none.
    EXPECT_LT(catalogue->tableView()->rectOfRow(0).height(), catalogue->tableView()->rectOfRow(second).height());
    // Sorted by name within a section.
    QStringList essential;
    // Rows 1 to second - 1 are the filters of the first section, as row 0 and row second are
    // headings.
    for (size_t i = 1; i < size_t(second); ++i)
        essential << catalogue->rows()[i].entry.value(QXEffectSelectionController::kNameKey).toString();
    QStringList sorted = essential;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(essential, sorted);
}

TEST_F(CatalogueTest, TheDebugSettingAddsTheHiddenCategoriesToTheMenuAndToAll)
{
    const QStringList base { "All", "Favorites", "Recent", "-", "Essential", "Issue Fixers", "Creative", "Professional", "Utility" };
    EXPECT_EQ(menuTitles(catalogue->groupsMenuBtn()), base);
    // The menu is read straight after this call with no settle() between, so the new setting must
    // show at once.
    doc->state->debugModel().setShowDevelopFilters(true);
    // Our catalogue has the develop category only.
    EXPECT_EQ(menuTitles(catalogue->groupsMenuBtn()), base + QStringList { "Develop" });
    EXPECT_EQ(headings().last(), quint64(QXEffectSelectionController::Develop));
    catalogue->selectFiltersCategory(QXEffectSelectionController::Develop);
    EXPECT_EQ(shownIdentifiers(), QStringList { kDevelop });
    EXPECT_EQ(catalogue->groupsMenuBtn()->selectedTag(), qint64(QXEffectSelectionController::Develop));
    // Develop is the selected category at this point. Hiding it must not leave a selection without
    // a menu item, so the panel falls back to All.
    doc->state->debugModel().setShowDevelopFilters(false);
    EXPECT_EQ(menuTitles(catalogue->groupsMenuBtn()), base);
    EXPECT_EQ(catalogue->selectedFiltersCategory(), QXEffectSelectionController::All);
    EXPECT_EQ(QXEffectSelectionController::categoryNameForId(3), QString());
}

TEST_F(CatalogueTest, SearchPutsPhraseMatchesFirstThenEveryWordMatches)
{
    // Entry "a" has both words in its name, "b" has one in the name and one in the description,
    // and "c" lacks "blue". Entry "e" has no description key at all.
    const QVariantList list { entry("a", "Sky Blue", "clear"), entry("b", "Blue", "deep sky"), entry("c", "Sky", "nothing"),
        entry("d", "Other", "a blue sky"), entry("e", "Named", {}) };
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Case and extra white space do not count. "sky blue" is a phrase in "a", so that comes first;
    // "b" and "d" hold both words apart or reversed and follow in list order. For "blue sky" the
    // phrase is in the description of "d", which moves ahead of "a" and "b". "nam" finds "Named",
    // so part of a word is enough, and an empty search keeps the whole list.
    for (const Case& search : { Case { "   sky    blue  ", { "a", "b", "d" } }, Case { "\tBLUE\n", { "a", "b", "d" } },
             Case { "", { "a", "b", "c", "d", "e" } }, Case { "blue sky", { "d", "a", "b" } },
             Case { "nam", { "e" } } })
        EXPECT_EQ(identifiersOf(QXEffectSelectionController::filteredArrayUsingSearchString(list, search.text)),
            search.expected)
            << search.text;

    // In the panel: typing in another category switches to All; emptied sections keep their headings.
    catalogue->selectFiltersCategory(QXEffectSelectionController::Favorites);
    // The spaces around the word are typed on purpose: they must not keep the filter from being
    // found.
    QTest::keyClicks(catalogue->searchField(), QStringLiteral("  light  "));
    EXPECT_EQ(catalogue->selectedFiltersCategory(), QXEffectSelectionController::All);
    EXPECT_EQ(headings(), (QList<quint64> { 4, 5, 6, 7, 8 }));
    EXPECT_TRUE(shownIdentifiers().contains(kLight));
    EXPECT_FALSE(shownIdentifiers().contains(kColor));
    catalogue->searchField()->setText(QStringLiteral("zzzz nothing"));
    EXPECT_TRUE(shownIdentifiers().isEmpty());
    // Five headings with no filter under them: a search without a result does not remove the
    // sections.
    EXPECT_EQ(headings().size(), 5);
    // Hiding empties the field.
    catalogue->setHidden(true);
    EXPECT_TRUE(catalogue->searchField()->text().isEmpty());
}

TEST_F(CatalogueTest, TheDevelopFilterIsInNoListWhileTheActiveLayerShowsItsDevelopLayer)
{
    // Shown although the develop category is off, so the filter has a row in another section as
    // well. The later -1 therefore comes from the layer and not from the debug setting.
    EXPECT_GE(rowOf(kDevelop), 0);
    const auto develop = add(kDevelop);
    ASSERT_TRUE(develop);
    EXPECT_EQ(doc->activeLayer()->layers().indexOf(develop), 0);
    EXPECT_EQ(rowOf(kDevelop), -1);
    catalogue->selectFiltersCategory(QXEffectSelectionController::Recent);
    EXPECT_EQ(rowOf(kDevelop), -1) << "not in the recents either";
    // Only a visible develop layer takes the filter off the lists; once hidden, it is offered
    // again.
    develop->setHidden(true);
    settle();
    EXPECT_GE(rowOf(kDevelop), 0);
}

TEST_F(CatalogueTest, AHiddenDevelopLayerIsShownAgainInPlaceAsOneStep)
{
    // A second filter gives the layer list an order, so the later comparison would notice if the
    // develop layer were moved.
    doc->addFilter(kLight);
    const auto active = doc->activeLayer();
    const auto develop = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kDevelop, active);
    // The hidden layer is put in without a history step, so that the level taken below counts
    // nothing but the showing.
    doc->history->setDisableHistoryRegistration(true);
    develop->setHidden(true);
    active->insertLayer(develop, 0);
    doc->history->setDisableHistoryRegistration(false);
    settle();
    const quint64 level = doc->level();
    const auto filters = active->layers();
    // Adding must return the layer that is already there, not a new one.
    EXPECT_EQ(add(kDevelop), develop);
    EXPECT_EQ(active->layers(), filters) << "no second develop layer";
    EXPECT_FALSE(develop->hidden());
    EXPECT_EQ(doc->level(), level + 1);
    doc->history->undo();
    settle();
    // Reads the layer through the document again, so the check still holds if undo puts other
    // layer objects in place.
    EXPECT_TRUE(std::dynamic_pointer_cast<QXIPLayer>(doc->activeLayer())->layers().first()->hidden());
}

TEST_F(CatalogueTest, AddingAppendsPostsTheAddedLayerAndKeepsFifteenRecentsNewestFirst)
{
    QVariant posted;
    // Each later add overwrites posted, so it has to be compared straight after the first one. It
    // is declared before the observer and so outlives the callback that writes to it.
    QXNotificationObserver observer(QStringLiteral("QXLayerDidAddAdjustLayerNotification"), nullptr,
        [&](const QXNotification& n) { posted = n.userInfo.value(QStringLiteral("QXEffectSelectionAddedLayer")); });
    const auto light = add(kLight);
    ASSERT_TRUE(light);
    EXPECT_EQ(doc->activeLayer()->layers().last(), light);
    // The variant is asked for the protocol pointer type and the result is then cast to the layer
    // type to compare it with the added layer.
    EXPECT_EQ(std::dynamic_pointer_cast<QXIPLayer>(posted.value<std::shared_ptr<QXLayerProtocol>>()), light);
    EXPECT_TRUE(catalogue->isVisible()) << "the catalogue stays open";
    add(kColor);
    add(kLight);
    // Light was added twice but stands once: adding it again moves its entry to the front.
    EXPECT_EQ(recentIdentifiers(), (QStringList { kLight, kColor }));

    // Sixteen distinct filters: the oldest goes.
    QStringList all;
    // Keeps one entry per identifier, because a filter standing in two sections would otherwise
    // count twice towards the sixteen.
    for (const auto& row : catalogue->rows())
        if (!row.heading && !all.contains(row.entry.value(QXEffectSelectionController::kIdentifierKey).toString()))
            all << row.entry.value(QXEffectSelectionController::kIdentifierKey).toString();
    // The develop filter loses its row once its layer shows, so it is left out of the series.
    all.removeAll(kDevelop);
    ASSERT_GE(all.size(), 16);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(add(all[i])) << all[i].toStdString();
    const QStringList recents = recentIdentifiers();
    EXPECT_EQ(recents.size(), 15);
    // After all[0] to all[15] have been added, the list runs from all[15] down to all[1], and
    // all[0] is the one pushed out.
    EXPECT_EQ(recents.first(), all[15]);
    EXPECT_FALSE(recents.contains(all[0]));
    // The file holds what the cache holds.
    const auto stored = QXPropertyList::readFile(QXEffectSelectionController::plistPathForName(QStringLiteral("Recents")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(identifiersOf(stored->toList()), recents);
}

TEST_F(CatalogueTest, BrokenListEntriesAreDroppedAndUnknownFiltersAreNotOffered)
{
    // In order: no map, a map without a name, a well-formed entry for a filter that does not
    // exist, a map whose identifier is a number, and a good entry.
    const QVariantList written { 42, QVariantMap { { "Identifier", kColor } }, entry("NoSuchAdjustmentLayer", "Ghost"),
        QVariantMap { { "Identifier", 7 }, { "Name", "Seven" } }, entry(kLight, "Light") };
    ASSERT_TRUE(QXPropertyList::writeFile(QXEffectSelectionController::plistPathForName(QStringLiteral("Favorites")), written));
    // Reading checks the form of an entry only, so the unknown filter stays in the list; it is the
    // panel that leaves it out of the rows below.
    EXPECT_EQ(identifiersOf(QXEffectSelectionController::getFavoriteItems()), (QStringList { "NoSuchAdjustmentLayer", kLight }));
    catalogue->selectFiltersCategory(QXEffectSelectionController::Favorites);
    EXPECT_EQ(shownIdentifiers(), QStringList { kLight });
    // A file that is no property list reads as an empty list.
    QFile broken(QXEffectSelectionController::plistPathForName(QStringLiteral("Favorites")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("<plist><array><dict><key>Name");
    broken.close();
    // Selecting the category again makes the panel read the file anew, although Favorites was
    // selected already.
    catalogue->selectFiltersCategory(QXEffectSelectionController::Favorites);
    EXPECT_TRUE(catalogue->rows().empty());
}

TEST_F(CatalogueTest, AFailedFavouritesWriteKeepsTheOldList)
{
    QXEffectSelectionCellController* cell = cellFor(kLight);
    ASSERT_TRUE(cell);
    // The first click stores the favourite, so there is a good file to keep when later writes
    // fail.
    cell->btnFavorite()->click();
    EXPECT_TRUE(cell->btnFavorite()->pushed());
    EXPECT_EQ(identifiersOf(catalogue->favorites()), QStringList { kLight });
    // A folder in the file's place: no write can replace it (also when the tests run as root).
    const QString file = QXEffectSelectionController::plistPathForName(QStringLiteral("Favorites"));
    // The good file is set aside, not deleted, so its content can be checked after the failed
    // writes.
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".aside")));
    // The inner folder keeps the blocking folder from being empty, so it cannot simply be removed
    // or replaced by a file.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/blocked")));
    EXPECT_FALSE(catalogue->setFavoriteItems({}));
    EXPECT_EQ(identifiersOf(catalogue->favorites()), QStringList { kLight });
    // This click asks to take the favourite away. As the list cannot be written, the star must
    // stay pushed.
    cell->btnFavorite()->click();
    EXPECT_TRUE(cell->btnFavorite()->pushed()) << "the star shows what the file holds";
    ASSERT_TRUE(QDir(file).removeRecursively());
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".aside"), file));
    // Read from the restored file: neither the failed call nor the failed click has touched it.
    EXPECT_EQ(identifiersOf(QXEffectSelectionController::getFavoriteItems()), QStringList { kLight });
}

TEST_F(CatalogueTest, AFavouriteTitleKeepsItsColourHighlightedOrNot)
{
    QXEffectSelectionCellController* cell = cellFor(kColor);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleColor(), QXEffectSelectionCellController::defaultTextColor());
    // An ordinary title changes colour with the highlight; this is the contrast to the favourite
    // below.
    cell->selectCell();
    EXPECT_EQ(cell->titleColor(), QXEffectSelectionCellController::selectedTextColor());
    cell->btnFavorite()->click();
    // The favourite colour, 255, 137, 24 in bytes, wins over both the default and the selected
    // colour.
    const QColor favourite = QColor::fromRgbF(1.0f, 137.0f / 255.0f, 24.0f / 255.0f);
    EXPECT_EQ(cell->titleColor(), favourite);
    cell->deselectCell();
    EXPECT_EQ(cell->titleColor(), favourite);
    // isVisibleTo() asks about the star within its cell, so the answer does not depend on whether
    // the windows around it are shown.
    EXPECT_TRUE(cell->btnFavorite()->isVisibleTo(cell)) << "a favourite keeps its star";
}

TEST_F(CatalogueTest, ClickAddsTheRowAndADragAddsTheRowWhereTheButtonGoesUpOnce)
{
    QXEffectSelectionCellController* light = cellFor(kLight);
    ASSERT_TRUE(light);
    // Counts are compared with this start value because the test document may already hold layers.
    const int before = int(doc->activeLayer()->layers().size());
    clickRow(light);
    ASSERT_EQ(int(doc->activeLayer()->layers().size()), before + 1);
    EXPECT_EQ(doc->activeLayer()->layers().last()->identifier(), kLight);

    // Both cells are looked up again, since adding a filter may have changed the rows and
    // cellFor() scrolls the list.
    QXEffectSelectionCellController* from = cellFor(kLight);
    QXEffectSelectionCellController* to = cellFor(kColor);
    ASSERT_TRUE(from && to);
    const QPoint start = from->rect().center();
    // The target's centre in the coordinates of the pressed cell. Qt keeps sending the moves of a
    // drag to the widget where the button went down, so the whole drag is sent to that cell with
    // points outside its own area.
    const QPoint end = from->mapFromGlobal(to->mapToGlobal(to->rect().center()));
    QTest::mouseMove(from, start);
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    // Six steps along the way, the last exactly at end, so the highlight has to travel as in a
    // real drag.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(from, start + (end - start) * step / 6);
    EXPECT_TRUE(to->isSelect());
    EXPECT_FALSE(from->isSelect());
    // Released on the first cell but over the second: one filter is added, that of the row under
    // the pointer, and none for the row where the drag began.
    QTest::mouseRelease(from, Qt::LeftButton, {}, end);
    settle();
    const auto filters = doc->activeLayer()->layers();
    ASSERT_EQ(int(filters.size()), before + 2);
    EXPECT_EQ(filters.last()->identifier(), kColor);
}

TEST_F(CatalogueTest, AtTheFilterLimitNeitherClicksNorDragsAddAnything)
{
    const auto active = doc->activeLayer();
    doc->history->setDisableHistoryRegistration(true);
    // Fills up until the processor refuses more, so the test does not depend on the number of the
    // limit.
    while (doc->processor->canAddNewFilters())
        active->addLayer(QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kLight, active));
    doc->history->setDisableHistoryRegistration(false);
    settle();
    const auto filters = active->layers();
    const quint64 level = doc->level();
    QXEffectSelectionCellController* color = cellFor(kColor);
    QXEffectSelectionCellController* light = cellFor(kLight);
    ASSERT_TRUE(color && light);
    EXPECT_FALSE(color->enabled());
    clickRow(color);
    const QPoint start = light->rect().center();
    const QPoint end = light->mapFromGlobal(color->mapToGlobal(color->rect().center()));
    // The drag starts on one row and ends on another, to cover the release path as well as the
    // plain click.
    QTest::mousePress(light, Qt::LeftButton, {}, start);
    QTest::mouseMove(light, end);
    QTest::mouseRelease(light, Qt::LeftButton, {}, end);
    settle();
    // The direct call must refuse too, so the limit does not rest on the disabled look of the row.
    EXPECT_EQ(color->addAdjustmentLayerAndClosePopover(), nullptr);
    EXPECT_EQ(active->layers(), filters);
    EXPECT_EQ(doc->level(), level);
}

TEST_F(CatalogueTest, EscapeAndCtrlLInTheFieldAndTransitsFromMostModesCloseTheCatalogue)
{
    // Tells whether the command to change the catalogue's visibility was sent since the last call,
    // and clears the marks so the next check starts from nothing.
    const auto closes = [&] {
        const bool found = doc->commands->marks.contains(QXUIIdChangeFilterCatalogVisibility);
        doc->commands->marks.clear();
        return found;
    };
    doc->commands->marks.clear();
    QTest::keyClick(catalogue->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(closes());
    QTest::keyClick(catalogue->searchField(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(closes());
    // A plain letter is input for the search and must not close the panel.
    QTest::keyClick(catalogue->searchField(), Qt::Key_A);
    EXPECT_FALSE(closes());

    struct Case {
        quint64 from;
        bool closes;
    };
    // Leaving mode 2 or mode 1 closes the catalogue, leaving mode 1001 does not.
    for (const Case& transit : { Case { 2, true }, Case { 1001, false }, Case { 1, true } }) {
        doc->state->transitStartWithRelease(transit.from);
        ASSERT_TRUE(testsupport::waitUntil([&] { return doc->state->currentMode() == transit.from; })) << transit.from;
        // Cleared after the starting mode is reached, because getting there is a transit too and
        // may leave a mark of its own.
        doc->commands->marks.clear();
        // The target always differs from the start: mode 2 goes to 1, the others go to 2.
        doc->state->transitStartWithRelease(transit.from == 2 ? 1 : 2);
        testsupport::spinEventLoop(20);
        EXPECT_EQ(closes(), transit.closes) << transit.from;
    }
}

TEST_F(CatalogueTest, TheTooltipFollowsTheHighlightAndEndsAtThePanelsBottomAtTheLatest)
{
    // y-down: centred on the row; raised where it would pass the bottom.
    struct Case {
        int panel, rowTop, rowHeight, tooltip, top;
    };
    // The top is the row's centre less half the tooltip, and at most the panel height less the
    // tooltip. For row 100: 100 + 14 - 60 = 54. For row 650 the centred top is 604, which would
    // end at 724, past 700, so it becomes 700 - 120 = 580. Row 680 would give 540 and is raised to
    // 400.
    for (const Case& c : { Case { 700, 100, 28, 120, 54 }, Case { 700, 650, 28, 120, 580 }, Case { 700, 600, 28, 100, 564 },
             Case { 700, 680, 20, 300, 400 } })
        EXPECT_EQ(QXEffectSelectionController::tooltipTop(c.panel, c.rowTop, c.rowHeight, c.tooltip), c.top) << c.rowTop;

    // The stored setting and the button are both switched on by hand, so the test does not depend
    // on what an earlier one left behind.
    QXUserDefaults::standard().setValue(QXEffectSelectionController::kTooltipEnabledKey, true);
    catalogue->tooltipBtn()->setPushed(true);
    QXEffectSelectionCellController* cell = cellFor(kLight);
    ASSERT_TRUE(cell);
    cell->selectCell();
    ASSERT_TRUE(catalogue->tooltipContainer()->isVisibleTo(catalogue));
    EXPECT_EQ(catalogue->tooltipContainer()->tooltipTitleLabel()->text(), QStringLiteral("LIGHT"));
    EXPECT_FALSE(catalogue->tooltipContainer()->tooltipDescField()->text().isEmpty());
    catalogue->tooltipBtn()->click();
    EXPECT_FALSE(catalogue->tooltipBtn()->pushed());
    EXPECT_FALSE(catalogue->tooltipContainer()->isVisibleTo(catalogue));
    EXPECT_EQ(QXUserDefaults::standard().value(QXEffectSelectionController::kTooltipEnabledKey).toBool(), false);
    // A new highlight must not bring the tooltip back while it is switched off.
    cellFor(kColor)->selectCell();
    EXPECT_FALSE(catalogue->tooltipContainer()->isVisibleTo(catalogue));
    // The user defaults are shared and not part of the fixture, so the setting is switched on
    // again for the tests that follow.
    QXUserDefaults::standard().setValue(QXEffectSelectionController::kTooltipEnabledKey, true);
}
