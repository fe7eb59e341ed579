/*
 * Shows one filter as a column of effect panels and keeps its own fixed height equal to their sum
 * plus margins. Changes come in through the view model: handleChangesWith takes the layer from the
 * filter model, setLayer rebuilds the panels through configOutlineView, and the buttons and the
 * cover follow. User actions go out to the view model for delete and reset, and straight to the
 * layer for the blend mode and for enabling. The widgets exist only after loadViewIfNeeded, so
 * until then a change merely records the layer. Panels are borrowed from the factory under one
 * reuse identifier and given back by it.
 */
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"

#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"
#include "Classes/Panels/Effects/EffectPanel/QXZevOutlineView.h"
#include "Classes/Panels/Effects/Factory/QXFiltersVCFactory.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUUID.h"
#include "Platform/UI/QXEventMonitor.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qint64 kAllFiltersRemoveMark = 147;

// The blend menu's target: the tool part titles its button and sets the filter's mode.
class BlendTarget : public QXLayerMenuController {
public:
    explicit BlendTarget(QXAdjustViewController* owner)
        : QXLayerMenuController(nullptr, owner)
        , m_owner(owner)
    { }
    void menuItemBlendHighlighted(QXSuperMenuItem& sender) override
    {
        if (m_owner)
            m_owner->menuItemBlendHighlighted(sender);
    }
    void menuItemBlendPressed(QXSuperMenuItem& sender) override
    {
        if (m_owner)
            m_owner->menuItemBlendPressed(sender);
    }

private:
    // A guarded pointer, so both handlers do nothing once the tool part is gone.
    QPointer<QXAdjustViewController> m_owner;
};

void setAlpha(QWidget* widget, double alpha)
{
    if (!widget)
        return;
    // Full opacity removes the effect instead of setting it to 1, which spares the widget an
    // offscreen pass. The widget owns its effect and deletes the previous one when another is set,
    // so repeated calls do not pile up.
    if (alpha >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(alpha);
    widget->setGraphicsEffect(effect);
}
} // namespace

QXAdjustViewController::QXAdjustViewController(QWidget* parent)
    : QXViewController(parent)
{ }

// Undoes only what was done: the monitor id is 0 if the view never loaded, and the reuse
// identifier is empty if no panel was ever requested. The view model is shared and may outlive
// this object, so it must not keep it as an observer.
QXAdjustViewController::~QXAdjustViewController()
{
    if (m_menuMonitor)
        QXEventMonitor::shared().removeMonitor(m_menuMonitor);
    if (m_viewModel)
        m_viewModel->removeObserver(this);
    if (!m_reuseIdentifier.isEmpty())
        QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(m_reuseIdentifier);
}

QString QXAdjustViewController::reuseIdentifier()
{
    // Made on first use and then kept, since the factory finds this tool part's panels by it.
    if (m_reuseIdentifier.isEmpty())
        m_reuseIdentifier = qxNewUUIDString();
    return m_reuseIdentifier;
}

void QXAdjustViewController::setViewModel(const std::shared_ptr<QXAdjustViewModel>& viewModel)
{
    if (viewModel == m_viewModel)
        return;
    if (m_viewModel)
        m_viewModel->removeObserver(this);
    m_viewModel = viewModel;
    if (m_viewModel) {
        m_viewModel->addObserver(this);
        handleChangesWith(nullptr);
    }
}

void QXAdjustViewController::setLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // The same layer does not rebuild the panels; a caller that needs a rebuild calls
    // configOutlineView itself.
    if (layer == m_layer.lock())
        return;
    m_layer = layer;
    configOutlineView();
}

QList<std::shared_ptr<QXIPEffect>> QXAdjustViewController::childsForLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    return QXFiltersVCFactory::childsForLayer(layer);
}

void QXAdjustViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    QXViewController::showEvent(event);
}

void QXAdjustViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the widgets are built because configOutlineView and handleChangesWith, called at
    // the end, stop early while it is false.
    m_viewLoaded = true;
    setAutoFillBackground(true);
    QPalette background = palette();
    if (const QColor color = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey); color.isValid())
        background.setColor(QPalette::Window, color);
    setPalette(background);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, int(kBottomSpace));
    column->setSpacing(0);
    m_topSpacer = new QWidget(this);
    column->addWidget(m_topSpacer);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    m_blendModeButton = new QXAbstractButton(this);
    m_blendModeButton->setBordered(false);
    m_resetButton = new QXAbstractButton(this);
    m_resetButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Reset")));
    m_deleteButton = new QXAbstractButton(this);
    m_deleteButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Delete")));
    for (QXAbstractButton* button : { m_blendModeButton, m_resetButton, m_deleteButton })
        button->setFixedHeight(int(kButtonRowHeight));
    buttons->addWidget(m_blendModeButton);
    buttons->addStretch();
    buttons->addWidget(m_resetButton);
    buttons->addWidget(m_deleteButton);
    column->addLayout(buttons);
    m_outlineView = new QXZevOutlineView(this);
    column->addWidget(m_outlineView);
    // The callbacks read m_panels each time they run, so replacing the list and calling reloadData
    // is enough to change the rows. value() gives a null pointer for a row out of range.
    m_outlineView->setDataSource([this] { return int(m_panels.size()); },
        [this](int row) -> QWidget* { return m_panels.value(row).data(); },
        [this](int row) {
            return QXEffectViewController::rowHeightOfController(m_panels.value(row).data());
        });
    connect(m_blendModeButton, &QAbstractButton::clicked, this, [this] { blendModeAction(); });
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] { resetAction(); });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteAction(); });

    // The dimming cover of a disabled filter; a click on it enables the filter.
    m_disabledView = new QWidget(this);
    // The cover fills no background, so the panels show through it; the fading itself is the
    // lowered opacity that applyEnabledLook gives the outline view.
    m_disabledView->setAttribute(Qt::WA_NoSystemBackground);
    m_disabledView->installEventFilter(this);
    m_disabledView->hide();

    auto* document = m_viewModel && m_viewModel->model()
        ? QXEffectPanelsMainModel::fromObject(m_viewModel->model()->mainModel())
        : nullptr;
    const auto state = document ? document->appState() : nullptr;
    // Checked once, with the mode current while the view loads.
    if (state && QXUserInterfaceService::sharedInstance().hidden(kAllFiltersRemoveMark, state->currentMode()))
        m_deleteButton->hide();

    // Control-click (Meta here) asks for the filter menu and still reaches the views below;
    // a right click asks only for the menu.
    QPointer<QXAdjustViewController> guard(this);
    m_menuMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::MouseButtonPress },
        [guard](QObject* receiver, QEvent* event) {
            auto* widget = qobject_cast<QWidget*>(receiver);
            // The monitor also gets presses meant for other widgets, so those outside this tool
            // part are let through untouched.
            if (!guard || !widget || (widget != guard && !guard->isAncestorOf(widget)) || !guard->m_viewModel)
                return false;
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::RightButton) {
                guard->m_viewModel->showMenuAction();
                return true;
            }
            if (press->button() == Qt::LeftButton && (press->modifiers() & Qt::MetaModifier))
                guard->m_viewModel->showMenuAction();
            return false;
        });
    // A layer set before loading was only stored, and setLayer ignores it when it comes again, so
    // the panels have to be built here directly.
    configOutlineView();
    handleChangesWith(nullptr);
}

// Gives the panel for one effect of the filter, or null without a layer or with an index out of
// range. Each panel gets a view model of its own, filled in before the factory sees it.
QXViewController* QXAdjustViewController::controllerForItem(int index)
{
    const auto filter = layer();
    const auto effects = childsForLayer(filter);
    if (!filter || index < 0 || index >= effects.size())
        return nullptr;
    const auto filterModel = m_viewModel ? m_viewModel->model() : nullptr;
    auto model = std::make_shared<QXEffectViewModel>(filterModel ? filterModel->mainModel() : nullptr);
    model->setEffect(effects[index]);
    model->setLayer(filter);
    model->setFilterModel(filterModel);
    // A special filter is looked up by its own identifier, since one panel serves all of it;
    // otherwise each effect picks its panel.
    const QString identifier = QXFiltersVCFactory::currentLayerNeedsSpecialController(filter->identifier())
        ? filter->identifier()
        : effects[index]->identifier();
    QXViewController* panel = QXFiltersVCFactory::filterVCForIdentifier(identifier, model, reuseIdentifier());
    if (auto* item = dynamic_cast<QXToolPartItemProtocol*>(panel))
        item->setToolPartItem(effects[index], this, index);
    return panel;
}

// Rebuilds the panels from the layer's current effects, then sizes the outline and the tool part
// to them. Does nothing until the view is loaded, because it works on the widgets.
void QXAdjustViewController::configOutlineView()
{
    if (!m_viewLoaded)
        return;
    const auto filter = layer();
    const auto effects = childsForLayer(filter);
    QList<QString> identifiers;
    for (const auto& effect : effects)
        identifiers << effect->identifier();
    m_topMargin = QXFiltersVCFactory::topMarginForEffectIdentifiers(identifiers, m_topMargin);
    m_topSpacer->setFixedHeight(int(m_topMargin));

    // The old panels go back first. New ones are requested under the same identifier, so
    // deactivating afterwards would take those back too.
    QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(reuseIdentifier());
    m_panels.clear();
    const bool single = filter && QXFiltersVCFactory::currentLayerNeedsSpecialController(filter->identifier());
    // A special filter with three effects gets one row, min(1, 3), and one with no effects gets
    // none.
    const int rows = single ? std::min<int>(1, int(effects.size())) : int(effects.size());
    // An effect for which the factory has no panel is skipped, so m_panels can be shorter than the
    // list of effects.
    for (int row = 0; row < rows; ++row)
        if (QXViewController* panel = controllerForItem(row))
            m_panels << panel;
    // The panels load their views before their heights are asked for below.
    for (const auto& panel : std::as_const(m_panels))
        if (auto* effectPanel = dynamic_cast<QXEffectViewController*>(panel.data()))
            effectPanel->loadViewIfNeeded();
    m_outlineView->reloadData();
    m_outlineView->setFixedHeight(int(m_outlineView->contentHeight()));
    // Two panels of 100 and 60 under a top margin of 16 give 160 + 16 + 22 + 24 = 222.
    setFixedHeight(int(preferredContentSize().height() + m_topMargin + kButtonRowHeight + kBottomSpace));
}

// The index is not used: the whole outline is measured again, as one row's new height moves the
// rows below it and changes the total. Unlike configOutlineView this keeps the present panels.
void QXAdjustViewController::reloadOutlineViewChildAtIndex(int)
{
    if (!m_viewLoaded)
        return;
    m_outlineView->reloadData();
    m_outlineView->setFixedHeight(int(m_outlineView->contentHeight()));
    setFixedHeight(int(preferredContentSize().height() + m_topMargin + kButtonRowHeight + kBottomSpace));
}

QSizeF QXAdjustViewController::preferredContentSize() const
{
    const int rows = int(childsForLayer(layer()).size());
    // Bounded by both lists, so a special filter with three effects and one panel counts just that
    // panel. The width is left at 0; only the height means anything to the callers here.
    double height = 0;
    for (int row = 0; row < rows && row < m_panels.size(); ++row)
        height += QXEffectViewController::rowHeightOfController(m_panels[row].data());
    return { 0, height };
}

void QXAdjustViewController::updateBorderHidden(bool hidden)
{
    m_borderHidden = hidden;
    update();
}

void QXAdjustViewController::deleteAction()
{
    if (m_viewModel)
        m_viewModel->removeFilterAction();
}

void QXAdjustViewController::resetAction()
{
    if (m_viewModel)
        m_viewModel->resetFilterAction();
}

void QXAdjustViewController::blendModeAction()
{
    const auto filter = layer();
    if (!filter || !m_blendModeButton)
        return;
    // The target must live as long as the menu can call it, so it is deleted in the close
    // callback, or right below if there is no menu. deleteLater lets a handler still running in it
    // finish first.
    auto* target = new BlendTarget(this);
    target->setLayer(filter);
    // Without a history manager: no preview on hover, the choice is the one step.
    m_blendMenu = QXLayerMenuController::blendModeMenuForLayer(
        filter, std::shared_ptr<QXHistoryManagerProtocol>(), target, true);
    if (!m_blendMenu) {
        target->deleteLater();
        return;
    }
    QPointer<QXAdjustViewController> guard(this);
    QPointer<BlendTarget> targetGuard(target);
    // The menu may close after the tool part or the target is gone, hence the two guards.
    m_blendMenu->setCloseCallback([guard, targetGuard] {
        if (guard && guard->m_blendModeButton)
            guard->m_blendModeButton->setPushed(false);
        if (targetGuard)
            targetGuard->deleteLater();
    });
    // Pushed before the menu is shown, so that the release in the close callback comes last.
    m_blendModeButton->setPushed(true);
    m_blendMenu->show(m_blendModeButton);
}

void QXAdjustViewController::menuItemBlendHighlighted(QXSuperMenuItem& item)
{
    const auto filter = layer();
    const auto mode = item.representedObject().value<std::shared_ptr<QXBlendMode>>();
    if (m_blendModeButton)
        m_blendModeButton->setText(item.title());
    // An item that carries no blend mode changes only the button's title.
    if (filter && mode)
        filter->setBlendMode(mode);
}

void QXAdjustViewController::menuItemBlendPressed(QXSuperMenuItem& item)
{
    // Moves the tick to the pressed item by clearing all the others in its menu, then applies the
    // mode the same way as highlighting does.
    if (QXSuperMenu* menu = item.menu())
        for (const auto& other : menu->items())
            other->setState(other.get() == &item ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    menuItemBlendHighlighted(item);
}

void QXAdjustViewController::adjustViewModelHasChanges(QXAdjustViewModel*)
{
    QPointer<QXAdjustViewController> guard(this);
    // Runs later on the main queue, and only if the tool part still exists. The reset state is
    // read at that moment, not when the call is posted, so the button shows the latest value.
    qxdispatch::asyncMain(whileAlive(guard, [](auto* self) {
        if (self->m_resetButton && self->m_viewModel)
            self->m_resetButton->setHidden(self->m_viewModel->resetButtonHidden());
    }));
}

void QXAdjustViewController::handleChangesWith(QXAbstractModel*)
{
    if (!m_viewModel)
        return;
    // Comes before the check for loaded widgets so that a tool part not yet shown already knows
    // its layer, and before the enabled look, which is taken from that layer.
    if (const auto model = m_viewModel->model())
        setLayer(model->layer());
    if (!m_viewLoaded)
        return;
    m_resetButton->setHidden(m_viewModel->resetButtonHidden());
    m_deleteButton->setHidden(m_viewModel->removeButtonHidden() || m_deleteButton->isHidden());
    m_blendModeButton->setVisible(m_viewModel->showBlendMode());
    m_blendModeButton->setText(m_viewModel->blendName());
    setAlpha(m_blendModeButton, m_viewModel->isEnabled() ? 1.0 : 0.3);
    const auto filter = layer();
    // Without a layer the tool part counts as enabled and shows no cover.
    applyEnabledLook(!filter || filter->isEnabled());
}

void QXAdjustViewController::applyEnabledLook(bool enabled)
{
    // Hidden while enabled, or shown while disabled, means there is nothing to change. isHidden()
    // tells the cover's own state, whereas isVisible() would also be false while the tool part
    // itself is off screen.
    if (m_disabledView->isHidden() == enabled)
        return;
    m_disabledView->setVisible(!enabled);
    if (!enabled) {
        // The cover is in no layout, so it is sized by hand here and in resizeEvent, and raised to
        // lie over the panels and buttons and catch their clicks.
        m_disabledView->setGeometry(rect());
        m_disabledView->raise();
    }
    setAlpha(m_outlineView, enabled ? 1.0 : 0.3);
}

void QXAdjustViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    // A resize can arrive before the view is loaded, when there is no cover yet.
    if (m_disabledView)
        m_disabledView->setGeometry(rect());
}

void QXAdjustViewController::paintEvent(QPaintEvent* event)
{
    QXViewController::paintEvent(event);
    if (m_borderHidden)
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 300 by 200
    // widget draws 299 by 199 to keep its right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool QXAdjustViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_disabledView && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A plain left press is used up here even if the filter is already enabled, so it does not
        // reach what lies beneath. Control-clicks and other buttons go on to the base class. The
        // cover is not removed here; applyEnabledLook does that.
        if (press->button() == Qt::LeftButton && !(press->modifiers() & Qt::MetaModifier)) {
            if (const auto filter = layer(); filter && !filter->isEnabled())
                filter->setEnabled(true);
            return true;
        }
    }
    return QXViewController::eventFilter(watched, event);
}
