/*
 * Keeps three ways of setting white balance in step: the preset menu, the two sliders and the
 * pipette. They all work on the same temperature and tint parameters and end in
 * validateCollectionMenuWithIndex, which ticks the menu entry and sets the button's text. A menu
 * choice stores the preset's name in the effect, while a slider move or a pipette click stores
 * kCustomTitle. Menu positions equal positions in the effect's preset list, entry 0 stands for the
 * default values and index -1 for custom ones. setViewModel must fetch the parameters and drop the
 * old menu before the view is configured again.
 */
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXTemperatureValueMapper.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXEffectPreset.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXRavxService.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kButtonRow = 26;
constexpr double kSliderRow = 38;

// Cuts toward zero, so 5.9 becomes 5 and -5.9 becomes -5.
qint64 truncated(double v)
{
    return qint64(std::trunc(v));
}
} // namespace

QXColorTemperatureEffectViewController::QXColorTemperatureEffectViewController(QWidget* parent)
    : QXSegmentModeEffectViewController(parent)
{ }

QXColorTemperatureEffectViewController::~QXColorTemperatureEffectViewController()
{
    // Qt itself would drop the connection in ~QObject, after this class's members are gone.
    // Cutting it here keeps the lambda from reaching a half-destroyed panel.
    disconnect(m_screenConnection);
}

void QXColorTemperatureEffectViewController::showEvent(QShowEvent* event)
{
    QXSegmentModeEffectViewController::showEvent(event);
    observeWindowScreen();
}

void QXColorTemperatureEffectViewController::observeWindowScreen()
{
    // Shown again, possibly in another window: only the current window's screen counts.
    disconnect(m_screenConnection);
    // windowHandle() is null until the native window exists. Nothing is observed then, and the
    // next showEvent tries again.
    QWindow* handle = window() ? window()->windowHandle() : nullptr;
    if (handle)
        m_screenConnection = connect(handle, &QWindow::screenChanged, this, [this] { configureView(); });
}

QXSegmentModeEffectViewController::SettingsMaker QXColorTemperatureEffectViewController::effectSettingsClass() const
{
    return &settingsOf<QXPipetSettings>;
}

// Comes to 26 + 2 × 38 + 12 = 114. The 12 equals the column's top and bottom margins of 4 and 8 in
// viewDidLoad, so the two places must change together.
QSizeF QXColorTemperatureEffectViewController::preferredContentSize() const
{
    // Our sliders carry their title above the track, so the rows are taller than 64 points.
    return { 0, kButtonRow + 2 * kSliderRow + 12 };
}

std::shared_ptr<QXIPParameter> QXColorTemperatureEffectViewController::parameterForIdentifier(const QString& identifier) const
{
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    if (!effect)
        return nullptr;
    // The identifier is used as a pattern that must match the whole name: "Tint" does not find
    // "TintShift". Characters with a meaning in regular expressions are not escaped, and the first
    // match in parameter order wins.
    const QRegularExpression whole(QRegularExpression::anchoredPattern(identifier));
    for (const auto& parameter : effect->parameters())
        if (parameter && whole.match(parameter->identifier()).hasMatch())
            return parameter;
    return nullptr;
}

void QXColorTemperatureEffectViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 4, 16, 8);
    auto* buttons = new QHBoxLayout;
    m_collectionButton = new QXAbstractButton(this);
    m_collectionButton->setFixedHeight(int(kButtonRow - 4));
    connect(m_collectionButton, &QAbstractButton::clicked, this, [this] {
        // The state is flipped before onCollectionButton, which opens the menu when it finds the
        // button pushed. The menu's close callback releases the button again.
        m_collectionButton->setPushed(!m_collectionButton->pushed());
        onCollectionButton();
    });
    operationButton()->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Pick")));
    operationButton()->setFixedHeight(int(kButtonRow - 4));
    buttons->addWidget(m_collectionButton, 1);
    buttons->addWidget(operationButton());
    column->addLayout(buttons);
    m_temperatureContainer = new QXContainer(this);
    m_temperatureContainer->setFixedHeight(int(kSliderRow));
    m_tintContainer = new QXContainer(this);
    m_tintContainer->setFixedHeight(int(kSliderRow));
    column->addWidget(m_temperatureContainer);
    column->addWidget(m_tintContainer);
    // If no view model has been set yet, both calls return without effect, and setViewModel
    // repeats them once it has the parameters.
    configureView();
    configureCollectionMenu();
}

void QXColorTemperatureEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    // The observer of the old effect goes first, so that a hot spot reported during the switch
    // cannot reach validateHotSpot with a half-changed panel.
    m_hotSpotObserver.reset();
    QXSegmentModeEffectViewController::setViewModel(viewModel);
    // Has to follow the base call, because parameterForIdentifier reads the effect from
    // viewModel().
    m_temperatureParameter = parameterForIdentifier(QStringLiteral("Temperature"));
    m_tintParameter = parameterForIdentifier(QStringLiteral("Tint"));
    // The cached menu holds the previous effect's presets. The next call of collectionMenu()
    // builds a new one.
    m_collectionMenu.reset();
    configureView();
    if (const auto effect = viewModel ? viewModel->effect() : nullptr) {
        QPointer<QXColorTemperatureEffectViewController> guard(this);
        m_hotSpotObserver = QXNotificationObserver(QXPipetSettings::kQXPipetHotSpotNotification, effect.get(),
            whileAlive(guard, [](auto* self, const QXNotification&) { self->validateHotSpot(); }));
    }
    configureCollectionMenu();
}

QList<QXNotificationObserverRecord> QXColorTemperatureEffectViewController::notificationObserversForMainModel()
{
    // The base class's records are kept and extended. Without a document the list stays as the
    // base made it, and the processor record also needs an image processor.
    QList<QXNotificationObserverRecord> records = QXSegmentModeEffectViewController::notificationObserversForMainModel();
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    if (document) {
        records << QXNotificationObserverRecord::instanceWithTarget(this, [this](const QXNotification&) { pipetSwitchHandler(); },
            QXKeyEventService::kQXPipetSwitchNotification, document->documentObject());
        if (const auto processor = document->imageProcessor())
            records << QXNotificationObserverRecord::instanceWithTarget(this, [this](const QXNotification&) { configureView(); },
                QXRavxProcessor::kQXImageProcessorDidUpdate, processor.get());
    }
    return records;
}

void QXColorTemperatureEffectViewController::configureView()
{
    // Testing one container is enough, since viewDidLoad creates both before its call of
    // configureView. The parameters are missing when there is no effect or it lacks one of the
    // two.
    if (!m_temperatureContainer || !m_temperatureParameter || !m_tintParameter)
        return;
    configureContainer(m_temperatureContainer, m_temperatureParameter->identifier());
    configureContainer(m_tintContainer, m_tintParameter->identifier());
    QPointer<QXColorTemperatureEffectViewController> guard(this);
    for (const QString& identifier : { m_temperatureParameter->identifier(), m_tintParameter->identifier() })
        if (auto* slider = dynamic_cast<QXContinuousParamViewController*>(paramViewControllerForIdentifier(identifier))) {
            slider->configureSlider();
            slider->setUserChangeCallback(
                whileAlive(guard, [](auto* self, double) { self->userMovedSlider(); }));
        }
    // A Kelvin parameter (RAW) spreads its gradient evenly in Kelvin on the non-linear track.
    const auto mapper = m_temperatureParameter->valueMapper();
    auto* temperature = dynamic_cast<QXContinuousParamViewController*>(
        paramViewControllerForIdentifier(m_temperatureParameter->identifier()));
    // Without a mapper or default colours the track stays as the slider set-up left it.
    if (mapper && temperature && temperature->sliderView() && !m_temperatureParameter->defaultGradientColors().isEmpty()) {
        QList<QColor> colours;
        // The default passed here is the mapper's result for 0, not the parameter's
        // defaultValue(). The call also fills colours, which the loop below reads by the index of
        // the stops, so it must hold at least one colour per stop.
        const QList<double> stops = QXTemperatureValueMapper::colorLocationsForDefaultValue(mapper(false, 0.0),
            m_temperatureParameter->minValue(), m_temperatureParameter->maxValue(),
            m_temperatureParameter->defaultGradientColors(), m_temperatureParameter->rawDefColorIdx(), &colours, mapper);
        QGradientStops gradient;
        for (qsizetype i = 0; i < stops.size(); ++i)
            gradient << QGradientStop(stops[i], colours[i]);
        temperature->sliderView()->setTrackGradient(gradient);
    }
}

// Marks the effect as custom, then refreshes the menu. If the slider was moved back to the default
// values, the menu still ticks entry 0, although the effect keeps kCustomTitle as its preset.
void QXColorTemperatureEffectViewController::userMovedSlider()
{
    const auto model = viewModel();
    if (const auto effect = model ? model->effect() : nullptr)
        effect->setSelectedPresetId(kCustomTitle);
    validateCollectionMenuWithIndex(-1);
}

// Built on first use and kept until setViewModel drops it. Since validateCollectionMenuWithIndex
// calls this too, the menu usually exists before the button is first clicked.
std::shared_ptr<QXASuperMenu> QXColorTemperatureEffectViewController::collectionMenu()
{
    if (m_collectionMenu)
        return m_collectionMenu;
    m_collectionMenu = std::make_shared<QXASuperMenu>();
    QPointer<QXColorTemperatureEffectViewController> guard(this);
    m_collectionMenu->setCloseCallback(whileAlive(guard, [](auto* self) {
        if (self->m_collectionButton)
            self->m_collectionButton->setPushed(false);
    }));
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    if (effect)
        for (const auto& preset : effect->presets()) {
            // A separator takes up a position in the menu as it does in the preset list.
            // collectionSelected depends on this, as it uses the menu index to pick the preset.
            if (preset->name() == QStringLiteral("separator")) {
                m_collectionMenu->addItem(QXSuperMenuItem::separatorItem());
                continue;
            }
            auto item = std::make_shared<QXAppStyleMenuItem>(QXSLocalization::localizedStringForKey(preset->name()));
            item->setAction(whileAlive(
                guard, [](auto* self, QXSuperMenuItem& chosen) { self->collectionSelected(chosen); }));
            m_collectionMenu->addItem(item);
        }
    return m_collectionMenu;
}

void QXColorTemperatureEffectViewController::onCollectionButton()
{
    // A click that releases the button ends here without opening anything.
    if (m_collectionButton && m_collectionButton->pushed())
        collectionMenu()->show(m_collectionButton);
}

void QXColorTemperatureEffectViewController::collectionSelected(QXSuperMenuItem& item)
{
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    const auto menu = collectionMenu();
    if (!effect)
        return;
    // The entry is found by address, so two entries with the same title cannot be confused. An
    // item from a menu that has since been replaced is not found, and the method returns with
    // nothing changed.
    qint64 index = -1;
    for (size_t i = 0; i < menu->items().size(); ++i)
        if (menu->items()[i].get() == &item)
            index = qint64(i);
    const auto presets = effect->presets();
    if (index < 0 || index >= presets.size())
        return;
    const auto preset = presets[index];
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto history = document ? document->historyManager() : effect->historyManager();
    // One step for the whole preset: the values below are written with registration off.
    if (history && effect->selectedPresetId() != preset->name())
        history->registerHistoryWithActionName(kHistoryFormat.arg(preset->name()));
    // Registration must be switched on again below. A return added between the two calls would
    // leave the history without later steps.
    if (history)
        history->setDisableHistoryRegistration(true);
    // Entry 0 restores the parameters' own defaults and ignores whatever values the preset
    // carries. This agrees with validateCollectionMenuWithIndex, which shows entry 0 for default
    // values.
    if (index == 0) {
        effect->resetParamsWithIdentifiers({ QStringLiteral("Temperature"), QStringLiteral("Tint") });
    } else if (preset->parameters().size() >= 2 && m_temperatureParameter && m_tintParameter) {
        // Preset values are read by position, temperature first and tint second, and a missing
        // value counts as 0. A preset with fewer than two parameters changes no value, yet its
        // name is still stored below.
        double t = float(preset->parameters()[0].value().value_or(0));
        // A parameter with a mapper keeps its value in other units than the preset, so the
        // preset's number is converted before it is written.
        if (const auto mapper = m_temperatureParameter->valueMapper())
            t = mapper(false, t);
        m_temperatureParameter->setValue(t);
        m_tintParameter->setValue(QXRavxService::percentsTint(float(preset->parameters()[1].value().value_or(0)), true));
    }
    if (history)
        history->setDisableHistoryRegistration(false);
    effect->setSelectedPresetId(preset->name());
    validateCollectionMenuWithIndex(index);
}

// Compares whole numbers, so small differences do not count: with a default tint of 0, anything
// between -0.9 and 0.9 is still the default. A missing parameter counts as default too.
bool QXColorTemperatureEffectViewController::isDefaultValue() const
{
    if (!m_temperatureParameter || !m_tintParameter)
        return true;
    // Rounding to three decimals comes before the cut. A stored 5499.9996 becomes 5500 and matches
    // a default of 5500, whereas cutting it directly would give 5499.
    const float temperature = QString::asprintf("%.3f", m_temperatureParameter->value()).toFloat();
    return truncated(temperature) == truncated(m_temperatureParameter->defaultValue())
        && truncated(m_tintParameter->value()) == truncated(m_tintParameter->defaultValue());
}

// Default values win over the index passed in: entry 0 is ticked even if the caller asked for -1
// or for another preset. With other values, -1 ticks nothing and the button shows the custom
// title, while index 3 ticks the fourth entry and shows its title.
void QXColorTemperatureEffectViewController::validateCollectionMenuWithIndex(qint64 index)
{
    const bool atDefault = isDefaultValue();
    if (!atDefault && index == -1 && m_collectionButton)
        m_collectionButton->setText(QXSLocalization::localizedStringForKey(kCustomTitle));
    const qint64 on = atDefault ? 0 : index;
    // Creates the menu if there is none, so that the button gets its text before the menu is ever
    // opened.
    const auto menu = collectionMenu();
    for (size_t i = 0; i < menu->items().size(); ++i) {
        const auto& item = menu->items()[i];
        const bool chosen = qint64(i) == on;
        item->setState(chosen ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
        if (chosen && m_collectionButton)
            m_collectionButton->setText(item->title());
    }
}

void QXColorTemperatureEffectViewController::configureCollectionMenu()
{
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    if (!effect)
        return;
    // Stays at -1 if the stored name is not among the presets, as after a slider move, and the
    // panel then shows custom values. An empty name means that nothing has been chosen yet and
    // selects entry 0. If two presets share a name, the later one is taken.
    qint64 index = -1;
    if (effect->selectedPresetId().isEmpty()) {
        index = 0;
    } else {
        const auto presets = effect->presets();
        for (qsizetype i = 0; i < presets.size(); ++i)
            if (presets[i]->name() == effect->selectedPresetId())
                index = i;
    }
    validateCollectionMenuWithIndex(index);
}

void QXColorTemperatureEffectViewController::validateHotSpot()
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = document ? document->appState() : nullptr;
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto settings = state ? state->pipetSettings() : nullptr;
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    if (!settings || !processor || !effect || !m_temperatureParameter || !m_tintParameter)
        return;
    const QPointF spot = settings->hotSpot();
    const QSizeF canvas = processor->canvasSize();
    // A click outside the canvas is ignored and the mode stays open for another try, unlike a
    // failed measurement, which closes it.
    if (!QRectF(QPointF(0, 0), canvas).contains(spot))
        return;
    // The top-level layer that holds the effect: an adjustment layer is measured by the
    // colour under the magnifier, an image layer at the point.
    auto top = std::dynamic_pointer_cast<QXIPLayer>(effect->parent());
    // Climbs until the parent is no longer a layer. If the effect does not belong to a layer, top
    // is null and the measurement is taken at the point.
    while (top && std::dynamic_pointer_cast<QXIPLayer>(top->parent()))
        top = std::dynamic_pointer_cast<QXIPLayer>(top->parent());
    float kelvin = 0, tint = 0;
    const bool measured = top && top->isAdjustmentLayer()
        ? processor->getTemperature(kelvin, tint, settings->hotSpotColor())
        : processor->getTemperature(kelvin, tint, spot);
    double temperature = kelvin;
    // The measurement comes in Kelvin. A parameter with a mapper takes it as it is, and one
    // without needs it converted to its own scale first.
    if (measured && !m_temperatureParameter->valueMapper())
        temperature = QXTemperatureValueMapper::mapValue(kelvin, true);
    double tintValue = QXRavxService::percentsTint(tint, true);
    // A failed or unusable measurement (no image below, NaN, a Kelvin off the scale) ends
    // the mode and changes nothing.
    // The ends of the scale come back with rounding (−100.0000001): those are taken as the end.
    const auto usable = [](double& v, const QXIPParameter& p) {
        // For a range of -100 to 100 the slack is 0.0002: -100.0000001 is accepted and set to
        // -100, while -100.001 is refused. For ranges below 1 the slack stays at 0.000001.
        const double slack = 1e-6 * std::max(1.0, p.maxValue() - p.minValue());
        if (!std::isfinite(v) || v < p.minValue() - slack || v > p.maxValue() + slack)
            return false;
        v = std::clamp(v, p.minValue(), p.maxValue());
        return true;
    };
    // Both values are checked before either is written, so a bad tint cannot leave a new
    // temperature behind. The checks also clamp the two variables in place, and the clamped
    // numbers are what gets stored.
    if (!measured || !usable(temperature, *m_temperatureParameter) || !usable(tintValue, *m_tintParameter)) {
        closeOperation();
        return;
    }
    m_temperatureParameter->setValue(temperature);
    m_tintParameter->setValue(tintValue);
    effect->setSelectedPresetId(kCustomTitle);
    validateCollectionMenuWithIndex(-1);
    closeOperation();
}

void QXColorTemperatureEffectViewController::pipetSwitchHandler()
{
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    // The shortcut follows the button: while the button is disabled, the key does nothing.
    if (!effect || !operationButton()->isEnabled())
        return;
    // Effects other than these two ignore the key, so their panels do not start the pipette along
    // with the develop panel.
    if (effect->identifier() != QXImageEffectID::developCommon() && effect->identifier() != QXImageEffectID::developCommonRaw())
        return;
    // The new state is set by hand before onOperation, since no click has flipped the button here.
    operationButton()->setPushed(!operationButton()->pushed());
    onOperation(operationButton());
}

void QXColorTemperatureEffectViewController::effectViewModelEffectDidResetParams(QXEffectViewModel*)
{
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    // The first preset stands for the defaults, so its name is stored after a reset. An effect
    // without presets keeps the name it had.
    if (effect && !effect->presets().isEmpty())
        effect->setSelectedPresetId(effect->presets().first()->name());
    validateCollectionMenuWithIndex(0);
    configureView();
}
