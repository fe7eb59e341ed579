/*
 * Turns the store's preset groups into a grid of cells and keeps the highlighted cell in step with
 * one number, m_selectedIndex. Showing the widget rereads the groups; setGroups observes them,
 * splits them by kind and rebuilds the cells if the list differs. A cell's selectGroupCell call
 * leads to setSelectedIndex, which stores the index, and then to the selection callback. The index
 * counts groups in the order of m_groupsWithoutCustom, while the grid reverses the user's groups,
 * so converting between the two goes through group identifiers.
 */
#include "Classes/Presets/Panel/QXPresetGroupSelectionController.h"

#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Only vertical scrolling moves the chooser; sideways scrolling passes on.
class QXPresetGroupScrollView : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        // A diagonal movement counts as sideways too: with a delta of (15, 120) the grid stays put
        // and the parent widget gets the event.
        if (event->angleDelta().x() != 0) {
            event->ignore();
            return;
        }
        QScrollArea::wheelEvent(event);
    }
};

// Order counts: the same groups in another sequence are unequal, because the index depends on
// position. A change to the presets inside a group is not seen here; didChangePresetGroupContents
// handles that.
bool sameGroups(const QXPresetGroupSelectionController::Groups& a, const QXPresetGroupSelectionController::Groups& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The store makes new group objects on every listing: equal means the same group.
        if (a[i] == b[i])
            continue;
        if (!a[i] || !b[i] || a[i]->identifier() != b[i]->identifier() || a[i]->name() != b[i]->name()
            || a[i]->path() != b[i]->path() || a[i]->editable() != b[i]->editable())
            return false;
    }
    return true;
}

} // namespace

QXPresetGroupSelectionController::QXPresetGroupSelectionController(IndexCallback selectionCallback, QWidget* parent)
    : QXViewController(parent)
    , m_selectionCallback(std::move(selectionCallback))
{
    qxview::setColor(this, QXSuperMenuSettingsApplicationStyle::presetPopoverBackbroundColor());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    m_collectionView = new QXPresetGroupScrollView(this);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collectionView->setWidgetResizable(true);
    m_collectionView->viewport()->setAutoFillBackground(false);
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(8);
    // The gap is the row pitch less the cell height: 123 - 113 = 10.
    m_gridLayout->setVerticalSpacing(kRowHeight - QXPresetGroupCell::kHeight);
    m_gridLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The grid already has its layout here, as QScrollArea requires; setWidget also takes
    // ownership of the parentless m_grid.
    m_collectionView->setWidget(m_grid);
    KRCommon::applyScroller(1, m_collectionView);
    layout->addWidget(m_collectionView);
    // No group is held yet, so this gives the height of a single row, 143.
    configureWithMaxHeight(kPreferredHeight);
}

QXPresetGroupSelectionController::~QXPresetGroupSelectionController()
{
    // The groups are shared and may outlive this controller; one that stayed registered would call
    // a destroyed observer.
    for (const auto& group : m_groups)
        group->removeObserver(this);
}

QSize QXPresetGroupSelectionController::sizeHint() const
{
    // The extra 20 covers the outer layout's margins, 10 above and 10 below.
    return { kPreferredWidth, m_collectionHeight + 20 };
}

void QXPresetGroupSelectionController::configureWithMaxHeight(double maxHeight)
{
    // The 4 stands for the fixed entries. With 7 groups, 11 cells need 3 rows, so the height is 3
    // * 123 + 20 = 389, and a maxHeight of 326 cuts it to 326.
    const float rows = std::ceil(float(m_groupsWithoutCustom.size() + 4) / float(kColumns));
    const double height = double(rows) * kRowHeight + 20;
    // The minimum is applied last, so it wins over a smaller maxHeight: one row stays visible and
    // the rest scrolls.
    m_collectionHeight = int(std::max<double>(kMinimumHeight, std::min(maxHeight, height)));
    m_collectionView->setFixedHeight(m_collectionHeight);
    updateGeometry();
}

void QXPresetGroupSelectionController::showEvent(QShowEvent* event)
{
    reloadData();
    QXViewController::showEvent(event);
}

void QXPresetGroupSelectionController::reloadData()
{
    // The grid follows the groups: setGroups rebuilds it whenever they changed.
    setGroups(QXPresetService::loadGroups());
    // With an empty store on the first show, setGroups sees no difference and returns early; the
    // four fixed entries are then built here.
    if (m_cells.isEmpty())
        rebuildContent();
    // Rebuilt cells start unselected, so the highlight has to be set again.
    validateSelection();
}

void QXPresetGroupSelectionController::setGroups(const Groups& groups)
{
    // For an equal list the group objects already held stay in use, with their observers and
    // cells, and the newly listed ones are dropped.
    if (sameGroups(groups, m_groups))
        return;
    for (const auto& group : m_groups)
        group->removeObserver(this);
    m_groups = groups;
    for (const auto& group : m_groups)
        group->addObserver(this);
    m_groupsWithoutCustom.clear();
    m_bundleGroups.clear();
    m_userGroups.clear();
    for (const auto& group : m_groups)
        if (group->name() != QXPresetGroup::kUserGroupIdentifier)
            m_groupsWithoutCustom << group;
    for (const auto& group : m_groupsWithoutCustom)
        (group->editable() ? m_userGroups : m_bundleGroups) << group;
    // Only the display list is reversed. m_groupsWithoutCustom keeps the store's order, which the
    // indexes from 4 upwards count in.
    std::reverse(m_userGroups.begin(), m_userGroups.end());
    rebuildContent();
}

void QXPresetGroupSelectionController::rebuildContent()
{
    for (QXPresetGroupCell* cell : m_cells) {
        m_gridLayout->removeWidget(cell);
        cell->hide();
        // Deletion waits for the event loop, so a cell whose own event handler led to this rebuild
        // stays alive until that handler has returned.
        cell->deleteLater();
    }
    m_cells.clear();
    const auto add = [this](const std::shared_ptr<QXPresetGroup>& group, quint64 type) {
        auto* cell = new QXPresetGroupCell(group, type, this, m_grid);
        // The size before appending is the new cell's position: the eighth cell has position 7 and
        // lands in row 1, column 2. This keeps m_cells in grid order.
        const int position = int(m_cells.size());
        m_gridLayout->addWidget(cell, position / kColumns, position % kColumns);
        m_cells << cell;
    };
    for (const auto& group : m_bundleGroups)
        add(group, QXPresetGroupTypeGroup);
    for (const auto& group : m_userGroups)
        add(group, QXPresetGroupTypeGroup);
    // These must stay last and in the order of their enum values, because validateSelection finds
    // them at the group count plus the type.
    for (quint64 type : { QXPresetGroupTypeAllPresets, QXPresetGroupTypeFavorite, QXPresetGroupTypeUserPresets,
                          QXPresetGroupTypeGetMorePresets })
        add(nullptr, type);
}

void QXPresetGroupSelectionController::validateSelection()
{
    QXPresetGroupCell* selected = nullptr;
    if (m_selectedIndex >= 0 && m_selectedIndex < qint64(QXPresetGroupTypeGroup)) {
        // With 7 groups, index 2 (user presets) is the cell at position 9.
        const qint64 position = m_groupsWithoutCustom.size() + m_selectedIndex;
        if (position < m_cells.size())
            selected = m_cells[position];
    } else if (m_selectedIndex >= qint64(QXPresetGroupTypeGroup) && m_selectedIndex - 4 < m_groupsWithoutCustom.size()) {
        // Store order and grid order differ, so the identifier links them. Given a shipped group A
        // and user groups U1, U2, the grid shows A, U2, U1; index 5 means U1, which is cell 2.
        const qint64 position = cellIndexForGroupIdentifier(m_groupsWithoutCustom[m_selectedIndex - 4]->identifier());
        if (position >= 0)
            selected = m_cells[position];
    }
    for (QXPresetGroupCell* cell : m_cells)
        cell->setSelected(cell == selected);
}

void QXPresetGroupSelectionController::selectGroup(const QString& identifier)
{
    // The user group is left out of m_groupsWithoutCustom, so a search would not find it; it maps
    // to its fixed entry instead. An identifier that matches nothing leaves the index as it was.
    if (identifier == QXPresetService::kUserPresetsTitle || identifier == QXPresetGroup::kUserGroupIdentifier)
        setSelectedIndex(QXPresetGroupTypeUserPresets);
    else if (identifier == QStringLiteral("Favorite"))
        setSelectedIndex(QXPresetGroupTypeFavorite);
    else if (const qint64 k = indexForGroupIdentifier(identifier); k >= 0)
        setSelectedIndex(k + 4);
    validateSelection();
}

void QXPresetGroupSelectionController::setSelectedIndex(qint64 index)
{
    if (index == m_selectedIndex)
        return;
    // The index is set before validateSelection runs, since that reads it. An unchanged index
    // returns above without writing to the defaults.
    m_selectedIndex = index;
    auto& defaults = QXUserDefaults::standard();
    defaults.setValue(kSelectedIndexKey, index);
    defaults.synchronize();
    validateSelection();
}

qint64 QXPresetGroupSelectionController::presetPackGroupCount() const
{
    return std::count_if(m_groupsWithoutCustom.begin(), m_groupsWithoutCustom.end(),
                         [](const auto& group) { return !group->path().isEmpty(); });
}

qint64 QXPresetGroupSelectionController::indexForGroupIdentifier(const QString& identifier) const
{
    // Returns the position in store order, without the offset of 4; callers add it. If identifiers
    // repeat, the first match wins.
    for (qsizetype i = 0; i < m_groupsWithoutCustom.size(); ++i)
        if (m_groupsWithoutCustom[i]->identifier() == identifier)
            return i;
    return -1;
}

qint64 QXPresetGroupSelectionController::cellIndexForGroupIdentifier(const QString& identifier) const
{
    // Returns the position in the grid. Fixed entries have no group and are skipped.
    for (qsizetype i = 0; i < m_cells.size(); ++i)
        if (m_cells[i]->group() && m_cells[i]->group()->identifier() == identifier)
            return i;
    return -1;
}

void QXPresetGroupSelectionController::onClose()
{
    if (m_selectionCallback)
        m_selectionCallback(m_selectedIndex);
}

void QXPresetGroupSelectionController::selectGroupCell(QXPresetGroupCell* cell)
{
    if (!cell)
        return;
    const quint64 type = cell->groupType();
    if (type == QXPresetGroupTypeGetMorePresets) {
        // The page opens; the chosen entry stays.
        if (m_selectionCallback)
            m_selectionCallback(QXPresetGroupTypeGetMorePresets);
        return;
    }
    if (type < QXPresetGroupTypeGroup)
        setSelectedIndex(qint64(type));
    else if (cell->group())
        if (const qint64 k = indexForGroupIdentifier(cell->group()->identifier()); k >= 0)
            setSelectedIndex(k + 4);
    // Runs even if the index did not change, so choosing the current entry again is reported too.
    if (m_selectionCallback)
        m_selectionCallback(m_selectedIndex);
}

void QXPresetGroupSelectionController::removeGroupCell(QXPresetGroupCell* cell)
{
    if (!cell || !cell->group())
        return;
    const qint64 k = indexForGroupIdentifier(cell->group()->identifier());
    // Passes on the request with the index in the same numbering as the selection; the lists and
    // the grid are not touched here.
    if (k >= 0 && m_deleteCallback)
        m_deleteCallback(k + 4);
}

void QXPresetGroupSelectionController::didChangePresetGroupContents(QXPresetGroup* group)
{
    if (!m_contentUpdatedCallback)
        return;
    for (const auto& held : m_groups)
        if (held.get() == group) {
            // The callback may replace m_groups, so the loop ends right after it and does not use
            // its iterators again.
            m_contentUpdatedCallback();
            return;
        }
}
