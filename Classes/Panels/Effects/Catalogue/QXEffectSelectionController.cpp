/*
 * Drives the filter catalogue panel: categories, search, the list of rows, the highlight and the
 * tooltip. Choosing a category loads its source list, applySearchStringIfExists narrows it,
 * reloadTable flattens the result into m_rows, and the table then asks viewForRow and heightOfRow
 * by index into m_rows. Pointer events, scrolling and drags all meet in the row's highlight, which
 * reports back through selectCell and places the tooltip. Changes of the active layer or its
 * sublayers lead to one deferred refresh, because they may start inside a click on a row that the
 * refresh would rebind.
 */
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListPictograms.h"
#include "Classes/Panels/Effects/Catalogue/QXFiltersCatalogSectionHeaderController.h"
#include "Classes/Panels/Effects/Catalogue/QXFiltersCatalogTooltipView.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXBlurView.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {
// The filter modes the catalogue stays open from.
const QList<quint64> kKeepOpenFromModes { 1001, 1002, 1003, 1005, 1006, 1009 };
constexpr int kMargin = 8;
// A global point no row covers: the pointer left the list.
constexpr QPoint kNowhere(-1000000, -1000000);

// By name, ignoring case.
QVariantList sortAdjLayers(QVariantList list)
{
    // The list is a copy, so the caller's own stays as it was. Names that differ just in case
    // compare equal and keep the order the provider gave them.
    std::stable_sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QXEffectSelectionController::kNameKey).toString().compare(
                   b.toMap().value(QXEffectSelectionController::kNameKey).toString(), Qt::CaseInsensitive)
            < 0;
    });
    return list;
}

// A catalogue filter as the lists carry it.
QVariantMap listEntry(const QVariantMap& description)
{
    // Carries just what the lists need. The tooltip's image name is left out, so
    // tuneTooltipForSelectedCell looks the full description up again by identifier.
    return { { QXEffectSelectionController::kNameKey, description.value(QXEffectSelectionController::kNameKey) },
        { QXEffectSelectionController::kIdentifierKey, description.value(QXEffectSelectionController::kIdentifierKey) },
        { QXEffectSelectionController::kInfoDescriptionKey,
            description.value(QXEffectSelectionController::kInfoDescriptionKey) } };
}

// A pictogram of a speech bubble for the tooltip switch.
QPixmap tooltipPictogram(bool on)
{
    return qxadjustlist::drawnPictogram(16, [on](QPainter& painter) {
    painter.setPen(QPen(on ? QColor(QStringLiteral("#FDB841")) : QColor(170, 174, 180), 1.3));
    // The bubble spans y 2.5 to 11, and the two strokes that meet at (4, 14) form its tail.
    painter.drawRoundedRect(QRectF(2, 2.5, 12, 8.5), 2, 2);
    painter.drawLine(QPointF(5, 11), QPointF(4, 14));
    painter.drawLine(QPointF(4, 14), QPointF(8, 11));
    painter.drawLine(QPointF(5, 5.5), QPointF(11, 5.5));
    painter.drawLine(QPointF(5, 8), QPointF(9.5, 8));
    });
}
} // namespace

QXEffectSelectionController::QXEffectSelectionController(QWidget* parent)
    : QXViewController(parent)
    , m_popoverView(new QXBlurView(this))
    , m_searchFieldContainer(new QWidget(this))
    , m_searchFieldController(new QXSearchFieldController(this, m_searchFieldContainer))
    , m_groupsMenuBtn(new QXPopUpButton(this))
    , m_tooltipBtn(new QXButton(this))
    , m_tableView(new QXSOutlineView(this, 0))
    , m_tooltipContainer(new QXFiltersCatalogTooltipView(this))
{
    m_popoverView->setBlurEnabled(true);
    m_popoverView->setRoundedCorners(0);
    // The blur is pure background: it sits lowest and lets the mouse through to the controls.
    m_popoverView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_popoverView->lower();
    m_searchFieldController->searchField()->setPlaceholderString(QStringLiteral("Search"));
    // Lets eventFilter see the field's keys before the field does.
    m_searchFieldController->searchField()->installEventFilter(this);
    m_groupsMenuBtn->setFocusPolicy(Qt::NoFocus);
    m_groupsMenuBtn->setAction([this](QXPopUpButton* button) { selectFiltersCategory(quint64(button->selectedTag())); });
    m_tooltipBtn->setFocusPolicy(Qt::NoFocus);
    m_tooltipBtn->setBordered(false);
    m_tooltipBtn->setImage(tooltipPictogram(false));
    m_tooltipBtn->setPushedImage(tooltipPictogram(true));
    m_tooltipBtn->setFixedSize(24, 24);
    m_tooltipBtn->setIdentifier(QStringLiteral("tooltip"));
    // Absent means on.
    const QVariant stored = QXUserDefaults::standard().value(kTooltipEnabledKey);
    m_tooltipBtn->setPushed(!stored.isValid() || stored.toBool());
    QObject::connect(m_tooltipBtn, &QAbstractButton::clicked, this, [this] {
        // Flipped before the call, since switchTooltipsState stores the state it finds on the
        // button.
        m_tooltipBtn->setPushed(!m_tooltipBtn->pushed());
        switchTooltipsState();
    });
    KRCommon::applyScroller(0, m_tableView);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setDrawsShadow(true);
    m_tableView->viewport()->installEventFilter(this);
    // Scrolling moves rows under a resting pointer without a mouse event, so the highlight is
    // worked out again from the cursor position.
    QObject::connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this] { adjustmentLayerCellSelectionHandler(QCursor::pos()); });
    m_tooltipContainer->hide();
    m_tableView->setDataSource(this);

    // The order matters: the menu must have its entries before one can be ticked, and the sections
    // for All must be loaded before configGroupsMenu selects that category.
    buildGroupsMenu();
    validateCategoriesAndReload();
    configGroupsMenu();
}

// The observed state is held weakly and may be gone already, so it is locked before the observer
// is removed.
QXEffectSelectionController::~QXEffectSelectionController()
{
    *m_alive = false;
    if (const auto state = m_observedState.lock())
        state->debugModel().removeObserver(this);
    m_layerObservers.clear();
    // The table is a child widget and outlives this destructor's body, so it must not keep asking
    // a half-destroyed data source for rows.
    m_tableView->setDataSource(nullptr);
    // The tooltip may sit beside the panel, in the window's content.
    if (m_tooltipContainer && m_tooltipContainer->parentWidget() != this)
        delete m_tooltipContainer;
}

// ---------------------------------------------------------------- document

void QXEffectSelectionController::setMainModel(QObject* mainModel)
{
    // The old state is left first, through the reference kept for that purpose, because after the
    // switch the main model leads to the new document.
    if (const auto state = m_observedState.lock())
        state->debugModel().removeObserver(this);
    m_observedState.reset();
    QXViewController::setMainModel(mainModel);
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel);
    if (const auto state = doc ? doc->appState() : nullptr) {
        state->debugModel().addObserver(this);
        m_observedState = state;
    }
    // The layer, the develop flag and so the categories can all differ between documents, so
    // everything derived from them is rebuilt and the panel returns to All.
    observeActiveLayer();
    buildGroupsMenu();
    validateCategoriesAndReload();
    configGroupsMenu();
}

QList<QXNotificationObserverRecord> QXEffectSelectionController::notificationObserversForMainModel()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = doc ? doc->appState() : nullptr;
    // Without a document state there is no sender to listen to, so no record is given.
    if (!state)
        return {};
    return { QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification& n) { appTransitStart(n); }, QXAppStateService::kQXTransitStartNotification,
        state.get()) };
}

std::shared_ptr<QXRavxProcessor> QXEffectSelectionController::imageProcessor() const
{
    return QXEffectPanelsMainModel::imageProcessorOf(mainModel());
}

std::shared_ptr<QXIPLayer> QXEffectSelectionController::activeLayer() const
{
    return QXEffectPanelsMainModel::activeLayerOf(mainModel());
}

bool QXEffectSelectionController::showDevelopFilters() const
{
    // With no document, or one whose state has gone, the develop filters count as hidden.
    const auto state = m_observedState.lock();
    return state && state->debugModel().showDevelopFilters();
}

void QXEffectSelectionController::observeActiveLayer()
{
    // The sublayer subscription is bound to one layer, so a change of active layer must replace
    // it; the callback below runs this method again for that reason.
    m_layerObservers.clear();
    const auto processor = imageProcessor();
    if (!processor)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    m_layerObservers.emplace_back(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, processor.get(),
        whileAlive(alive, [this](const auto&, const QXNotification&) {
            observeActiveLayer();
            scheduleRefresh();
        }));
    if (const auto active = activeLayer())
        m_layerObservers.emplace_back(kQXLayerDidChangeSublayersNotification, active.get(),
            whileAlive(alive, [this](const auto&, const QXNotification&) { scheduleRefresh(); }));
}

void QXEffectSelectionController::scheduleRefresh()
{
    // On the next pass: the change may come from inside a row's own click, and the refresh
    // rebinds (or replaces) rows.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    qxdispatch::afterMs(0, whileAlive(this, [](auto* self) {
        self->m_refreshScheduled = false;
        self->applySearchStringIfExists();
    }));
}

void QXEffectSelectionController::appTransitStart(const QXNotification&)
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = doc ? doc->appState() : nullptr;
    // A mode change closes the catalogue unless the mode being left is in the list above.
    if (!state || state->isFromMode(kKeepOpenFromModes))
        return;
    closeCatalogue();
}

void QXEffectSelectionController::closeCatalogue()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    // The panel does not hide itself here; it asks the document's reaction to switch the
    // catalogue's visibility off.
    if (const auto reaction = doc ? doc->reaction() : nullptr)
        reaction->reactionMarkWithObject(QXUIIdChangeFilterCatalogVisibility, false);
}

// ---------------------------------------------------------------- lists

QVariantList QXEffectSelectionController::effectsInfo() const
{
    return QXIPEffectsProvider::sharedEffectsProvider()->effectsInfo();
}

QVariantMap QXEffectSelectionController::filterDescriptionForIdentifier(const QString& identifier) const
{
    // Walks the categories in the provider's order and returns the first match, or an empty map,
    // which callers read as not found.
    for (const QVariant& category : effectsInfo())
        for (const QVariant& filter : category.toMap().value(kAdjustmentLayersKey).toList())
            if (filter.toMap().value(kIdentifierKey).toString() == identifier)
                return filter.toMap();
    return {};
}

bool QXEffectSelectionController::catalogueHasIdentifier(const QString& identifier) const
{
    // A missing identifier also reads as an empty string, so an empty one could match an entry
    // that lacks the key. It is refused before the lookup.
    return !identifier.isEmpty() && !filterDescriptionForIdentifier(identifier).isEmpty();
}

QString QXEffectSelectionController::adjustmentLayerNameForIdentifier(const QString& identifier) const
{
    const QVariantMap description = filterDescriptionForIdentifier(identifier);
    // The develop filter has a second name for raw layers. It is used when the active layer is raw
    // and the name is filled in; otherwise the ordinary name applies.
    if (identifier == kDevelopIdentifier) {
        const auto active = activeLayer();
        const QString raw = description.value(kNameRAWKey).toString();
        if (active && active->isRaw() && !raw.isEmpty())
            return raw;
    }
    return description.value(kNameKey).toString();
}

QVariantList QXEffectSelectionController::filtersForCategory(quint64 category) const
{
    // Categories are matched by name, so categoryNameForId has to give the provider's own
    // unlocalised name. A category the provider lacks gives an empty list.
    const QString name = categoryNameForId(category);
    for (const QVariant& value : effectsInfo()) {
        const QVariantMap info = value.toMap();
        if (info.value(kNameKey).toString() != name)
            continue;
        QVariantList entries;
        for (const QVariant& filter : info.value(kAdjustmentLayersKey).toList())
            entries.append(listEntry(filter.toMap()));
        return sortAdjLayers(entries);
    }
    return {};
}

QList<quint64> QXEffectSelectionController::menuCategories() const
{
    // Separator is an entry of its own here, which buildGroupsMenu turns into a menu line.
    QList<quint64> categories { All, Favorites, Recent, Separator, Essential, IssueFixers, Creative, Professional, Utility };
    // The hidden categories only where the catalogue has them.
    if (showDevelopFilters())
        for (quint64 hidden : { Zevrane2019, Develop })
            if (!filtersForCategory(hidden).isEmpty())
                categories << hidden;
    return categories;
}

void QXEffectSelectionController::validateCategoriesAndReload()
{
    // The order here is the order of the headings under All. Categories without filters are
    // dropped below, so they get no heading.
    m_categoriesForAll = { Essential, IssueFixers, Creative, Professional, Utility, Zevrane2019, Develop };
    if (!showDevelopFilters()) {
        m_categoriesForAll.removeAll(Develop);
        m_categoriesForAll.removeAll(Zevrane2019);
    }
    m_filtersForAll.clear();
    for (quint64 category : m_categoriesForAll) {
        QVariantList filters = filtersForCategory(category);
        if (!filters.isEmpty())
            m_filtersForAll.push_back({ category, filters });
    }
    // Starts out unfiltered; the search text is applied when a category is selected next.
    m_filteredFiltersForAll = m_filtersForAll;
    reloadTable();
}

QVariantList QXEffectSelectionController::validateRawDevLayerExistence(const QVariantList& list) const
{
    QVariantList shown;
    const auto active = activeLayer();
    const auto develop = active ? active->developLayer() : nullptr;
    // A develop layer that is present but hidden does not count. The filter stays on offer then,
    // and choosing it makes the existing layer visible again.
    const bool developShown = develop && !develop->hidden();
    for (const QVariant& value : list) {
        const QString identifier = value.toMap().value(kIdentifierKey).toString();
        if (developShown && identifier == kDevelopIdentifier)
            continue;
        // Entries of the list files that name no catalogue filter are not offered.
        if (!catalogueHasIdentifier(identifier))
            continue;
        shown.append(value);
    }
    return shown;
}

QVariantList QXEffectSelectionController::filteredArrayUsingSearchField(const QVariantList& list) const
{
    // Entries that cannot be offered are removed before the text is matched, so a search cannot
    // bring them back.
    return filteredArrayUsingSearchString(validateRawDevLayerExistence(list), m_searchFieldController->searchField()->text());
}

void QXEffectSelectionController::filterFiltersForAllUsingSearchString()
{
    // Filters from the complete sections and not from the last result, so deleting a letter brings
    // rows back.
    m_filteredFiltersForAll.clear();
    for (const Section& section : m_filtersForAll)
        m_filteredFiltersForAll.push_back({ section.category, filteredArrayUsingSearchField(section.filters) });
}

void QXEffectSelectionController::applySearchStringIfExists()
{
    // A hidden panel skips the work; setHidden calls this again once the panel is shown.
    if (isHidden())
        return;
    switch (m_selectedFiltersCategory) {
    // The recent and favourite lists are read again from the store on each pass, so a filter just
    // added or starred shows up. The other categories filter lists already in memory.
    case Recent: m_recents = filteredArrayUsingSearchField(getRecentItems()); break;
    case Favorites: m_favorites = filteredArrayUsingSearchField(getFavoriteItems()); break;
    case All: filterFiltersForAllUsingSearchString(); break;
    default: m_filteredAdjLayersOfSelectedGroup = filteredArrayUsingSearchField(m_adjLayersOfSelectedGroup); break;
    }
    reloadTable();
}

void QXEffectSelectionController::reloadTable()
{
    // Sections become one flat list. With two sections of three and two filters, the headings are
    // rows 0 and 4 and the filters rows 1 to 3 and 5 to 6, seven in all.
    m_rows.clear();
    const auto addFilters = [this](const QVariantList& list, quint64 category) {
        for (const QVariant& value : list)
            m_rows.push_back({ false, category, value.toMap() });
    };
    switch (m_selectedFiltersCategory) {
    case All:
        for (const Section& section : m_filteredFiltersForAll) {
            m_rows.push_back({ true, section.category, {} });
            addFilters(section.filters, section.category);
        }
        break;
    case Favorites: addFilters(m_favorites, Favorites); break;
    case Recent: addFilters(m_recents, Recent); break;
    default: addFilters(m_filteredAdjLayersOfSelectedGroup, m_selectedFiltersCategory); break;
    }
    // The table may bind the highlighted row to another filter, so the selection is dropped before
    // the reload, and the tooltip is then hidden for want of a row.
    m_selectedCell = nullptr;
    m_tableView->reloadData();
    tuneTooltipForSelectedCell();
}

// ---------------------------------------------------------------- categories

void QXEffectSelectionController::buildGroupsMenu()
{
    auto* menu = m_groupsMenuBtn->popUpMenu();
    // The menu object and its two connections are made once; later calls just refill it, so the
    // signals are not connected twice. The connections keep the button pressed while the menu is
    // open.
    if (!menu) {
        menu = new QMenu(m_groupsMenuBtn);
        QObject::connect(menu, &QMenu::aboutToShow, this, [this] { m_groupsMenuBtn->setPushed(true); });
        QObject::connect(menu, &QMenu::aboutToHide, this, [this] { m_groupsMenuBtn->setPushed(false); });
    }
    menu->clear();
    for (quint64 category : menuCategories()) {
        if (category == Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(QXSLocalization::localizedStringForKey(categoryNameForId(category)));
        // The category travels as a signed tag, which the button reads back when an entry is
        // chosen and validateGroupsMenuWithIndex compares.
        item->setData(qint64(category));
        item->setCheckable(true);
    }
    m_groupsMenuBtn->setPopUpMenu(menu);
}

void QXEffectSelectionController::configGroupsMenu()
{
    selectFiltersCategory(All);
}

void QXEffectSelectionController::validateGroupsMenuWithIndex(quint64 category)
{
    // Leaves the entry of this category ticked and clears the others, then shows the same entry on
    // the button.
    if (QMenu* menu = m_groupsMenuBtn->popUpMenu())
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                item->setChecked(QXPopUpButton::tagOf(item) == qint64(category));
    m_groupsMenuBtn->selectItemWithTag(qint64(category));
}

void QXEffectSelectionController::selectFiltersCategory(quint64 category)
{
    validateGroupsMenuWithIndex(category);
    // Loaded whatever the category, because viewForRow uses the favourites to set the star in each
    // list.
    m_favorites = getFavoriteItems();
    if (category == Recent)
        m_recents = getRecentItems();
    else if (category >= Separator)
        m_adjLayersOfSelectedGroup = filtersForCategory(category);
    // Set before the search is applied, as both applySearchStringIfExists and reloadTable choose
    // their list by it.
    m_selectedFiltersCategory = category;
    applySearchStringIfExists();
    // The search step returns early on a hidden panel, so the rows are rebuilt here to match the
    // new category.
    if (isHidden())
        reloadTable();
}

void QXEffectSelectionController::debugModelDidChangeShowDevelopFiltersFlag(QXZevDebugModel*)
{
    buildGroupsMenu();
    validateCategoriesAndReload();
    // Switching the flag off can take the current category out of the menu, and the panel then
    // falls back to All.
    if (!menuCategories().contains(m_selectedFiltersCategory))
        configGroupsMenu();
    else
        selectFiltersCategory(m_selectedFiltersCategory);
}

// ---------------------------------------------------------------- showing and search

void QXEffectSelectionController::setHidden(bool hidden)
{
    // The next opening starts with an empty search, and no tooltip is left standing in the window.
    if (hidden) {
        m_searchFieldController->searchField()->clear();
        m_tooltipContainer->hide();
    }
    QWidget::setHidden(hidden);
    // Runs after the visibility has changed, since it does nothing while the panel is hidden.
    applySearchStringIfExists();
    // The panel can be unhidden while its parent is still invisible; showEvent sets the focus in
    // that case.
    if (!hidden && isVisible())
        m_searchFieldController->searchField()->setFocus(Qt::OtherFocusReason);
}

void QXEffectSelectionController::showEvent(QShowEvent* event)
{
    QXViewController::showEvent(event);
    m_searchFieldController->searchField()->setFocus(Qt::OtherFocusReason);
}

void QXEffectSelectionController::searchFieldTextDidChange(QXSearchField*)
{
    // Going back to All already applies the new text through selectFiltersCategory, so the second
    // branch is needed just when All is current.
    if (m_selectedFiltersCategory != All)
        configGroupsMenu(); // the search runs over every category
    else
        applySearchStringIfExists();
}

bool QXEffectSelectionController::searchFieldDoCommand(QXSearchField* field, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The highlighted filter, else the first one the search found, is added as a click adds it.
        QXEffectSelectionCellController* cell = m_selectedCell.data();
        // Passes over headings and takes the first filter row that has a view. With an empty field
        // and no highlight nothing is added, yet the key still counts as handled.
        if (!cell && field && !field->text().trimmed().isEmpty())
            for (size_t row = 0; row < m_rows.size() && !cell; ++row)
                if (!m_rows[row].heading)
                    cell = cellAtRow(int(row));
        if (cell)
            cell->addAdjustmentLayerAndClosePopover();
        return true;
    }
    if (key != Qt::Key_Escape)
        return false;
    closeCatalogue();
    return true;
}

bool QXEffectSelectionController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchFieldController->searchField()
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt sends ShortcutOverride first, and accepting it makes the key arrive as a normal
        // KeyPress and not as a shortcut. The KeyPress then closes the catalogue and is consumed,
        // so the field does not see it.
        if (key->key() == Qt::Key_L && (key->modifiers() & Qt::ControlModifier)) {
            // Taken here rather than by the window's shortcut: the field closes the catalogue.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                closeCatalogue();
            return event->type() == QEvent::KeyPress;
        }
    }
    // The rows' own pointer events drive the highlight: nothing watches the whole application.
    if (dynamic_cast<QXEffectSelectionCellController*>(watched)) {
        // Moves and enters carry their own position, but a leave does not, so the cursor is asked.
        // During a drag the pressed row still gets the moves, and this filter sees each one before
        // the row does.
        if (event->type() == QEvent::MouseMove)
            adjustmentLayerCellSelectionHandler(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        else if (event->type() == QEvent::Enter)
            adjustmentLayerCellSelectionHandler(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        else if (event->type() == QEvent::Leave)
            adjustmentLayerCellSelectionHandler(QCursor::pos());
    }
    // A point outside the list clears the highlight when the pointer leaves the viewport.
    if (watched == m_tableView->viewport()) {
        if (event->type() == QEvent::Leave)
            adjustmentLayerCellSelectionHandler(kNowhere);
        else if (event->type() == QEvent::Enter && m_searchFieldController->searchField()->hasFocus())
            setFocus(Qt::OtherFocusReason); // the list takes the keyboard from the field
    }
    return QXViewController::eventFilter(watched, event);
}

QXSearchField* QXEffectSelectionController::searchField() const
{
    return m_searchFieldController->searchField();
}

// ---------------------------------------------------------------- table

QWidget* QXEffectSelectionController::viewForRow(QXSOutlineView*, int row, QWidget* reusable)
{
    // An index beyond m_rows gets no view.
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    const Row& item = m_rows[size_t(row)];
    if (item.heading) {
        const QString name = categoryNameForId(item.category);
        // The first heading has no delimiter above it. heightOfRow makes the same choice from the
        // row number, and the two must agree or the heading will not fit its row.
        const bool delimiter = row != 0;
        auto* heading = dynamic_cast<QXFiltersCatalogSectionHeaderController*>(reusable);
        // A heading gets its name and delimiter at construction, so an old one is reused just when
        // both match.
        if (heading && heading->name() == name && heading->delimeterExists() == delimiter)
            return heading;
        return new QXFiltersCatalogSectionHeaderController(name, delimiter);
    }
    auto* cell = dynamic_cast<QXEffectSelectionCellController*>(reusable);
    if (!cell) {
        cell = new QXEffectSelectionCellController;
        // Installed once, at creation; a reused row already has the filter.
        cell->installEventFilter(this);
    }
    const QString identifier = item.entry.value(kIdentifierKey).toString();
    const bool favorite = std::any_of(m_favorites.begin(), m_favorites.end(),
        [&](const QVariant& f) { return f.toMap().value(kIdentifierKey).toString() == identifier; });
    // The title is looked up from the identifier and not taken from the list entry. Recents and
    // favourites thus show the catalogue's current name, including the raw variant of the develop
    // filter.
    cell->configure(mainModel(), this, adjustmentLayerNameForIdentifier(identifier), identifier, favorite);
    return cell;
}

int QXEffectSelectionController::heightOfRow(QXSOutlineView*, int row)
{
    // The same bounds as in viewForRow: a row without a view has no height.
    if (row < 0 || row >= int(m_rows.size()))
        return 0;
    if (!m_rows[size_t(row)].heading)
        return effectSelectionCellControllerHeight();
    return row == 0 ? headerHeightWithoutDelimiter() : headerHeightWithDelimiter();
}

int QXEffectSelectionController::headerHeightWithoutDelimiter()
{
    return QXFiltersCatalogSectionHeaderController::kHeightWithoutDelimiter;
}

int QXEffectSelectionController::headerHeightWithDelimiter()
{
    return QXFiltersCatalogSectionHeaderController::kHeightWithDelimiter;
}

QXEffectSelectionCellController* QXEffectSelectionController::cellAtRow(int row) const
{
    // Gives null when the view at that row is a heading.
    return dynamic_cast<QXEffectSelectionCellController*>(m_tableView->viewAtRow(row));
}

// ---------------------------------------------------------------- highlight and tooltip

void QXEffectSelectionController::adjustmentLayerCellSelectionHandler(QPoint globalPoint)
{
    // While the category menu is open the highlight stays where it is.
    if (QMenu* menu = m_groupsMenuBtn->popUpMenu(); menu && menu->isVisible())
        return;
    QWidget* viewport = m_tableView->viewport();
    const QPoint inViewport = viewport->mapFromGlobal(globalPoint);
    // The hit is the innermost child, possibly the star button, so the loop climbs its parents
    // until it meets a row or the viewport.
    QWidget* hit = viewport->rect().contains(inViewport) ? viewport->childAt(inViewport) : nullptr;
    for (QWidget* view = hit; view && view != viewport; view = view->parentWidget())
        if (auto* cell = dynamic_cast<QXEffectSelectionCellController*>(view)) {
            // The row highlights itself and calls back into selectCell below, which moves the
            // selection and the tooltip.
            cell->mouseEntered(globalPoint);
            return;
        }
    // Over a heading the highlight stays; off the rows it goes.
    if (hit && hit != viewport && hit != m_tableView->widget())
        return;
    if (m_selectedCell)
        m_selectedCell->setSelect(false);
    m_selectedCell = nullptr;
    tuneTooltipForSelectedCell();
}

void QXEffectSelectionController::selectCell(QXEffectSelectionCellController* cell, const QString&)
{
    // The previous row is cleared before the new one is remembered. Deselecting does not call back
    // here, so the two cannot loop.
    if (m_selectedCell && m_selectedCell != cell)
        m_selectedCell->setSelect(false);
    m_selectedCell = cell;
    tuneTooltipForSelectedCell();
}

void QXEffectSelectionController::switchTooltipsState()
{
    QXUserDefaults::standard().setValue(kTooltipEnabledKey, m_tooltipBtn->pushed());
    tuneTooltipForSelectedCell();
}

void QXEffectSelectionController::tuneTooltipForSelectedCell()
{
    // The reference is guarded and reads as null once the row has been destroyed, which hides the
    // tooltip.
    QXEffectSelectionCellController* cell = m_selectedCell.data();
    const QVariantMap description = cell ? filterDescriptionForIdentifier(cell->layerIdentifier()) : QVariantMap {};
    if (!m_tooltipBtn->pushed() || !cell || !cell->isVisible() || description.isEmpty() || isHidden()) {
        m_tooltipContainer->hide();
        return;
    }
    const QString image = description.value(kInfoImageNameKey).toString();
    // The content is set before the position is worked out, because the height it gives the
    // tooltip enters into tooltipTop.
    m_tooltipContainer->setContent(description.value(kNameKey).toString().toUpper(),
        QXSLocalization::localizedStringForKey(description.value(kInfoDescriptionKey).toString()),
        QXFiltersCatalogTooltipView::pictureForImageName(image));
    // Beside the panel, in the window's content when the panel sits in one; inside it otherwise.
    QWidget* host = parentWidget() && parentWidget()->parentWidget() ? parentWidget()->parentWidget() : this;
    // A change of parent hides a widget in Qt, so the show call at the end is needed as well as
    // the move.
    if (m_tooltipContainer->parentWidget() != host)
        m_tooltipContainer->setParent(host);
    // The row lies inside the scrolled table, so its top is mapped into panel coordinates, the
    // same ones that height() is measured in.
    const int rowTop = cell->mapTo(this, QPoint(0, 0)).y();
    const int top = tooltipTop(height(), rowTop, cell->height(), m_tooltipContainer->height());
    const QPoint panelOrigin = host == this ? QPoint(0, 0) : mapTo(host, QPoint(0, 0));
    // Outside the panel the tooltip stands to its left with a gap of 4: a panel at x 900 and a
    // tooltip 260 wide give 900 - 260 - 4 = 636.
    const int left = host == this ? kMargin : panelOrigin.x() - m_tooltipContainer->width() - 4;
    m_tooltipContainer->move(left, panelOrigin.y() + top);
    m_tooltipContainer->show();
    m_tooltipContainer->raise();
}

// ---------------------------------------------------------------- layout

void QXEffectSelectionController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    layoutParts();
}

void QXEffectSelectionController::layoutParts()
{
    m_popoverView->setGeometry(rect());
    // The button's size follows its current title, so it is updated before the hint is read.
    m_groupsMenuBtn->updateSize();
    const QSize menuSize = m_groupsMenuBtn->sizeHint();
    m_groupsMenuBtn->setGeometry(kMargin, (kTopBarHeight - menuSize.height()) / 2, menuSize.width(), menuSize.height());
    m_tooltipBtn->move(width() - kMargin - m_tooltipBtn->width(), (kTopBarHeight - m_tooltipBtn->height()) / 2);
    m_searchFieldContainer->setGeometry(kMargin, kTopBarHeight, std::max(0, width() - 2 * kMargin), kSearchFieldHeight);
    // The field lives inside its container, so it takes the container's rect, which starts at 0,
    // 0, and not the panel coordinates used above.
    m_searchFieldController->setGeometry(m_searchFieldContainer->rect());
    const int tableTop = kTopBarHeight + kSearchFieldHeight + kMargin;
    // The table takes the full width and whatever height remains below the search field, down to
    // zero in a panel too low to hold it.
    m_tableView->setGeometry(0, tableTop, width(), std::max(0, height() - tableTop));
}
