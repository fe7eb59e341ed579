/*
 * Builds a panel with one text button and a slot for the amount controls, and keeps that slot on
 * the first sublayer of the current filter. setViewModel picks the sublayer and viewDidLoad makes
 * the slot; either may run first, since both end in configureView, which does nothing until the
 * slot exists. settingsForOperation passes the same sublayer, with the effect, to the one settings
 * object.
 */
#include "Classes/Tools/DodgeBurn/QXDodgeBurnViewController.h"

#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerAmountViewController.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kButtonHeight = 20;

} // namespace

QXDodgeBurnViewController::QXDodgeBurnViewController(QWidget* parent)
    : QXSegmentModeEffectViewController(parent)
{ }

QXDodgeBurnViewController::~QXDodgeBurnViewController() = default;

QXSegmentModeEffectViewController::SettingsMaker QXDodgeBurnViewController::effectSettingsClass() const
{
    return &settingsOf<QXDodgeBurnSettings>;
}

QXLayerAmountViewController* QXDodgeBurnViewController::amountViewController() const
{
    return m_amountViewController.data();
}

const std::shared_ptr<QXDodgeBurnSettings>& QXDodgeBurnViewController::settings()
{
    // static_pointer_cast checks nothing at run time, so the maker that effectSettingsClass
    // returns has to produce a QXDodgeBurnSettings; an override with another type would break this
    // line.
    if (!m_settings)
        m_settings = std::static_pointer_cast<QXDodgeBurnSettings>(effectSettingsClass()());
    return m_settings;
}

void QXDodgeBurnViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 1, 16, 1);
    column->setSpacing(0);
    auto* buttons = new QHBoxLayout;
    operationButton()->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Paint")));
    operationButton()->setToolTip(QXSLocalization::localizedStringForKey(QStringLiteral("Paint light and shadow on the image")));
    operationButton()->setFixedHeight(kButtonHeight);
    buttons->addWidget(operationButton());
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_amountContainer = new QWidget(this);
    m_amountContainer->setObjectName(QStringLiteral("amountContainer"));
    auto* holder = new QVBoxLayout(m_amountContainer);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_amountContainer, 1);
    configureView();
}

void QXDodgeBurnViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    QXSegmentModeEffectViewController::setViewModel(viewModel);
    const auto filter = viewModel ? viewModel->layer() : nullptr;
    const auto sublayers = filter ? filter->subLayers() : QList<std::shared_ptr<QXLayerProtocol>>();
    // Without a filter, without sublayers, or with a first sublayer that is not a QXIPLayer, the
    // pointer becomes null, and configureView hands that null on.
    m_dodgeBurnLayer = sublayers.isEmpty() ? nullptr : std::dynamic_pointer_cast<QXIPLayer>(sublayers.first());
    configureView();
}

void QXDodgeBurnViewController::configureView()
{
    if (!m_amountContainer)
        return;
    if (m_amountViewController)
        m_amountViewController->setLayer(m_dodgeBurnLayer);
    else
        m_amountViewController = new QXLayerAmountViewController(m_dodgeBurnLayer, m_amountContainer);
    // Having the container as parent does not put a widget into its layout, so an empty layout
    // also counts as not placed. Later runs find both conditions false and do not add the widget
    // again.
    if (m_amountViewController->parentWidget() != m_amountContainer || !m_amountContainer->layout()->count())
        m_amountContainer->layout()->addWidget(m_amountViewController);
}

std::shared_ptr<QXFilterSettingsProtocol> QXDodgeBurnViewController::settingsForOperation()
{
    const auto model = viewModel();
    // Effect and layer are written afresh on each call because the settings object outlives the
    // view models. settings() also creates the object, so m_settings is set by the return.
    settings()->setEffect(model ? model->effect() : nullptr);
    settings()->setLayer(m_dodgeBurnLayer);
    return m_settings;
}

void QXDodgeBurnViewController::historyCurrentLevelDidChange(const QXNotification&)
{
}
