/*
 * Drives a strip of preset cells: a chosen group becomes a sorted list, each preset gets a cell
 * with a thumbnail and an amount slider, and picking a cell applies its preset to the active
 * layer. A group choice travels as an index through setPresetGroupIndex and
 * updatePresetsForGroupIndex to setPresets, which reloads the strip from m_presets through
 * cellForItem. The selection lives in the view model, the strip and the cells' pushed state, and
 * the methods here keep the three in step. setViewModel has to come first, since it stores the
 * model the handlers work on and starts the one-time set-up in awake().
 */
#include "Classes/Presets/Panel/QXPresetViewController.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Document/Periphery/Analytics/QXTrackUserAction.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Presets/Cache/QXGenerationId.h"
#include "Classes/Presets/Cache/QXPresetImageCache.h"
#include "Classes/Presets/Panel/QXPresetCellController.h"
#include "Classes/Presets/Panel/QXPresetCellViewModel.h"
#include "Classes/Presets/Panel/QXPresetGroupSelectionController.h"
#include "Classes/Presets/Panel/QXPresetGroupView.h"
#include "Classes/Presets/Panel/QXPresetIcons.h"
#include "Classes/Presets/Panel/QXPresetViewModel.h"
#include "Classes/Presets/Panel/QXThumbnailManager.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <cmath>
#include "Platform/UI/QXWorkspace.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString localized(const QString& key, const QString& comment = {})
{
    return QXSLocalization::localizedStringForKey(key, comment);
}

// The preset a layer state in a history notification names.
QString presetUUIDOfState(const QXNotification& info)
{
    // A missing key gives an invalid QVariant, whose value() is a null shared_ptr, so the lookup
    // falls through to the empty result instead of failing.
    const QVariant state = info.userInfo.value(kQXHistoryStateKey);
    if (const auto model = state.value<std::shared_ptr<QXLayerStateModelProtocol>>())
        if (const auto* layerState = dynamic_cast<const QXLayerState*>(model.get()))
            return layerState->presetUUID();
    // Empty stands for no entry, another kind of state, or a state without a preset;
    // historyStateDidRestore treats them alike and clears the selection.
    return {};
}

} // namespace

QXPresetViewController::QXPresetViewController(QWidget* parent)
    : QXAbstractViewController(parent)
{
    // Child widgets are not made here: configureUI builds them later, so the members it fills must
    // not be used before that.
    setAutoFillBackground(true);
}

QXPresetViewController::~QXPresetViewController()
{
    // Has to be set before the popover is closed. The close callback still finds a live panel at
    // this point, and this flag keeps it from handing the chooser back to a panel that is going
    // away.
    m_destroying = true;
    if (m_presetGroupsPopoverController)
        m_presetGroupsPopoverController->closePopover();
    // The handlers reach into the cells and the strip, so the observers are cleared before the
    // cells are deleted.
    m_observers.clear();
    m_previousLayerObservers.clear();
    // Cells go before the renderer their models share.
    qDeleteAll(m_cachedCells);
    // The map would otherwise hold dangling pointers that cellAt and itemOfCell could still hand
    // out.
    m_cachedCells.clear();
}

std::shared_ptr<QXPresetViewModelProtocol> QXPresetViewController::viewModel() const
{
    return m_model;
}

// Setting the same model again does nothing, and a model that is not a QXPresetViewModel counts as
// null. The member is stored before awake() runs because awake() reads it, and the view is loaded
// first because awake() writes to the label and the strip. m_awake stays set, so a later model
// does not register the observers a second time.
void QXPresetViewController::setViewModel(const std::shared_ptr<QXPresetViewModelProtocol>& viewModel)
{
    auto model = std::dynamic_pointer_cast<QXPresetViewModel>(viewModel);
    if (model == m_model)
        return;
    m_model = model;
    QXAbstractViewController::setViewModel(model);
    loadViewIfNeeded();
    if (m_model && !m_awake)
        awake();
}

// Made on first use and shared: the cell view models get the same manager, so it has to exist
// before the first cell is built. awake() sees to that by calling this before it loads a list.
QXThumbnailManager* QXPresetViewController::thumbnailManager()
{
    if (!m_thumbnailManager)
        m_thumbnailManager = std::make_shared<QXThumbnailManager>(this);
    return m_thumbnailManager.get();
}

// ---- set-up

void QXPresetViewController::configureUI()
{
    // The strip doubles as the mark that the widgets exist. A second run would try to give the
    // panel another layout, which Qt refuses while one is set.
    if (m_collectionView)
        return;
    const QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    // A colour missing from the theme comes back invalid, and a dark grey takes its place.
    qxview::setColor(this, background.isValid() ? background : QColor(0x1e, 0x1e, 0x21));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);

    m_groupContainer = new QWidget(this);
    m_groupContainer->setFixedWidth(118);
    auto* groupLayout = new QVBoxLayout(m_groupContainer);
    groupLayout->setContentsMargins(10, 6, 8, 6);
    groupLayout->setSpacing(6);
    m_groupButton = new QXPresetGroupView(m_groupContainer);
    m_groupButton->setImage(qxpreseticons::pixmapNamed(QStringLiteral("group")));
    m_groupButton->setFixedSize(28, 28);
    m_groupButton->setToolTip(localized(QStringLiteral("Preset groups")));
    connect(m_groupButton, &QAbstractButton::clicked, this, [this] { groupAction(); });
    m_groupLabel = new QLabel(m_groupContainer);
    m_groupLabel->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Medium"), 10));
    m_groupLabel->setWordWrap(true);
    // This palette is used again for the text shown over an empty strip, so both labels share the
    // same grey.
    QPalette palette = m_groupLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(173, 173, 173));
    m_groupLabel->setPalette(palette);
    m_createOverlayPresetButton = new QXAbstractButton(m_groupContainer);
    m_createOverlayPresetButton->setImage(qxpreseticons::pixmapNamed(QStringLiteral("overlay_preset")));
    m_createOverlayPresetButton->setFixedSize(28, 28);
    m_createOverlayPresetButton->setToolTip(localized(QStringLiteral("Add a preset on a new layer")));
    connect(m_createOverlayPresetButton, &QAbstractButton::clicked, this, [this] { onOverlayPresetButton(); });
    groupLayout->addWidget(m_groupButton);
    groupLayout->addWidget(m_groupLabel);
    // The stretch pushes the overlay button to the bottom of the column, away from the group
    // button and its label.
    groupLayout->addStretch(1);
    groupLayout->addWidget(m_createOverlayPresetButton);
    layout->addWidget(m_groupContainer);

    m_collectionContainer = new QXContainer(this);
    // With a stretch of 1 the strip takes the width that the fixed 118 pixel group column leaves.
    layout->addWidget(m_collectionContainer, 1);
    m_collectionView = new QXPresetCollectionView(this);
    KRCommon::applyScroller(2, m_collectionView);
    m_collectionContainer->addContentWithFitToSize(m_collectionView);
    m_alertTextField = new QLabel(m_collectionContainer);
    m_alertTextField->setAlignment(Qt::AlignCenter);
    m_alertTextField->setFont(QXFonts::systemFont(13));
    m_alertTextField->setPalette(palette);
    // Stays hidden until setPresets finds an empty list; the two are shown in turn, not together.
    m_alertTextField->hide();
    qxview::addSuperviewSizedConstraints(m_alertTextField);
}

void QXPresetViewController::awake()
{
    m_awake = true;
    // A guarded pointer is passed to the handlers because a notification may arrive after the
    // widget is gone.
    QPointer<QXPresetViewController> self(this);
    m_observers.emplace_back(QXPresetService::kQXAddPresetNotification, nullptr,
        whileAlive(self, [](auto* self, const QXNotification& n) {
            // The groups are read again first, so that a preset saved into a new group can be
            // found by that group's identifier just below.
            self->presetGroupSelectionController()->setGroups(QXPresetService::loadGroups());
            // The store posts the saved preset itself as the sender.
            if (const auto* preset = static_cast<const QXPreset*>(n.sender))
                self->selectPresetGroupWithIdentifier(preset->groupIdentifier());
            // Needed even after the group was selected: setPresetGroupIndex returns early when
            // that group is already shown, and the new preset would then be missing from the
            // strip.
            self->updatePresetsForGroupIndex(quint8(self->m_presetGroupIndex));
        }));
    m_observers.emplace_back(QXPresetService::kQXRemovePresetNotification, nullptr,
        whileAlive(self, [](auto* self, const QXNotification&) {
            self->updatePresetsForGroupIndex(quint8(self->m_presetGroupIndex));
        }));
    m_observers.emplace_back(QXPresetService::QXPresetPackDidAddNotification, nullptr,
        whileAlive(self, [](auto* self, const QXNotification&) {
            auto* chooser = self->presetGroupSelectionController();
            chooser->setGroups(QXPresetService::loadGroups());
            // Selects the first entry after the fixed ones, which updatePresetsForGroupIndex reads
            // as position 0 in the list of groups.
            chooser->setSelectedIndex(QXPresetGroupTypeGroup);
            // Written directly, not through setPresetGroupIndex: the index may be the same as
            // before while a different group now stands at it, and the early return there would
            // keep the old list.
            self->m_presetGroupIndex = QXPresetGroupTypeGroup;
            self->updatePresetsForGroupIndex(QXPresetGroupTypeGroup);
        }));
    // The commands come from this window's app state only: another window's keys are its own.
    const void* stateSender = m_model->mainModel() ? m_model->mainModel()->appState().get() : nullptr;
    // Without an app state the two amount observers are left out, not registered with a null
    // sender as the store's observers above are.
    if (stateSender) {
        m_observers.emplace_back(QXUIReaction::kQXPresetAmountDidChangeNotification, stateSender,
            whileAlive(self, [](auto* self, const QXNotification& n) {
                // A notification without a step reads as 0.0 and leaves the amount where it is.
                self->changeAmountBy(n.userInfo.value(QXUIReaction::kStepKey).toDouble());
            }));
        m_observers.emplace_back(QXUIReaction::kQXPresetAmountDidResetNotification, stateSender,
            whileAlive(self, [](auto* self, const QXNotification&) { self->setActiveLayerAmount(1); }));
    }
    // Also creates the manager, which cellForItem passes on through the member without creating
    // it, so this has to stay ahead of the first list.
    thumbnailManager()->imageCache().clear();
    configSelectedGroup();
    configNotificationsForPreviousLayers();
    validateOverlayPresetButton();
    // A panel made after the image loaded would otherwise wait for a load that has happened.
    if (m_model->shouldUpdateThumbnails()) {
        // Same path as a real load notification. The list is built first, and the validation that
        // follows then has presets to search for the one on the active layer.
        processorImageDidLoad(m_model.get());
        updateThumbnailsClearCache(true);
        validatePresetsForNewActiveLayer();
    }
}

// ---- entries and lists

void QXPresetViewController::configSelectedGroup()
{
    // Picks the first list to show. The groups are loaded before an index is set because the
    // fallback counts them.
    auto* chooser = presetGroupSelectionController();
    chooser->setGroups(QXPresetService::loadGroups());
    const QVariant stored = QXUserDefaults::standard().value(QXPresetGroupSelectionController::kSelectedIndexKey);
    std::optional<qint64> value;
    // The optional keeps an absent setting apart from a stored 0, which is a valid choice.
    if (stored.isValid())
        value = stored.toLongLong();
    // Onboarding overrides whatever was stored and starts at the first group.
    if (m_model->isFromOnboarding())
        value = QXPresetGroupTypeGroup;
    // With nothing stored and a count of 3, the index is QXPresetGroupTypeGroup + 3, which
    // updatePresetsForGroupIndex turns into groups[3], the fourth group.
    chooser->setSelectedIndex(value ? *value : chooser->presetPackGroupCount() + QXPresetGroupTypeGroup);
    // Cleared before the list is loaded, so setPresets finds no selected identifier and marks no
    // cell.
    m_model->selectPreset(nullptr);
    setPresetGroupIndex(chooser->selectedIndex());
}

// Entry point for a change of group. It skips an index that is already shown, so code that needs a
// rebuild of the same group calls updatePresetsForGroupIndex itself.
void QXPresetViewController::setPresetGroupIndex(qint64 index)
{
    if (index == m_presetGroupIndex)
        return;
    // "Get more presets" is an action and not a list. The remembered index stays on the group in
    // view, so later refreshes rebuild that one and do not open the link again.
    if (index != QXPresetGroupTypeGetMorePresets)
        m_presetGroupIndex = index;
    updatePresetsForGroupIndex(quint8(index));
}

// Gives the link back only if it parses strictly, uses https, names a listed host and carries no
// user name or password; anything else gives an empty string. The host is lowercased before the
// lookup, so the listed hosts have to be in lower case.
QString QXPresetViewController::allowedMorePresetsLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && kMorePresetsHosts.contains(url.host().toLower())
        && url.userInfo().isEmpty())
        return url.toString();
    return {};
}

void QXPresetViewController::openMorePresets()
{
    // The link comes from properties outside the program, so it goes through the filter before the
    // system is asked to open it. A missing entry is an empty string, which is refused too.
    const QString link = QXServiceUtils::externalProperties().value(kMorePresetsKey).toString();
    const QString allowed = allowedMorePresetsLink(link);
    if (allowed.isEmpty()) {
        QXLOG(QStringLiteral("More presets link ignored: '%1'").arg(link));
        return;
    }
    QXWorkspace::openLink(allowed);
}

// Turns a group index into a title and a list. It does not change m_presetGroupIndex, so callers
// set that themselves when the shown group changes.
void QXPresetViewController::updatePresetsForGroupIndex(quint8 index)
{
    // An earlier empty group may have hidden the strip; setPresets hides it again if the new list
    // is empty too.
    m_collectionView->show();
    QList<std::shared_ptr<QXPreset>> list;
    switch (index) {
    case QXPresetGroupTypeAllPresets:
        m_groupLabel->setText(QXPresetGroupGetLocalizedName(index).toUpper());
        list = QXPresetService::allPresets();
        break;
    case QXPresetGroupTypeFavorite:
        m_groupLabel->setText(QXPresetGroupGetLocalizedName(index).toUpper());
        // The text is set whether or not it will be needed; setPresets decides from the length of
        // the list if it is shown.
        m_alertTextField->setText(kNoFavoritePresetsText);
        for (const auto& preset : QXPresetService::allPresets())
            if (preset->isFavorite())
                list << preset;
        break;
    case QXPresetGroupTypeUserPresets:
        m_groupLabel->setText(QXPresetGroupGetLocalizedName(index).toUpper());
        m_alertTextField->setText(localized(kNoUserPresetsText));
        list = QXPresetService::loadPresetsFromGroupIdentifier(QXPresetGroup::kUserGroupIdentifier);
        break;
    case QXPresetGroupTypeGetMorePresets:
        // Returns without touching the label or the list, so the group in view stays as it was.
        openMorePresets();
        return;
    default: {
        const auto groups = presetGroupSelectionController()->groupsWithoutCustom();
        // Indexes from QXPresetGroupTypeGroup upwards are positions in the group list. With three
        // groups, QXPresetGroupTypeGroup + 2 is the last valid one, and + 3 gives i = 3, which is
        // past the end.
        const qsizetype i = index - QXPresetGroupTypeGroup;
        if (i >= groups.size()) {
            // A stored entry that names no group any more: start again from the defaults.
            presetGroupSelectionController()->setSelectedIndex(QXPresetGroupTypeAllPresets);
            configSelectedGroup();
            return;
        }
        m_groupLabel->setText(groups[i]->name().toUpper());
        list = groups[i]->loadPresets();
        break;
    }
    }
    // Sorting comes last because cells are keyed by position: item n in the strip is m_presets[n]
    // in this order.
    setPresets(QXPresetService::sortPresets(list));
}

// Replaces the list behind the strip and carries over what should survive the change: the images
// already on screen and the mark on the selected preset.
void QXPresetViewController::setPresets(const QList<std::shared_ptr<QXPreset>>& presets)
{
    // The comparison is between shared pointers, so the same objects in the same order need no
    // reload, while freshly loaded copies do. An empty list goes on, so that the text for the new
    // group appears.
    if (presets == m_presets && !m_presets.isEmpty())
        return;
    if (!presets.isEmpty())
        thumbnailManager()->updateThumbnails(false);
    // Images of the visible cells are kept as placeholders until new ones are rendered. This must
    // precede the reload, which gives the cells new view models. cellForItem hands them out in the
    // order cells are asked for, so with two saved images the third cell starts without one.
    m_savedThumbnails.clear();
    for (int item : m_collectionView->visibleIndexPaths())
        if (auto* cell = cellAt(item); cell && cell->viewModel() && !cell->viewModel()->renderedImage().isNull())
            m_savedThumbnails << cell->viewModel()->renderedImage();
    m_presets = presets;
    // The old index may name another preset in the new list; the cells placed by the reload
    // must not take it for the selection (a re-mapped selected cell writes its amount).
    m_collectionView->deselectAll();
    // Has to follow the assignment of m_presets, since cellForItem reads the new list while the
    // strip reloads.
    m_collectionView->reloadData();
    // The strip's selection follows the preset, not the position it had in the old list.
    int selected = -1;
    if (const auto uuid = m_model ? m_model->selectedPresetUUID() : std::nullopt)
        for (int item = 0; item < m_presets.size() && selected < 0; ++item)
            if (m_presets[item]->isAssociatedWithUUID(*uuid))
                selected = item;
    // Still -1 when the selected preset is not in this group or nothing is selected.
    m_collectionView->markSelectedItem(selected);
    m_alertTextField->setVisible(m_presets.isEmpty());
    m_collectionView->setVisible(!m_presets.isEmpty());
    if (m_alertTextField->isVisible())
        m_alertTextField->raise();
}

// Builds a key that changes whenever the rendered thumbnail could: with image 12, layers 7 and 8,
// and layer 8 active, the parts are "12", "7,8" and "8", then the preset and its group. Adding,
// removing or reordering layers thus leads to a new key, and older images are not mistaken for
// current ones.
QString QXPresetViewController::cacheKeyForPreset(const QXPreset& preset) const
{
    const auto processor = m_model ? m_model->imageProcessor() : nullptr;
    QStringList layerIds;
    quint64 imageId = 0;
    // Without a processor the image part is 0 and the layer part is empty, so a key can still be
    // made.
    if (processor) {
        imageId = qxgeneration::generationId(processor->originalLowResImage());
        for (const auto& layer : processor->layers())
            layerIds << QString::number(qxgeneration::generationId(layer));
    }
    const quint64 activeId = m_model ? qxgeneration::generationId(m_model->activeLayer()) : 0;
    // The form of arg() with several strings fills the places in one pass, so a percent sign
    // inside an identifier is not taken for another place.
    return kCacheKeyFormat.arg(QString::number(imageId), layerIds.join(QLatin1Char(',')), QString::number(activeId),
                               preset.uuid(), preset.groupIdentifier());
}

// ---- cells

QXPresetCellController* QXPresetViewController::cellAt(int item) const
{
    // Looks up without creating. The cell it returns may be cached but off the strip, so callers
    // that need a visible one ask the strip as well.
    return m_cachedCells.value(item, nullptr);
}

// Supplies the cell for a position, reusing the one made for that position earlier. After a change
// of list the same cell shows another preset, so the pushed state, amount, index and view model
// are all written again. The panel keeps the cells in m_cachedCells and deletes them in its
// destructor.
QWidget* QXPresetViewController::cellForItem(QXPresetCollectionView&, int item)
{
    if (item < 0 || item >= m_presets.size())
        return nullptr;
    QXPresetCellController* cell = m_cachedCells.value(item, nullptr);
    if (!cell) {
        cell = QXPresetCellController::cell();
        m_cachedCells.insert(item, cell);
    }
    const auto& preset = m_presets[item];
    const auto selected = m_model->selectedPresetUUID();
    const bool pushed = selected && preset->isAssociatedWithUUID(*selected);
    cell->setPushed(pushed);
    // The applied preset shows the layer's amount: a rebuilt list loads every preset at 1,
    // and the re-mapped cell below would otherwise undo a faded amount.
    const auto layer = pushed ? m_model->activeLayer() : nullptr;
    cell->setAmount(layer ? float(layer->effectsAmount()) : preset->amount());
    cell->setIndex(quint64(item));
    cell->setDelegate(this);
    // A new view model each time, because the cache key inside it depends on the layers as they
    // are now.
    auto cellModel = std::make_shared<QXPresetCellViewModel>(preset, cacheKeyForPreset(*preset), thumbailSize(),
                                                             m_thumbnailManager);
    // Takes an image of the previous list, matched by order and not by preset, to fill the cell
    // until its own is ready.
    if (!m_savedThumbnails.isEmpty())
        cellModel->setTemporaryImage(m_savedThumbnails.takeFirst());
    cell->setViewModel(cellModel);
    return cell;
}

// Brings the layer in line with the slider of the selected cell once the strip has mapped it.
// Other cells are left alone, and so is a widget that is no longer the cached cell for this item.
void QXPresetViewController::didUpdateMapForCell(QXPresetCollectionView&, QWidget* widget, int item)
{
    const QList<int> selected = m_collectionView->selectionIndexPaths();
    auto* cell = cellAt(item);
    if (selected.isEmpty() || selected.first() != item || !cell || cell != widget)
        return;
    if (const auto layer = m_model ? m_model->activeLayer() : nullptr) {
        // The slider holds a float: a layer amount it already shows is not written again
        // (that would be a history step that changes nothing).
        const double value = cell->amountSliderView()->value();
        // A layer amount of 0.3 comes back from a float as about 0.30000001. The difference of
        // roughly 1e-8 is below the limit, so nothing is written; a real move of the slider is far
        // above it.
        if (std::abs(value - layer->effectsAmount()) > 1e-6)
            layer->setEffectsAmount(value);
    }
    cell->setPushed(true);
}

// Counts a cell only if the strip's own widget for the item is the cached one, which leaves out
// cells kept in the map but not placed at present.
QList<QXPresetCellController*> QXPresetViewController::visibleCells() const
{
    QList<QXPresetCellController*> cells;
    for (int item : m_collectionView->visibleIndexPaths())
        if (auto* cell = cellAt(item); cell && m_collectionView->cellForItem(item) == cell)
            cells << cell;
    return cells;
}

// The map runs from item to cell, so this searches the values; -1 means that the cell is not in
// the map.
int QXPresetViewController::itemOfCell(const QXPresetCellController* cell) const
{
    for (auto it = m_cachedCells.constBegin(); it != m_cachedCells.constEnd(); ++it)
        if (it.value() == cell)
            return it.key();
    return -1;
}

// ---- applying

void QXPresetViewController::presetCellDidClick(QXPresetCellController* cell)
{
    // A click only moves the strip's selection. The preset is applied in didSelectItem, so clicks
    // and keys share one path.
    m_collectionView->selectItemAtIndexPath(itemOfCell(cell));
}

// Applies the picked preset to the active layer, then brings the model, the cells and the amount
// into line with it. Without a model, a valid item or an active layer, nothing happens.
void QXPresetViewController::didSelectItem(QXPresetCollectionView&, int item)
{
    if (!m_model || item < 0 || item >= m_presets.size())
        return;
    // Held as its own shared pointer, so the preset stays alive even if m_presets is replaced
    // during the calls below.
    const auto preset = m_presets[item];
    const auto selected = m_model->selectedPresetUUID();
    // The preset already applied is not installed again, which also spares a second statistics
    // record.
    if (selected && preset->isAssociatedWithUUID(*selected))
        return;
    const auto processor = m_model->imageProcessor();
    const auto layer = processor ? processor->activeIPLayer() : nullptr;
    if (!layer)
        return;
    m_model->reactionPresetSelect();
    layer->setWorkspace(nullptr);
    QXStatistics::record(QStringLiteral("presetApplied"),
                         QVariantMap { { QStringLiteral("name"), preset->name() },
                                       { QStringLiteral("category"), preset->groupIdentifier() } });
    fireEvent(QXEditImageScreenAction::presetSelected(preset->name()));
    QXPresetHelpers::installLayersCreatedWithPreset(preset, processor);
    // Follows the installation, so the model names the preset only once its layers are in place.
    m_model->selectPreset(preset.get());
    selectVisibleCellWithUUID(preset->uuid());
    if (auto* cell = cellAt(item); cell && m_collectionView->cellForItem(item))
        layer->setEffectsAmount(cell->amountSliderView()->value());
    m_collectionView->scrollPresetAtIndexPathToVisible(item);
}

// Updates the visible cells in one pass: the match is pushed and the others are released, so no
// separate deselection is needed. Each of them also takes the amount of the active layer, if there
// is one.
void QXPresetViewController::selectVisibleCellWithUUID(const QString& uuid)
{
    const auto layer = m_model ? m_model->activeLayer() : nullptr;
    for (QXPresetCellController* cell : visibleCells()) {
        const auto model = cell->viewModel();
        if (!model || !model->preset())
            continue;
        cell->setPushed(model->preset()->isAssociatedWithUUID(uuid));
        if (layer)
            cell->setAmount(float(layer->effectsAmount()));
    }
}

// Works on visible cells only; a cell off the strip gets its pushed state when cellForItem hands
// it out again.
void QXPresetViewController::deselectVisibleCells()
{
    for (QXPresetCellController* cell : visibleCells())
        cell->setPushed(false);
}

// Clears the selection in the model, the strip and the cells together. Leaving one out would let
// the next reload or mapping bring the old preset back. A model must be set.
void QXPresetViewController::resetSelection()
{
    m_model->selectPreset(nullptr);
    m_collectionView->deselectAll();
    deselectVisibleCells();
}

// Shows a preset as selected without installing its layers, for cases where the layer already
// carries it, such as undo or a change of active layer.
void QXPresetViewController::selectPreset(const std::shared_ptr<QXPreset>& preset)
{
    if (!preset)
        return;
    m_model->selectPreset(preset.get());
    for (int item = 0; item < m_presets.size(); ++item)
        if (m_presets[item]->isAssociatedWithUUID(preset->uuid()))
            m_collectionView->markSelectedItem(item);
    scrollToCellWithUUID(preset->uuid(), true);
}

// Scrolls before it selects, because selectVisibleCellWithUUID reaches only the cells in view.
void QXPresetViewController::scrollToCellWithUUID(const QString& uuid, bool shouldSelect)
{
    for (int item = 0; item < m_presets.size(); ++item)
        if (m_presets[item]->isAssociatedWithUUID(uuid))
            m_collectionView->scrollPresetAtIndexPathToVisible(item);
    if (shouldSelect)
        selectVisibleCellWithUUID(uuid);
}

// The chooser translates the identifier into an index, so the popover and the strip agree on the
// group. The list is loaded only if that index differs from the one shown.
void QXPresetViewController::selectPresetGroupWithIdentifier(const QString& identifier)
{
    auto* chooser = presetGroupSelectionController();
    chooser->selectGroup(identifier);
    setPresetGroupIndex(chooser->selectedIndex());
}

// ---- amount

void QXPresetViewController::setActiveLayerAmount(double amount)
{
    // Amounts outside 0 to 1 are cut off here, so callers may pass the plain sum of an amount and
    // a step.
    if (const auto layer = m_model ? m_model->activeLayer() : nullptr)
        layer->setEffectsAmount(std::clamp(amount, 0.0, 1.0));
}

void QXPresetViewController::changeAmountBy(double step)
{
    // Steps from the layer's amount and not from a slider: 0.95 with a step of 0.1 ends at 1, and
    // 0.05 with a step of -0.1 ends at 0.
    if (const auto layer = m_model ? m_model->activeLayer() : nullptr)
        setActiveLayerAmount(layer->effectsAmount() + step);
}

// The layer follows the slider on each change, while the statistics record waits for the last one,
// so that a drag counts once.
void QXPresetViewController::presetCellOpacityDidChange(QXPresetCellController* cell, double amount, bool lastChange)
{
    const auto model = cell ? cell->viewModel() : nullptr;
    const auto preset = model ? model->preset() : nullptr;
    if (lastChange && preset)
        QXStatistics::record(QStringLiteral("presetAmountChanged"),
                             QVariantMap { { QStringLiteral("amount"), amount }, { QStringLiteral("name"), preset->name() },
                                           { QStringLiteral("category"), preset->groupIdentifier() } });
    setActiveLayerAmount(amount);
    // The preset remembers the amount too, because cellForItem reads it there for cells that are
    // not selected.
    if (preset)
        preset->setAmount(float(amount));
}

// The opposite direction to presetCellOpacityDidChange: an amount changed on the layer is copied
// to the selected cell and its preset, so the slider does not show an old value.
void QXPresetViewController::layerPresetAmountDidChange(QXPresetViewModel*)
{
    const QList<int> selected = m_collectionView->selectionIndexPaths();
    const auto layer = m_model->activeLayer();
    if (selected.isEmpty() || !layer)
        return;
    if (auto* cell = cellAt(selected.last())) {
        cell->setAmount(float(layer->effectsAmount()));
        if (cell->viewModel() && cell->viewModel()->preset())
            cell->viewModel()->preset()->setAmount(float(layer->effectsAmount()));
    }
}

// ---- favourites and overwriting

void QXPresetViewController::presetCellFavoriteDidClick(QXPresetCellController* cell, bool favorite)
{
    // A cell that is not in the map gives -1 and is turned away by the range check.
    const int item = itemOfCell(cell);
    if (item < 0 || item >= m_presets.size())
        return;
    const auto preset = m_presets[item];
    preset->setIsFavorite(favorite);
    // The store is told before the list is rebuilt below, since the favourites are picked again
    // from the store's presets.
    QXPresetService::setFavorite(favorite, preset->uuid());
    if (m_presetGroupIndex == QXPresetGroupTypeFavorite) {
        // Un-marked while "Favorite" is shown: it leaves the row at once.
        auto list = m_presets;
        if (!favorite)
            list.removeAt(item);
        setPresets(list);
        // The rebuild from the store follows the quick removal. If it yields the same objects in
        // the same order, setPresets returns without another reload.
        updatePresetsForGroupIndex(QXPresetGroupTypeFavorite);
    }
}

// Overwrites the cell's preset with the settings of the active layer and marks it as the applied
// one. The change is made in memory first and taken back if the store cannot write it.
void QXPresetViewController::presetCellUpdateClicked(QXPresetCellController* cell)
{
    const auto model = cell ? cell->viewModel() : nullptr;
    const auto preset = model ? model->preset() : nullptr;
    const auto processor = m_model ? m_model->imageProcessor() : nullptr;
    const auto layer = processor ? processor->activeIPLayer() : nullptr;
    if (!preset || !layer)
        return;
    deselectVisibleCells();
    cell->setPushed(true);
    cell->setAmount(float(layer->effectsAmount()));
    // A copy by value, kept so that the preset can be restored if the write fails.
    const QVariantMap previous = preset->layersInfo();
    preset->setLayersInfo(layer->serialize());
    QXPresetHelpers::installLayersCreatedWithPreset(preset, processor);
    if (!QXPresetService::updatePreset(*preset)) {
        // Not written: the preset keeps what it had, and the user hears of it.
        preset->setLayersInfo(previous);
        QXAlert::beginSheetModalForWindow(window(), localized(kOverwriteFailedText), preset->name(), { localized(kOKText) });
        return;
    }
    // Reached only after a successful write, as the old thumbnail shows the settings that were
    // just replaced.
    model->resetThumbnail();
}

// ---- following the active layer

void QXPresetViewController::processorDidChangeActiveLayer(QXPresetViewModel*)
{
    // The selection is settled first, because the overlay button is enabled only while a preset is
    // selected.
    validatePresetsForNewActiveLayer();
    validateOverlayPresetButton();
}

void QXPresetViewController::workingProcessorDidChange(QXPresetViewModel*)
{
    validatePresetsForNewActiveLayer();
    validateOverlayPresetButton();
}

// Rebuilds the selection from the active layer. It starts by clearing, so a layer with no preset,
// or with one the store does not know, ends up with nothing selected.
void QXPresetViewController::validatePresetsForNewActiveLayer()
{
    resetSelection();
    const auto processor = m_model->imageProcessor();
    if (!processor)
        return;
    const auto layer = processor->activeIPLayer();
    // The model must know the new layer before a preset is selected, as the cells take their
    // amount from the model's active layer.
    m_model->setActiveLayer(layer);
    if (layer && !layer->presetUUID().isEmpty()) {
        if (const auto preset = QXPresetService::extractPresetWithUUID(layer->presetUUID())) {
            // The group comes before the preset: selectPreset searches m_presets, which has to
            // hold the list of the right group by then.
            selectPresetGroupWithIdentifier(preset->groupIdentifier());
            selectPreset(preset);
        }
    }
    // A new active layer changes which layers lie before it, so the observers and the thumbnails
    // are both renewed.
    configNotificationsForPreviousLayers();
    updateThumbnailsClearCache(true);
}

void QXPresetViewController::historyStateDidRestore(QXPresetViewModel*, const QXNotification& info)
{
    const QString uuid = presetUUIDOfState(info);
    // The identifier comes from the restored state in the notification. An empty one skips the
    // lookup and leads to a cleared selection.
    const auto preset = uuid.isEmpty() ? nullptr : QXPresetService::extractPresetWithUUID(uuid);
    if (preset)
        selectPreset(preset);
    else
        resetSelection();
    validateOverlayPresetButton();
}

void QXPresetViewController::layerPresetDidChange(QXPresetViewModel*, const QXNotification& info)
{
    const auto layer = m_model->activeLayer();
    // A change on another layer does not touch the selection; only the overlay button is checked
    // again for it.
    if (layer && info.sender == layer.get()) {
        std::shared_ptr<QXPreset> found;
        for (const auto& preset : m_presets)
            if (preset->isAssociatedWithUUID(layer->presetUUID())) {
                found = preset;
                break;
            }
        // With nothing found the identifier is empty, and the visible cells are released just
        // after.
        scrollToCellWithUUID(found ? found->uuid() : QString(), true);
        if (!found)
            deselectVisibleCells();
        // The group switch is left to the model's flag: a preset found while all presets are shown
        // would otherwise move the panel to the preset's own group.
        if (found && m_model->isNeedValidatePresetGroup())
            selectPresetGroupWithIdentifier(found->groupIdentifier());
    }
    validateOverlayPresetButton();
}

// ---- thumbnails

void QXPresetViewController::updateThumbnailsClearCache(bool clear)
{
    thumbnailManager()->updateThumbnails(clear);
}

// Watches the layers that come before the active one, since switching one on or off changes what
// the thumbnails are drawn on. With three layers and the third active, the first two are watched;
// with the first active, none are.
void QXPresetViewController::configNotificationsForPreviousLayers()
{
    // Cleared before the early return, so that observers for an earlier active layer do not stay
    // behind.
    m_previousLayerObservers.clear();
    const auto processor = m_model ? m_model->imageProcessor() : nullptr;
    const auto active = m_model ? m_model->activeLayer() : nullptr;
    if (!processor || !active)
        return;
    QPointer<QXPresetViewController> self(this);
    for (const auto& layer : processor->layers()) {
        if (layer == active)
            break;
        m_previousLayerObservers.emplace_back(kQXImageLayerEnableStateDidChange, layer.get(),
            whileAlive(
                self, [](auto* self, const QXNotification&) { self->updateThumbnailsClearCache(true); }));
    }
}

// Refreshes thumbnails for a set of items, or for everything visible when no set is given. With a
// set, items handled in the previous call are skipped: after 2, 3, 4, a call with 4, 5, 6 keeps 4
// and refreshes 5 and 6.
void QXPresetViewController::resetThumbnailsAtIndexPaths(const std::optional<QList<int>>& items)
{
    QList<int> refresh;
    if (items) {
        QList<int> kept;
        for (int item : *items) {
            if (m_currentlyUpdatingIndexPaths.contains(item))
                kept << item;
            else
                refresh << item;
        }
        // The new set replaces the old one, so an item that scrolled away is refreshed when it
        // comes back.
        m_currentlyUpdatingIndexPaths = kept + refresh;
        std::sort(m_currentlyUpdatingIndexPaths.begin(), m_currentlyUpdatingIndexPaths.end());
    } else {
        m_currentlyUpdatingIndexPaths = m_collectionView->visibleIndexPaths();
        refresh = m_currentlyUpdatingIndexPaths;
    }
    for (int item : refresh)
        if (auto* cell = m_collectionView->cellForItem(item) ? cellAt(item) : nullptr)
            if (const auto model = cell->viewModel()) {
                // The running render is cancelled first, so that its result does not compete with
                // the one started next.
                model->cancelThumbnailRender();
                model->resetThumbnail();
            }
}

void QXPresetViewController::didScrollToItem(QXPresetCollectionView&, int)
{
    // Passes the visible items explicitly, so that scrolling renders only the cells that have just
    // come into view.
    resetThumbnailsAtIndexPaths(m_collectionView->visibleIndexPaths());
}

bool QXPresetViewController::thumbnailManagerShouldDiscardPreviousUpdate(QXThumbnailManager&)
{
    return m_model && !m_model->isAnimating() && m_model->isPresetsVisible();
}

bool QXPresetViewController::thumbnailManagerShouldBeginUpdate(QXThumbnailManager&)
{
    return m_model && m_model->allowThumbnailUpdating();
}

std::shared_ptr<QXRavxProcessor> QXPresetViewController::thumbnailManagerWantsImageProcessor(QXThumbnailManager&)
{
    return m_model ? m_model->imageProcessor() : nullptr;
}

void QXPresetViewController::thumbnailManagerDidUpdate(QXThumbnailManager&)
{
    // No set is passed: after an update the visible thumbnails are all out of date, including
    // those refreshed before.
    resetThumbnailsAtIndexPaths(std::nullopt);
}

void QXPresetViewController::presetPanelVisibilityChanged(QXPresetViewModel*)
{
    // An update that is already waiting is left to do the work. The cache is kept because showing
    // the panel does not change the image.
    if (m_model->allowThumbnailUpdating() && !thumbnailManager()->isAboutToUpdate())
        updateThumbnailsClearCache(false);
}

void QXPresetViewController::processorImageDidLoad(QXPresetViewModel*)
{
    // Reads the chooser's index and loads directly, as setPresetGroupIndex would skip an index
    // that has not changed.
    m_presetGroupIndex = presetGroupSelectionController()->selectedIndex();
    updatePresetsForGroupIndex(quint8(m_presetGroupIndex));
}

void QXPresetViewController::adjustPresetsVisibility(QXPresetViewModel*, const QXNotification&)
{
    if (m_model->allowThumbnailUpdating())
        groupsCountDidChangeHandler();
}

// ---- keys

void QXPresetViewController::leftOrRightArrowDidPress(QXPresetViewModel*, const QXNotification& info)
{
    // True means left; a missing value reads as false and moves right.
    if (info.userInfo.value(QXKeyEventService::kQXNotificationUserInfo).toBool())
        m_collectionView->moveLeft();
    else
        m_collectionView->moveRight();
}

void QXPresetViewController::selectPresetByIndexNotification(QXPresetViewModel*, const QXNotification& info)
{
    bool ok = false;
    // A missing or unreadable index converts to 0, which is also the first preset, so the ok flag
    // is needed to tell them apart.
    const qint64 index = info.userInfo.value(QXUIReaction::kQXNotificationPresetIndex).toLongLong(&ok);
    if (ok && index >= 0 && index < m_presets.size())
        m_collectionView->selectItemAtIndexPath(int(index), false);
}

void QXPresetViewController::selectPresetByGroupIDNotification(QXPresetViewModel*, const QXNotification& info)
{
    selectPresetGroupWithIdentifier(info.userInfo.value(QXUIReaction::kQXNotificationPresetGroupID).toString());
}

// ---- the overlay button

void QXPresetViewController::validateOverlayPresetButton()
{
    const auto processor = m_model ? m_model->imageProcessor() : nullptr;
    // Needs a processor, room for another layer and a selected preset. A processor can only come
    // from a model, so the model is known to exist by the time the last part reads it.
    m_createOverlayPresetButton->setEnabled(processor && processor->canAddNewLayers() && m_model->selectedPresetUUID());
}

void QXPresetViewController::onOverlayPresetButton()
{
    if (m_model)
        m_model->reactionOverlayPresetButton();
}

// ---- the group popover

QXPresetGroupSelectionController* QXPresetViewController::presetGroupSelectionController()
{
    // Made once and then kept, since it holds the groups and the selected index even while the
    // popover is closed.
    if (m_presetGroupSelectionController)
        return m_presetGroupSelectionController;
    auto* chooser = QXPresetGroupSelectionController::presetGroupSelectionControllerWithCallback({});
    chooser->setParent(this);
    // It is a child of the panel but in no layout, so it would appear on top of the panel if it
    // were not hidden.
    chooser->hide();
    m_presetGroupSelectionController = chooser;
    QPointer<QXPresetViewController> self(this);
    chooser->setContentUpdatedCallback(whileAlive(self, [](auto* self) {
        if (self->m_model && self->m_model->allowThumbnailUpdating())
            self->groupsCountDidChangeHandler();
    }));
    chooser->setSelectionCallback(whileAlive(self, [](auto* self, qint64 index) {
        // Goes first, because the event below reads the category from the label that this call
        // updates. "Get more presets" leaves the label alone, and so sends no event.
        self->setPresetGroupIndex(index);
        if (index != QXPresetGroupTypeGetMorePresets)
            fireEvent(QXEditImageScreenAction::presetCategorySelectied(self->m_groupLabel->text()));
        if (self->m_presetGroupsPopoverController)
            self->m_presetGroupsPopoverController->closePopover();
    }));
    chooser->setDeleteCallback(
        whileAlive(self, [](auto* self, qint64 index) { self->removeGroupAtIndex(index); }));
    return chooser;
}

// Works as a toggle: a click while the popover is open closes it. Otherwise the chooser is
// refreshed, sized to the window and lent to a new popover.
void QXPresetViewController::groupAction()
{
    if (m_presetGroupsPopoverController) {
        m_presetGroupsPopoverController->closePopover();
        return;
    }
    auto* chooser = presetGroupSelectionController();
    chooser->reloadData();
    const int height = window() ? window()->height() : 0;
    chooser->configureWithMaxHeight(height - kGroupPopoverMargin);
    chooser->resize(chooser->sizeHint());
    auto* popover = new QXASuperPopoverController(chooser, window());
    KRCommon::setupPopoverController(popover, QXSuperMenuSettingsApplicationStyle::popoverWithPresetsStyleSettings());
    popover->setBlockMouseMoveEventsForOtherWindows(false);
    popover->setArrowCursorEnabled(true);
    popover->setDisableParentWindowCursorRects(true);
    // The panel, the chooser and the popover can go in different orders, so the close callback
    // holds a guarded pointer to each.
    QPointer<QXPresetViewController> self(this);
    QPointer<QXPresetGroupSelectionController> content(chooser);
    QPointer<QXASuperPopoverController> weakPopover(popover);
    popover->setCloseCallback([self, content, weakPopover] {
        // The chooser outlives its popover: it comes back to the panel before the popover goes,
        // unless the window itself is going, and the chooser with it.
        const bool ownerGone = !weakPopover
            || weakPopover->lastCloseReason() == QXSuperPopoverController::CloseReason::OwnerGone;
        if (content && self && !self->m_destroying && !ownerGone) {
            content->hide();
            content->setParent(self.data());
        }
        if (!self)
            return;
        self->m_groupButton->setPushed(false);
        // Clearing the member lets the next click on the group button open a new popover.
        self->m_presetGroupsPopoverController = nullptr;
    });
    m_presetGroupsPopoverController = popover;
    m_groupButton->setPushed(true);
    // The popover points at the whole group column and not at the button alone; the rectangle is
    // in that column's own coordinates.
    QWidget* anchor = m_groupButton->parentWidget();
    popover->presentPopoverFromRect(QRectF(anchor->rect()), anchor, kPopoverAboveDirection, true);
}

// Asks before it deletes a group. The popover is closed first, and an index below
// QXPresetGroupTypeGroup gives a negative position, so the fixed entries cannot be deleted here.
void QXPresetViewController::removeGroupAtIndex(qint64 index)
{
    if (m_presetGroupsPopoverController)
        m_presetGroupsPopoverController->closePopover();
    const auto groups = presetGroupSelectionController()->groupsWithoutCustom();
    const qint64 i = index - QXPresetGroupTypeGroup;
    if (i < 0 || i >= groups.size())
        return;
    // The answer arrives later, so the callback captures the group itself; its position may have
    // shifted by then.
    const auto group = groups[i];
    QString informative = localized(kRemoveGroupInformativeText);
    informative.replace(QStringLiteral("%@"), QXPresetConstants::presetPackFileExtension());
    informative.replace(QStringLiteral("<BundleDisplayName>"), QXServiceUtils::applicationName());
    QPointer<QXPresetViewController> self(this);
    QXAlert::beginSheetModalForWindow(window(),
        kRemoveQuestionFormat.arg(localized(kRemoveGroupText), group->name()), informative,
        { localized(kYesText), localized(kCancelText) }, whileAlive(self, [group](auto* self, int button) {
            // Buttons are numbered in the order they are passed, so 0 is Yes and any other answer
            // leaves the group in place.
            if (button != 0)
                return;
            QXPresetService::deleteGroup(*group);
            self->groupsCountDidChangeHandler();
            if (self->m_presetGroupsPopoverController)
                self->m_presetGroupsPopoverController->closePopover();
        }));
}

// Reloads the groups while keeping the shown one in view, even if its position changed. The
// identifier must be read from the old list before setGroups replaces it.
void QXPresetViewController::groupsCountDidChangeHandler()
{
    auto* chooser = presetGroupSelectionController();
    const auto updated = QXPresetService::loadGroups();
    // The shown group is found again by its identifier, wherever the others came or went.
    QString shownIdentifier;
    const auto before = chooser->groupsWithoutCustom();
    if (m_presetGroupIndex >= qint64(QXPresetGroupTypeGroup) && m_presetGroupIndex - 4 < before.size())
        shownIdentifier = before[m_presetGroupIndex - 4]->identifier();
    chooser->setGroups(updated);
    // The fixed entries do not move when groups come or go, so only a real group has its index
    // worked out again.
    if (m_presetGroupIndex >= qint64(QXPresetGroupTypeGroup)) {
        const qint64 k = shownIdentifier.isEmpty() ? -1 : chooser->indexForGroupIdentifier(shownIdentifier);
        // If the shown group moves from position 1 to 2, the index becomes QXPresetGroupTypeGroup
        // + 2. If it was deleted, the panel falls back to all presets.
        const qint64 index = k >= 0 ? k + QXPresetGroupTypeGroup : qint64(QXPresetGroupTypeAllPresets);
        chooser->setSelectedIndex(index);
        m_presetGroupIndex = index;
    }
    chooser->validateSelection();
    // Runs even when the index is unchanged, because the presets inside the group may differ after
    // the reload.
    updatePresetsForGroupIndex(quint8(m_presetGroupIndex));
}
