/*
 * Turns an effect into a vertical list of row controllers and keeps the list in step with the view
 * model. setViewModel leads to configureEffectItems, which describes the rows as plain items,
 * drops controllers that no longer fit and lets configureOutlineView build or reuse the rest. In a
 * loaded panel with a row list, m_effectItems and m_controllers run parallel by index; otherwise
 * only the items exist, and heights are measured on temporary controllers. The delegate methods
 * near the end read and store the chosen popup group in a parameter of the effect.
 */
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectRowControllers.h"
#include "Classes/Panels/Effects/Groups/QXEffectParametersTabGroupsViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/Params/QXParamViewControllersFactory.h"
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetsViewController.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QVBoxLayout>

#include <typeinfo>

namespace {
// Plain sliders of these effects get a clipping flag in controllerForItem: white for the
// identifiers in kWhiteOverlayParameters, black for the others.
const QStringList kClippingOverlayEffects { QStringLiteral("RAVXBlackWhiteEffect"),
    QStringLiteral("RAVXHighlightsEffect"), QStringLiteral("RAVXHighlightsEffectHDR") };
const QStringList kWhiteOverlayParameters { QStringLiteral("Highlights"), QStringLiteral("Whites") };

// The preferred height a row controller states, 0 when it states none.
double preferredHeightOf(const QWidget* controller)
{
    // The row classes are tried one by one. A class missing from this chain yields 0, and
    // rowHeightOfController then falls back on its size hint, so a new row class that states a
    // height must be added here.
    if (const auto* c = dynamic_cast<const QXParamViewController*>(controller))
        return c->preferredContentSize().height();
    if (const auto* c = dynamic_cast<const QXEffectHeaderViewController*>(controller))
        return c->preferredContentSize().height();
    if (const auto* c = dynamic_cast<const QXParamHeaderViewController*>(controller))
        return c->preferredContentSize().height();
    if (const auto* c = dynamic_cast<const QXEffectSeparatorViewController*>(controller))
        return c->preferredContentSize().height();
    if (const auto* c = dynamic_cast<const QXEffectParametersPresetsViewController*>(controller))
        return c->preferredContentSize().height();
    if (const auto* c = dynamic_cast<const QXEffectParametersTabGroupsViewController*>(controller))
        return c->preferredContentSize().height();
    if (const auto* c = dynamic_cast<const QXEffectParametersPopupMenuGroupsViewController*>(controller))
        return c->preferredContentSize().height();
    return 0;
}

// Rows whose views load lazily load with the panel, so a panel is whole once it is built.
void loadRowView(QWidget* row)
{
    if (auto* c = dynamic_cast<QXParamViewController*>(row))
        c->loadViewIfNeeded();
    else if (auto* c = dynamic_cast<QXEffectParametersPresetsViewController*>(row))
        c->loadViewIfNeeded();
    else if (auto* c = dynamic_cast<QXEffectParametersTabGroupsViewController*>(row))
        c->loadViewIfNeeded();
    else if (auto* c = dynamic_cast<QXEffectParametersPopupMenuGroupsViewController*>(row))
        c->loadViewIfNeeded();
}

// Reuses `existing` when it is of class T, else makes one.
template <class T> T* reuseOrMake(QWidget* existing)
{
    // A null `existing` fails the cast as well, so a row without a predecessor gets a new
    // controller.
    if (auto* kept = dynamic_cast<T*>(existing))
        return kept;
    return new T;
}
} // namespace

QXEffectViewController::QXEffectViewController(QWidget* parent)
    : QXViewController(parent)
{ }

QXEffectViewController::~QXEffectViewController()
{
    // The view model is shared and may outlive the panel, so the panel must be off its observer
    // list before it is destroyed.
    if (m_viewModel)
        m_viewModel->removeObserver(this);
}

QObject* QXEffectViewController::mainModel() const
{
    // A main model set on the panel itself wins over the one the view model offers.
    if (QObject* own = QXViewController::mainModel())
        return own;
    return m_viewModel ? m_viewModel->mainModel() : nullptr;
}

void QXEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    // Setting the same view model again neither registers a second time nor rebuilds the rows.
    if (viewModel == m_viewModel)
        return;
    if (m_viewModel)
        m_viewModel->removeObserver(this);
    m_viewModel = viewModel;
    if (m_viewModel)
        m_viewModel->addObserver(this);
    configureEffectItems();
}

void QXEffectViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the rest because configureOutlineView, called at the end, returns at once while
    // the flag is false; it also stops a nested call from building the view twice.
    m_viewLoaded = true;
    m_contentLayout = new QVBoxLayout(this);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    setAutoFillBackground(true);
    QPalette background = palette();
    const QColor color = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    if (color.isValid())
        background.setColor(QPalette::Window, color);
    setPalette(background);
    // Without a row list m_outlineView stays null, and configureOutlineView then only sets the
    // height.
    if (hasRowList()) {
        m_outlineView = new QXZevOutlineView(this);
        m_contentLayout->addWidget(m_outlineView);
        // The callbacks read m_controllers at the time of the call, so the list can be replaced
        // without setting the source again. A row past the end gives a null controller, whose
        // height is 0.
        m_outlineView->setDataSource([this] { return int(m_controllers.size()); },
            [this](int row) -> QWidget* { return m_controllers.value(row); },
            [this](int row) { return rowHeightOfController(m_controllers.value(row)); });
    }
    viewDidLoad();
    configureOutlineView();
}

void QXEffectViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    updateParameters();
    QXViewController::showEvent(event);
}

// The row order is fixed here. A layer's second effect, named and with presets, one named group of
// two parameters and one ungrouped parameter, gives eight rows: separator, title, presets, group
// title, two parameters, rule, parameter. Without an effect the list is empty.
QXEffectItems QXEffectViewController::itemsForEffect() const
{
    QXEffectItems items;
    const auto effect = m_viewModel ? m_viewModel->effect() : nullptr;
    if (!effect)
        return items;
    if (!effect->name().isEmpty() || effect->separatable()) {
        // The layer's first effect has nothing above it to be set apart from, and an effect whose
        // parent is not a layer gets no separator either.
        if (const auto layer = std::dynamic_pointer_cast<QXIPLayer>(effect->parent()))
            if (!layer->effects().isEmpty() && layer->effects().first() != effect)
                items.append(QXEffectItem::ofKind(QXEffectItem::Separator));
        if (!effect->name().isEmpty())
            items.append(QXEffectItem::fromString(effect->name()));
    }
    // This effect shows neither presets nor tab groups, but its popup groups and parameters are
    // still listed.
    const bool channels = effect->identifier() == kBWChannelsEffect;
    if (!effect->presets().isEmpty() && !channels)
        items.append(QXEffectItem::ofKind(QXEffectItem::Presets));
    if (!effect->tabGroups().isEmpty() && !channels)
        items.append(QXEffectItem::ofKind(QXEffectItem::TabGroups));
    if (!effect->popupMenuGroups().isEmpty())
        items.append(QXEffectItem::ofKind(QXEffectItem::PopupMenuGroups));
    const auto groups = effect->groups();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // Separators go between groups only, so a single group has none.
        if (i > 0)
            items.append(QXEffectItem::ofKind(QXEffectItem::Separator));
        if (!groups[i]->name().isEmpty())
            items.append(QXEffectItem::fromString(groups[i]->name()));
        for (const auto& parameter : groups[i]->parameters())
            items.append(QXEffectItem::ofParameter(parameter));
    }
    const auto ungrouped = effect->ungrouppedParameters();
    if (!ungrouped.isEmpty()) {
        items.append(QXEffectItem::ofKind(QXEffectItem::Rule));
        for (const auto& parameter : ungrouped)
            items.append(QXEffectItem::ofParameter(parameter));
    }
    return items;
}

void QXEffectViewController::configureEffectItems()
{
    const QXEffectItems items = itemsForEffect();
    // Has to run before m_effectItems is replaced, since it compares the new items with the old
    // ones the controllers were built for.
    invalidateControllersForEffectItems(items);
    m_effectItems = items;
    configureOutlineView();
}

void QXEffectViewController::invalidateControllersForEffectItems(const QXEffectItems& items)
{
    // Controllers are reused by index, so they are kept only if there is one for each old item and
    // every new item matches the old one at its place. A single mismatch drops them all.
    bool keep = items.size() == m_effectItems.size() && m_controllers.size() == m_effectItems.size();
    for (qsizetype i = 0; keep && i < items.size(); ++i)
        keep = items[i].matches(m_effectItems[i]);
    if (keep)
        return;
    for (QWidget* controller : std::as_const(m_controllers))
        QXZevOutlineView::discardRow(controller);
    m_controllers.clear();
}

QWidget* QXEffectViewController::controllerForItem(const QXEffectItem& item, qsizetype index)
{
    // An index outside m_controllers means there is nothing to reuse, and a new controller is
    // made.
    QWidget* existing = index >= 0 && index < m_controllers.size() ? m_controllers[index] : nullptr;
    const auto effect = m_viewModel ? m_viewModel->effect() : nullptr;
    switch (item.kind) {
    case QXEffectItem::Separator:
        return reuseOrMake<QXEffectSeparatorViewController>(existing);
    case QXEffectItem::Rule:
        return reuseOrMake<QXParamHeaderViewController>(existing);
    case QXEffectItem::Title: {
        auto* title = reuseOrMake<QXEffectHeaderViewController>(existing);
        title->setName(item.title);
        return title;
    }
    case QXEffectItem::TabGroups: {
        auto* tabs = reuseOrMake<QXEffectParametersTabGroupsViewController>(existing);
        // A reused controller may have served another effect, as lists of the same kind match
        // whatever they hold; groups and effect are therefore set every time.
        tabs->setGroups(effect ? effect->tabGroups() : QXEffectParametersTabGroupsViewController::Groups());
        tabs->setEffect(effect);
        return tabs;
    }
    case QXEffectItem::PopupMenuGroups: {
        auto* popup = reuseOrMake<QXEffectParametersPopupMenuGroupsViewController>(existing);
        // The popup gets its selected group from this panel and reports a new choice back to it.
        popup->setDelegate(this);
        popup->setEffect(effect);
        popup->setGroupsMenuTitle(effect ? effect->groupsPopupMenuName() : QString());
        popup->setGroups(
            effect ? effect->popupMenuGroups() : QXEffectParametersPopupMenuGroupsViewController::Groups());
        return popup;
    }
    case QXEffectItem::Presets: {
        auto* presets = reuseOrMake<QXEffectParametersPresetsViewController>(existing);
        presets->setEffect(effect);
        return presets;
    }
    case QXEffectItem::Parameter:
        break;
    }
    // The cast accepts a controller of any parameter class and doesn't check that it suits this
    // parameter. That relies on invalidateControllersForEffectItems having kept only rows with
    // equal parameter identifiers.
    auto* control = dynamic_cast<QXParamViewController*>(existing);
    if (!control)
        control = QXParamViewControllersFactory::controllerForParameter(item.parameter);
    control->setParameter(item.parameter);
    control->setMainModel(mainModel());
    // typeid demands the exact class, so controllers derived from the continuous one get no
    // clipping flag. In RAVXBlackWhiteEffect, for example, "Whites" handles white pixels and any
    // parameter outside the white list handles black ones.
    if (effect && kClippingOverlayEffects.contains(effect->identifier())
        && typeid(*control) == typeid(QXContinuousParamViewController)) {
        auto* slider = static_cast<QXContinuousParamViewController*>(control);
        if (kWhiteOverlayParameters.contains(item.parameter->identifier()))
            slider->setHandleWhitePixels(true);
        else
            slider->setHandleBlackPixels(true);
    }
    return control;
}

void QXEffectViewController::configureOutlineView()
{
    // Items set before loading just wait in m_effectItems; loadViewIfNeeded calls this again once
    // the view exists.
    if (!m_viewLoaded)
        return;
    if (!m_outlineView) {
        setFixedHeight(int(preferredContentSize().height()));
        return;
    }
    QList<QWidget*> controllers;
    for (qsizetype i = 0; i < m_effectItems.size(); ++i)
        controllers.append(controllerForItem(m_effectItems[i], i));
    // Old controllers are discarded only after the new list is complete, because controllerForItem
    // may have taken some of them over.
    for (QWidget* old : std::as_const(m_controllers))
        if (!controllers.contains(old))
            QXZevOutlineView::discardRow(old);
    // Must be assigned before reloadData, whose data source callbacks read this member.
    m_controllers = controllers;
    for (QWidget* controller : std::as_const(m_controllers))
        loadRowView(controller);
    m_outlineView->reloadData();
    // The panel is exactly as high as its rows: a separator, a title and a rule give 9 + 18 + 1 =
    // 28. Any fraction in the sum is cut off.
    setFixedHeight(int(preferredContentSize().height()));
}

double QXEffectViewController::rowHeightOfController(const QWidget* controller)
{
    if (!controller)
        return 0;
    const double preferred = preferredHeightOf(controller);
    // A stated height of 0 or less counts as none, and the widget's size hint is used.
    return preferred > 0 ? preferred : controller->sizeHint().height();
}

QSizeF QXEffectViewController::preferredContentSize() const
{
    const double height = rowsHeight();
    // A panel without rows still asks for one pixel of height.
    return { 0, height > 0 ? height : 1 };
}

double QXEffectViewController::rowsHeight() const
{
    double height = 0;
    if (!m_controllers.isEmpty()) {
        for (const QWidget* controller : m_controllers)
            height += rowHeightOfController(controller);
    } else {
        // Measuring needs the non-const controllerForItem, but the controllers it makes are not
        // stored, so the panel's row list stays as it was.
        auto* self = const_cast<QXEffectViewController*>(this);
        for (const QXEffectItem& item : m_effectItems)
            height += self->preferredContentSizeForItem(item).height();
    }
    return height;
}

QSizeF QXEffectViewController::preferredContentSizeForItem(const QXEffectItem& item)
{
    // The controller is deleted on return, so it must be a new one and never a live row.
    // rowsHeight keeps to that by coming here only while m_controllers is empty.
    std::unique_ptr<QWidget> measured(controllerForItem(item));
    return { 0, rowHeightOfController(measured.get()) };
}

void QXEffectViewController::updateParameters()
{
    if (m_viewModel)
        m_viewModel->validateAndNotifyEffectChildsEnabledState();
}

quint64 QXEffectViewController::popupMenuGroupsViewControllerSelectedTabIndex(
    QXEffectParametersPopupMenuGroupsViewController*)
{
    const auto effect = m_viewModel ? m_viewModel->effect() : nullptr;
    const auto parameter = effect ? effect->parameterWithIdentifier(kSelectedGroupParameter) : nullptr;
    // A missing parameter or a value of 0 or less selects group 0, which also keeps a negative
    // number out of the unsigned conversion. The fraction is dropped: 2.7 gives 2.
    return parameter && parameter->value() > 0 ? quint64(parameter->value()) : 0;
}

void QXEffectViewController::popupMenuGroupsViewControllerDidSelectGroup(
    QXEffectParametersPopupMenuGroupsViewController*, quint64 group)
{
    const auto effect = m_viewModel ? m_viewModel->effect() : nullptr;
    const auto parameter = effect ? effect->parameterWithIdentifier(kSelectedGroupParameter) : nullptr;
    if (!parameter)
        return;
    // The chosen group is view state kept in the effect: it makes no undo step of its own.
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    // The parameter's own history manager is used only when the main model resolves to no
    // document.
    auto history = document ? document->historyManager() : parameter->historyManager();
    if (history)
        history->setDisableHistoryRegistration(true);
    parameter->setValue(double(group));
    if (history)
        history->setDisableHistoryRegistration(false);
}

void QXEffectViewController::effectViewModelEffectParameterDidChange(
    QXEffectViewModel*, const QVariantMap& info)
{
    // If the change info lacks the key, the result is a null pointer and the change is ignored.
    const auto parameter
        = info.value(QXIPEffect::kQXChangedParameterUserInfoKey).value<std::shared_ptr<QXIPParameter>>();
    // Only a parameter with a list of discrete values triggers a new check of the enabled states;
    // changes of continuous values, such as those from a slider, skip it.
    if (parameter && parameter->discreteValues() && !parameter->discreteValues()->isEmpty())
        updateParameters();
}
