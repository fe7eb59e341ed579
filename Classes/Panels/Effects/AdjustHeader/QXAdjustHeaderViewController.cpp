/*
 * Runs the header above the filter list: the name button with its menu, and buttons for adding,
 * resetting, saving, lens and transform. The state is pulled afresh from the main model:
 * validateButtons() covers modes, visibility and layout, onLayersHaveBeenChanged() covers what the
 * active layer allows. Notifications and setMainModel() trigger these two. Actions leave either as
 * marks and identifiers for the document's reaction object or as direct calls on the layer.
 * Callbacks that can outlive the header are tied to m_alive.
 */
#include "Classes/Panels/Effects/AdjustHeader/QXAdjustHeaderViewController.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Panels/Effects/AdjustHeader/QXZevAdjustHeaderViewController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListPictograms.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXDocumentCommandsProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// 1007 is the lens mode and 1008 the transform mode, the same numbers validateButtons() compares
// with.
const QList<quint64> kLensModes { 1007, 1008 };
constexpr int kButtonSide = 24;
constexpr int kMargin = 8;

QXAdjustHeaderViewController::PresetCreator& presetCreator()
{
    // One creator shared by all headers. As a function-local static it exists on first use,
    // whatever order the program's static objects are built in.
    static QXAdjustHeaderViewController::PresetCreator creator;
    return creator;
}

enum class Pictogram { Add, Reset, SavePreset, Lens, Transform };

QPixmap pictogram(Pictogram kind, bool pushed)
{
    return qxadjustlist::drawnPictogram(16, [kind, pushed](QPainter& painter) {
    // The pushed picture differs from the normal one by its pen colour alone.
    painter.setPen(QPen(pushed ? QColor(QStringLiteral("#FDB841")) : QColor(200, 204, 210), 1.5, Qt::SolidLine,
        Qt::RoundCap, Qt::RoundJoin));
    switch (kind) {
    case Pictogram::Add:
        painter.drawLine(QPointF(8, 3), QPointF(8, 13));
        painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case Pictogram::Reset: {
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
        // starts at the top and runs 270 degrees, leaving the upper right quarter open beside the
        // arrow head.
        painter.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(8, 1.5);
        head.lineTo(10.5, 3);
        head.lineTo(8, 4.5);
        painter.drawPath(head);
        break;
    }
    case Pictogram::SavePreset:
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 10));
        painter.drawLine(QPointF(5, 7), QPointF(8, 10));
        painter.drawLine(QPointF(11, 7), QPointF(8, 10));
        painter.drawLine(QPointF(3, 13.5), QPointF(13, 13.5));
        break;
    case Pictogram::Lens: painter.drawEllipse(QRectF(3, 3, 10, 10)); break;
    case Pictogram::Transform: painter.drawRect(QRectF(3.5, 3.5, 9, 9)); break;
    }
    });
}

QXAbstractButton* makeButton(QWidget* parent, Pictogram kind, const QString& identifier)
{
    auto* button = new QXButton(parent);
    button->setImage(pictogram(kind, false));
    button->setPushedImage(pictogram(kind, true));
    button->setBordered(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSide, kButtonSide);
    // Empty for the lens and transform buttons at this point; configureButtons() gives them
    // theirs.
    button->setIdentifier(identifier);
    return button;
}

std::shared_ptr<QXIPLayer> layerOf(const QXSuperMenuItem& item)
{
    // The variant has to be read as the same pointer type menuItems() stored, a QXLayerProtocol
    // pointer; another type would come out null. The cast then leads back to the layer, and null
    // stays null.
    return std::dynamic_pointer_cast<QXIPLayer>(item.representedObject().value<std::shared_ptr<QXLayerProtocol>>());
}
} // namespace

void QXAdjustHeaderViewController::setPresetCreator(PresetCreator creator)
{
    // Headers that already exist enable their save button at their next onLayersHaveBeenChanged(),
    // not here.
    presetCreator() = std::move(creator);
}

bool QXAdjustHeaderViewController::hasPresetCreator()
{
    return bool(presetCreator());
}

void QXAdjustHeaderViewController::registerWithLocator(QXInjectorService& locator)
{
    QXProperClass::registerClass<QXAdjustHeaderViewController, QXToolbarHeaderProtocol>(kClassName);
    // The product subclass: the locator's row names the base, the resolver makes this one.
    QXProperClass::registerClass<QXZevAdjustHeaderViewController, QXToolbarHeaderProtocol>(
        QXZevAdjustHeaderViewController::kClassName);
    // A row is added only when the protocol resolves to nothing yet, so an earlier choice is kept
    // and a repeated call adds no second row.
    if (locator.resolveImplementationClassForProtocol(typeid(QXToolbarHeaderProtocol)).isEmpty())
        locator.addEntry<QXToolbarHeaderProtocol>(QXInjectorService::Table::Toolbar, kClassName);
}

QXAdjustHeaderViewController::QXAdjustHeaderViewController(QWidget* parent)
    : QXViewController(parent)
    , m_nameButton(new QXButton(this))
    , m_lensButton(makeButton(this, Pictogram::Lens, {}))
    , m_transformButton(makeButton(this, Pictogram::Transform, {}))
    , m_restartEffectsButton(makeButton(this, Pictogram::Reset, QStringLiteral("resetFilters")))
    , m_createPresetButton(makeButton(this, Pictogram::SavePreset, QStringLiteral("createNewPreset")))
    , m_addFiltersButton(makeButton(this, Pictogram::Add, QStringLiteral("addFilters")))
{
    setFixedHeight(kHeight);
    m_nameButton->setText(QXSLocalization::localizedStringForKey(kNameTitle));
    m_nameButton->setBordered(false);
    m_nameButton->setFocusPolicy(Qt::NoFocus);
    m_nameButton->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Medium"), 12));
    m_nameButton->setFontColor(Qt::white);
    m_restartEffectsButton->setToolTip(QXSLocalization::localizedStringForKey(kResetAllTitle));
    m_createPresetButton->setToolTip(QXSLocalization::localizedStringForKey(kSaveFiltersPresetTitle));
    m_addFiltersButton->setToolTip(QXSLocalization::localizedStringForKey(QStringLiteral("Add Filters")));
    QObject::connect(m_nameButton, &QAbstractButton::clicked, this, [this] { btnNamePressed(); });
    QObject::connect(m_addFiltersButton, &QAbstractButton::clicked, this, [this] { addFilters(); });
    QObject::connect(m_restartEffectsButton, &QAbstractButton::clicked, this, [this] { resetFilters(activeLayer()); });
    QObject::connect(m_createPresetButton, &QAbstractButton::clicked, this,
        [this] { createNewPreset(m_createPresetButton); });
    QObject::connect(m_lensButton, &QAbstractButton::clicked, this, [this] { lensButtonClicked(); });
    QObject::connect(m_transformButton, &QAbstractButton::clicked, this, [this] { transformButtonClicked(); });
    // Has to follow the creation of both buttons and come before a click, since the click handlers
    // send the identifiers set here.
    configureButtons();
    const std::weak_ptr<bool> alive = m_alive;
    // No sender is given here, unlike the records for the main model, which name the app state or
    // the processor they listen to.
    for (const QString& name : { kQXLayerDidChangeSublayersNotification, QXRavxProcessor::kQXImageProcessorActiveLayerDidChange })
        m_observers.emplace_back(name, nullptr,
            whileAlive(alive, [this](const auto&, const QXNotification&) { onLayersHaveBeenChanged(); }));
    // Run once here so the header has a consistent state before a main model is set.
    validateButtons();
    onLayersHaveBeenChanged();
}

QXAdjustHeaderViewController::~QXAdjustHeaderViewController()
{
    *m_alive = false;
    m_observers.clear();
    if (m_menu) {
        // The callback is taken off before closing, so the close does not reach back to the name
        // button of a header that is being destroyed.
        m_menu->setCloseCallback({});
        m_menu->close();
    }
}

// ---------------------------------------------------------------- document

void QXAdjustHeaderViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Remembers the document and passes its QObject to the overload below, which does the actual
    // switch. A null document clears the main model the same way.
    m_document = mainModel;
    setMainModel(mainModel ? mainModel->documentObject() : static_cast<QObject*>(nullptr));
}

void QXAdjustHeaderViewController::setMainModel(QObject* mainModel)
{
    // The base class goes first, because both refreshes read mainModel() and would otherwise show
    // the old document's state.
    QXViewController::setMainModel(mainModel);
    validateButtons();
    onLayersHaveBeenChanged();
}

QList<QXNotificationObserverRecord> QXAdjustHeaderViewController::notificationObserversForMainModel()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = doc ? doc->appState() : nullptr;
    QList<QXNotificationObserverRecord> records;
    // Without an app state nothing is observed, not even the processor.
    if (!state)
        return records;
    records << QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) { validateButtons(); }, QXAppStateService::kQXTransitEndNotification,
        state.get());
    records << QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) { filterCatalogDidChangeVisibility(); },
        QXAppStateService::kQXFilterCatalogDidChangeVisibility, state.get());
    if (const auto images = doc->imageProcessor())
        records << QXNotificationObserverRecord::instanceWithTarget(
            this, [this](const QXNotification&) { observeActiveLayerDidChange(); },
            QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, images.get());
    return records;
}

std::shared_ptr<QXRavxProcessor> QXAdjustHeaderViewController::processor() const
{
    return QXEffectPanelsMainModel::imageProcessorOf(mainModel());
}

std::shared_ptr<QXIPLayer> QXAdjustHeaderViewController::activeLayer() const
{
    return QXEffectPanelsMainModel::activeLayerOf(mainModel());
}

qint64 QXAdjustHeaderViewController::filtersCount() const
{
    const auto layer = activeLayer();
    // Counts visibleLayers(), not layers(). The reset, delete and save entries of the menu depend
    // on this number.
    return layer ? qint64(layer->visibleLayers().size()) : 0;
}

bool QXAdjustHeaderViewController::hiddenMark(qint64 mark) const
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto validator = doc ? doc->validator() : nullptr;
    // Without a document or validator nothing counts as hidden.
    return validator && validator->hiddenMark(mark);
}

bool QXAdjustHeaderViewController::sendMark(qint64 mark) const
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto reaction = doc ? doc->reaction() : nullptr;
    // True means the mark was consumed. With no document or reaction object the answer is false,
    // so resetFilters() carries on by itself.
    return reaction && reaction->reactionMark(mark);
}

void QXAdjustHeaderViewController::setFilterCatalogVisible(bool visible)
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    if (const auto state = doc ? doc->appState() : nullptr)
        state->setFilterCatalogVisible(visible);
}

// ---------------------------------------------------------------- buttons

void QXAdjustHeaderViewController::configureButtons()
{
    auto& rules = QXUserInterfaceService::sharedInstance();
    // These identifiers are what lensButtonClicked() and transformButtonClicked() send on, so they
    // decide which command a click reaches.
    m_lensButton->setIdentifier(rules.identifierForMark(QXUIIdSpecialFilterLensCorrection));
    m_transformButton->setIdentifier(rules.identifierForMark(QXUIIdSpecialFilterTransform));
}

bool QXAdjustHeaderViewController::activeLayerHasLensAndTransform() const
{
    // Lens and transform apply to image layers; a missing layer fails the cast and gives false as
    // well.
    return std::dynamic_pointer_cast<QXIPImageLayer>(activeLayer()) != nullptr;
}

void QXAdjustHeaderViewController::validateButtons()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = doc ? doc->appState() : nullptr;
    const bool lensAndTransform = activeLayerHasLensAndTransform();
    m_lensButton->setVisible(lensAndTransform && !hiddenMark(QXUIIdSpecialFilterLensCorrection));
    m_lensButton->setPushed(state && state->currentMode() == 1007);
    m_transformButton->setVisible(lensAndTransform && !hiddenMark(QXUIIdSpecialFilterTransform));
    m_transformButton->setPushed(state && state->currentMode() == 1008);
    m_addFiltersButton->setPushed(state && state->isFilterCatalogVisible());
    // Visibility may have changed above, and hidden buttons take up no room, so the row is laid
    // out again.
    layoutParts();
}

void QXAdjustHeaderViewController::onLayersHaveBeenChanged()
{
    const auto layer = activeLayer();
    // An active layer without filters switches off reset and save, while Add follows the
    // processor's own answer.
    const bool hasFilters = layer && !layer->layers().isEmpty();
    m_createPresetButton->setEnabled(hasFilters && hasPresetCreator());
    m_restartEffectsButton->setEnabled(hasFilters);
    const auto images = processor();
    m_addFiltersButton->setEnabled(images && images->canAddNewFilters());
}

void QXAdjustHeaderViewController::filterCatalogDidChangeVisibility()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = doc ? doc->appState() : nullptr;
    // Visibility of the buttons is not affected, so no layout is needed.
    m_addFiltersButton->setPushed(state && state->isFilterCatalogVisible());
}

void QXAdjustHeaderViewController::observeActiveLayerDidChange()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = doc ? doc->appState() : nullptr;
    // The lens and transform modes work on the layer that was active.
    if (state && !activeLayerHasLensAndTransform() && state->isCurrentMode(kLensModes))
        state->transitStartWithRelease(state->modeService().revertMode());
    // Comes after the mode change was asked for and runs in any case, because the lens and
    // transform buttons depend on the new layer.
    validateButtons();
}

void QXAdjustHeaderViewController::addFilters()
{
    showEffectsPopover(true);
}

void QXAdjustHeaderViewController::showEffectsPopover(bool)
{
    // The argument is ignored. The catalog is asked to show, never to hide, so a second press does
    // not close it. The button's pushed look follows from the visibility notification.
    setFilterCatalogVisible(true);
}

void QXAdjustHeaderViewController::lensButtonClicked()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    if (const auto reaction = doc ? doc->reaction() : nullptr)
        reaction->reactionIdentifier(m_lensButton->identifier());
}

void QXAdjustHeaderViewController::transformButtonClicked()
{
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
    if (const auto reaction = doc ? doc->reaction() : nullptr)
        reaction->reactionIdentifier(m_transformButton->identifier());
}

// ---------------------------------------------------------------- the filters menu

std::vector<std::shared_ptr<QXSuperMenuItem>> QXAdjustHeaderViewController::menuItems()
{
    // Taken once while the menu is built and stored in the items. Reset, delete and rasterize
    // therefore act on the layer the menu was opened for, even if the active layer changes
    // meanwhile.
    const auto layer = activeLayer();
    const QVariant represented = QVariant::fromValue(std::static_pointer_cast<QXLayerProtocol>(layer));
    const std::weak_ptr<bool> alive = m_alive;
    std::vector<std::shared_ptr<QXSuperMenuItem>> items;
    const auto entry = [&](const QString& title, MenuAction action) {
        auto item = std::make_shared<QXAppStyleMenuItem>(QXSLocalization::localizedStringForKey(title));
        item->setRepresentedObject(represented);
        // The action is captured by value, since the helper's own variables are gone by the time
        // an item is chosen.
        item->setAction(whileAlive(alive, [this, action](const auto&, QXSuperMenuItem& chosen) {
            switch (action) {
            case MenuAction::ResetFilters: resetFilters(layerOf(chosen)); break;
            case MenuAction::DeleteAllFilters: deleteAllFilters(layerOf(chosen)); break;
            case MenuAction::SingleViewMode: onSingleViewMode(); break;
            case MenuAction::CollapseAll: onCollapseAll(); break;
            case MenuAction::ExpandAll: onExpandAll(); break;
            case MenuAction::CreateNewPreset: createNewPreset(m_nameButton); break;
            case MenuAction::RasterizeLayer: rasterizeLayer(layerOf(chosen)); break;
            }
        }));
        // Without the alive check a menu that outlives the header would validate through a
        // dangling pointer.
        item->setValidator([this, alive](QXSuperMenuItem& self) { return alive.lock() && validateMenuItem(self); });
        items.push_back(item);
        // validateMenuItem() tells the entries apart by this tag, so it must be set before the
        // validation loop below. Setting it after the push is fine, as the list shares the item.
        item->setTag(qint64(action));
    };
    entry(kResetAllTitle, MenuAction::ResetFilters);
    if (!hiddenMark(QXUIIdAllFiltersRemove))
        entry(kDeleteAllTitle, MenuAction::DeleteAllFilters);
    items.push_back(QXSuperMenuItem::separatorItem());
    entry(kSingleViewModeTitle, MenuAction::SingleViewMode);
    items.push_back(QXSuperMenuItem::separatorItem());
    entry(kCollapseAllTitle, MenuAction::CollapseAll);
    entry(kExpandAllTitle, MenuAction::ExpandAll);
    items.push_back(QXSuperMenuItem::separatorItem());
    entry(kSaveFiltersPresetTitle, MenuAction::CreateNewPreset);
    // The separator goes in together with its entry, so hiding Rasterize does not leave a line at
    // the menu's end.
    if (!hiddenMark(QXUIIdLayerRasterize)) {
        items.push_back(QXSuperMenuItem::separatorItem());
        entry(kRasterizeAllTitle, MenuAction::RasterizeLayer);
    }
    for (const auto& item : items)
        item->validateStateMenu();
    return items;
}

bool QXAdjustHeaderViewController::validateMenuItem(const QXSuperMenuItem& item) const
{
    const auto images = processor();
    switch (MenuAction(item.tag())) {
    case MenuAction::ResetFilters:
    case MenuAction::DeleteAllFilters: return filtersCount() > 0;
    case MenuAction::CreateNewPreset: return filtersCount() > 0 && hasPresetCreator();
    case MenuAction::RasterizeLayer: {
        const auto layer = layerOf(item);
        // The processor's initial layer cannot be rasterized from here, and a layer without
        // filters has nothing to rasterize.
        return images && layer && layer != std::static_pointer_cast<QXIPLayer>(images->initialLayer())
            && !layer->layers().isEmpty();
    }
    case MenuAction::SingleViewMode: {
        QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(mainModel());
        const auto state = doc ? doc->appState() : nullptr;
        // Validation is also where the check mark is set, hence the cast away from const. The
        // entry itself is enabled in every case.
        const_cast<QXSuperMenuItem&>(item).setState(state && state->isSingleViewMode() ? QXSuperMenuItem::OnState
                                                                                         : QXSuperMenuItem::OffState);
        return true;
    }
    default: return true;
    }
}

void QXAdjustHeaderViewController::btnNamePressed()
{
    if (m_menu && m_menu->isShown())
        return;
    // A new menu for each opening, so titles, check marks and represented layer match the present
    // state.
    m_menu = std::make_shared<QXASuperMenu>();
    m_menu->settings().setArrowDirection(qxarrow::kBelow);
    for (const auto& item : menuItems())
        m_menu->addItem(item);
    const std::weak_ptr<bool> alive = m_alive;
    // Set before the menu is shown. The button stays pushed while the menu is open, and this
    // callback is what releases it.
    m_menu->setCloseCallback(whileAlive(alive, [this](const auto&) { m_nameButton->setPushed(false); }));
    m_nameButton->setPushed(true);
    m_menu->show(m_nameButton);
}

void QXAdjustHeaderViewController::resetFilters(const std::shared_ptr<QXIPLayer>& layer)
{
    // The mark has no handler of its own: the dispatcher consumes it only when the mode's
    // rules refuse it, and then nothing is reset.
    if (!layer || sendMark(QXUIIdAllFiltersReset))
        return;
    layer->resetAdjustmentLayers();
    // Reported after the reset, so a refused or empty request leaves no event.
    fireEvent(QXEditImageScreenAction::filterResetAll());
}

void QXAdjustHeaderViewController::deleteAllFilters(const std::shared_ptr<QXIPLayer>& layer)
{
    // One step through the empty workspace; a layer that has it already stays as it is.
    if (layer)
        layer->setWorkspace(QXWorkspaceService::loadEmptyWorkspace());
}

void QXAdjustHeaderViewController::onSingleViewMode()
{
    // The event is reported whether or not the mark is consumed, because sendMark()'s answer is
    // not used.
    fireEvent(QXEditImageScreenAction::singleViewMode());
    sendMark(QXUIIdSingleViewMode);
}

void QXAdjustHeaderViewController::onCollapseAll()
{
    // The header collapses nothing itself; whoever handles the mark does the work, and without a
    // handler nothing happens.
    sendMark(QXUIIdAllFiltersCollapse);
}

void QXAdjustHeaderViewController::onExpandAll()
{
    sendMark(QXUIIdAllFiltersExpand);
}

void QXAdjustHeaderViewController::createNewPreset(QWidget* sender)
{
    const auto layer = activeLayer();
    // Tested again because the save button goes by layers(), while a preset needs visible ones.
    // The creator is tested too, as calling an empty std::function throws.
    if (!layer || layer->visibleLayers().isEmpty() || !presetCreator())
        return;
    presetCreator()(sender, layer, processor());
}

void QXAdjustHeaderViewController::rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    auto* commands = dynamic_cast<QXDocumentCommandsProtocol*>(mainModel());
    // A main model without the commands protocol fails the cast, and the request is dropped.
    if (layer && commands)
        commands->rasterizeLayer(layer);
}

// ---------------------------------------------------------------- layout

void QXAdjustHeaderViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    // The right-hand buttons are placed from width(), so a resize has to move them.
    layoutParts();
}

void QXAdjustHeaderViewController::layoutParts()
{
    const int y = (height() - kButtonSide) / 2;
    m_nameButton->adjustSize();
    m_nameButton->setGeometry(kMargin, y, m_nameButton->sizeHint().width() + 8, kButtonSide);
    int x = width() - kMargin;
    // Placed from the right edge inwards in this order. At width 300 Add sits at x 268, the next
    // at 240, then 212: 24 for the button and 4 for the gap.
    for (QXAbstractButton* button :
         { m_addFiltersButton, m_createPresetButton, m_restartEffectsButton, m_transformButton, m_lensButton }) {
        // isHidden() and not isVisible(): before the header itself is shown, isVisible() is false
        // for all its children and none would be placed.
        if (button->isHidden())
            continue;
        x -= kButtonSide;
        button->move(x, y);
        x -= 4;
    }
}

void QXAdjustHeaderViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = KRCommon::uiPropertiesColorForKey(QStringLiteral("QXAdjustHeaderViewControllerBackgroundColorKey"));
    // The fixed colour steps in when the key yields no valid one.
    painter.fillRect(rect(), background.isValid() ? background : QColor(38, 41, 46));
    // A one-pixel dark line at the bottom, drawn after the background so that it stays on top.
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 120));
}
