#include "Classes/Panels/Effects/Factory/QXAdjustViewController.h"

#include "Classes/Commands/QXUIConst.h"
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
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXUUID.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
QXAbstractButton* textButton(QWidget* parent, const QString& title)
{
    auto* button = new QXButton(parent);
    button->setText(QXSLocalization::localizedStringForKey(title));
    button->setFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11));
    button->setFontColor(QColor(170, 176, 184));
    button->setMouseOverFontColor(Qt::white);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    return button;
}
} // namespace

QXAdjustViewController::QXAdjustViewController(QWidget* parent)
    : QXViewController(parent)
    , m_reuseIdentifier(qxNewUUIDString())
    , m_outlineView(new QXZevOutlineView(this))
    , m_blendModeButton(textButton(this, QString()))
    , m_resetButton(textButton(this, QStringLiteral("Reset")))
    , m_deleteButton(textButton(this, QStringLiteral("Delete")))
    , m_disabledView(new QWidget(this))
{
    m_outlineView->setDataSource(
        [this] {
            const auto filter = layer();
            if (!filter)
                return 0;
            if (QXFiltersVCFactory::currentLayerNeedsSpecialController(filter->identifier()))
                return 1;
            return int(QXFiltersVCFactory::childsForLayer(filter).size());
        },
        [this](int row) { return controllerForItem(row); },
        [](int) { return -1.0; });
    m_disabledView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cover dims a disabled filter's panels.
    QPalette cover = m_disabledView->palette();
    cover.setColor(QPalette::Window, QColor(22, 28, 35, 150));
    m_disabledView->setPalette(cover);
    m_disabledView->setAutoFillBackground(true);
    m_disabledView->hide();
    QObject::connect(m_resetButton, &QAbstractButton::clicked, this, [this] {
        if (m_viewModel)
            m_viewModel->resetFilterAction();
    });
    QObject::connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (m_viewModel)
            m_viewModel->removeFilterAction();
    });
    QObject::connect(m_blendModeButton, &QAbstractButton::clicked, this, [this] { blendModeAction(); });
    // Presses that no child takes (a disabled panel's controls take none) reach the filter.
    installEventFilter(this);
}

QXAdjustViewController::~QXAdjustViewController()
{
    if (m_viewModel)
        m_viewModel->removeObserver(this);
    // The panels outlive the tool part in the pool.
    QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(m_reuseIdentifier);
    if (m_blendMenu)
        m_blendMenu->close();
    delete m_blendTarget.data();
}

void QXAdjustViewController::setViewModel(const std::shared_ptr<QXAdjustViewModel>& viewModel)
{
    if (!qxReplaceObservedModel(m_viewModel, viewModel, this))
        return;
    handleChangesWith(m_viewModel.get());
}

void QXAdjustViewController::setLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (layer.get() == m_layerIdentity && !m_layer.expired() == bool(layer))
        return;
    m_layer = layer;
    m_layerIdentity = layer.get();
    configOutlineView();
}

QList<QWidget*> QXAdjustViewController::panels() const
{
    QList<QWidget*> shown;
    for (int row = 0; row < m_outlineView->numberOfRows(); ++row)
        if (QWidget* view = m_outlineView->viewAtRow(row))
            shown << view;
    return shown;
}

QWidget* QXAdjustViewController::controllerForItem(int row)
{
    const auto filter = layer();
    const auto filterModel = m_viewModel ? m_viewModel->model() : nullptr;
    const auto effects = filter ? QXFiltersVCFactory::childsForLayer(filter) : QList<std::shared_ptr<QXIPEffect>> {};
    if (!filter || row < 0 || row >= effects.size())
        return nullptr;
    const auto& effect = effects[row];
    auto viewModel = std::make_shared<QXEffectViewModel>(filterModel ? filterModel->mainModel() : nullptr);
    viewModel->setEffect(effect);
    viewModel->setLayer(filter);
    viewModel->setFilterModel(filterModel);
    const QString identifier = QXFiltersVCFactory::currentLayerNeedsSpecialController(filter->identifier())
        ? filter->identifier()
        : effect->identifier();
    QXViewController* panel = QXFiltersVCFactory::filterVCForIdentifier(identifier, viewModel, m_reuseIdentifier);
    if (auto* effectPanel = dynamic_cast<QXEffectViewController*>(panel))
        effectPanel->loadViewIfNeeded();
    return panel;
}

void QXAdjustViewController::configOutlineView()
{
    const auto filter = layer();
    if (filter) {
        QList<QString> identifiers;
        for (const auto& effect : QXFiltersVCFactory::childsForLayer(filter))
            identifiers << effect->identifier();
        m_topMargin = QXFiltersVCFactory::topMarginForEffectIdentifiers(identifiers, m_topMargin);
    }
    QXFiltersVCFactory::deactivateFilterViewControllersForOwnerIdentifier(m_reuseIdentifier);
    m_outlineView->reloadData();
    placeParts();
    if (heightDidChange)
        heightDidChange();
}

double QXAdjustViewController::preferredHeight() const
{
    double panelsHeight = 0;
    for (int row = 0; row < m_outlineView->numberOfRows(); ++row) {
        const QWidget* view = m_outlineView->viewAtRow(row);
        if (const auto* panel = dynamic_cast<const QXEffectViewController*>(view))
            panelsHeight += panel->preferredContentSize().height();
        else if (view)
            panelsHeight += view->sizeHint().height();
    }
    return m_topMargin + panelsHeight + kBottomSpace;
}

void QXAdjustViewController::placeParts()
{
    const int top = int(m_topMargin);
    int panelsHeight = 0;
    for (int row = 0; row < m_outlineView->numberOfRows(); ++row) {
        QWidget* view = m_outlineView->viewAtRow(row);
        const auto* panel = dynamic_cast<const QXEffectViewController*>(view);
        const int h = panel ? int(panel->preferredContentSize().height()) : (view ? view->sizeHint().height() : 0);
        if (view && view->height() != h)
            view->setFixedHeight(h);
        panelsHeight += h;
    }
    m_outlineView->setGeometry(0, top, width(), panelsHeight);
    const int barY = top + panelsHeight;
    const int barH = int(kBottomSpace);
    m_blendModeButton->adjustSize();
    m_blendModeButton->move(12, barY + (barH - m_blendModeButton->height()) / 2);
    int right = width() - 12;
    for (QXAbstractButton* button : { m_deleteButton, m_resetButton }) {
        button->adjustSize();
        right -= button->width();
        button->move(right, barY + (barH - button->height()) / 2);
        right -= 8;
    }
    m_disabledView->setGeometry(rect());
    m_disabledView->raise();
}

void QXAdjustViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    placeParts();
}

void QXAdjustViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor background = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    if (!background.isValid())
        background = QColor(30, 35, 42);
    painter.fillRect(rect(), background);
    if (!m_borderHidden) {
        painter.setPen(QPen(QColor(QStringLiteral("#FDB841")), 1));
        painter.drawRect(rect().adjusted(0, -1, -1, -1));
    }
}

void QXAdjustViewController::updateBorderHidden(bool hidden)
{
    m_borderHidden = hidden;
    update();
}

void QXAdjustViewController::handleChangesWith(QXAbstractModel*)
{
    const auto vm = m_viewModel;
    const auto model = vm ? vm->model() : nullptr;
    setLayer(model ? model->layer() : nullptr);
    if (!vm)
        return;
    // Delete stays away while the rules hide "remove all filters" in the current mode.
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(model ? model->mainModel() : nullptr);
    const auto appState = doc ? doc->appState() : nullptr;
    const bool deleteHidden = appState
        && QXUserInterfaceService::sharedInstance().hidden(QXUIIdAllFiltersRemove, appState->currentMode());
    m_resetButton->setVisible(!vm->resetButtonHidden());
    m_deleteButton->setVisible(!vm->removeButtonHidden() && !deleteHidden);
    m_blendModeButton->setVisible(vm->showBlendMode());
    m_blendModeButton->setText(vm->blendName());
    const bool enabled = vm->isEnabled();
    m_blendModeButton->setFontColor(enabled ? QColor(170, 176, 184) : QColor(170, 176, 184, 77));
    const bool coverShown = model && model->layerExists() && !enabled;
    m_disabledView->setVisible(coverShown);
    placeParts();
    update();
}

void QXAdjustViewController::adjustViewModelHasChanges(QXAdjustViewModel* viewModel)
{
    m_resetButton->setVisible(!viewModel->resetButtonHidden());
    placeParts();
}

void QXAdjustViewController::blendModeAction()
{
    const auto filter = layer();
    const auto model = m_viewModel ? m_viewModel->model() : nullptr;
    QXEffectPanelsMainModel* doc = QXEffectPanelsMainModel::fromObject(model ? model->mainModel() : nullptr);
    if (!filter || !doc)
        return;
    if (!m_blendTarget)
        m_blendTarget = new QXLayerMenuController(doc->reaction());
    m_blendTarget->setLayer(filter);
    // Without a history manager: no preview, the chosen mode is one step.
    m_blendMenu = QXLayerMenuController::blendModeMenuForLayer(filter, m_blendTarget, true, QXLayerMenuController::PopoverMenu);
    if (!m_blendMenu)
        return;
    const QPointer<QXAbstractButton> button(m_blendModeButton);
    m_blendMenu->setCloseCallback([button] {
        if (button)
            button->setPushed(false);
    });
    m_blendMenu->show(m_blendModeButton);
}

bool QXAdjustViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto model = m_viewModel ? m_viewModel->model() : nullptr;
        const bool control = mouse->modifiers() & Qt::MetaModifier;
        if (m_viewModel && (mouse->button() == Qt::RightButton || (mouse->button() == Qt::LeftButton && control))) {
            m_viewModel->showMenuAction();
            return mouse->button() == Qt::RightButton;
        }
        // A click anywhere on a disabled filter turns it on.
        if (mouse->button() == Qt::LeftButton && model && model->layer() && !model->layerEnabled())
            model->layer()->setEnabled(true);
    }
    return QXViewController::eventFilter(watched, event);
}
