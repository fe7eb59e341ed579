/*
 * Lays out the vignette panel and carries a centre placed on the canvas into the effect. The view
 * and the view model may arrive in either order: both viewDidLoad and setViewModel end in
 * configureView, which does its work once both are there. Setting a view model also moves the
 * offset observer to the new effect. Its notification leads to validateOffset, which copies the
 * offset from the shared vignette settings into the effect's parameters.
 */
#include "Classes/Tools/Vignette/QXVignetteEffectViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXVignetteSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Container order and the parameter each one shows.
const char* const kIdentifiers[7] = { "DarkMode", "Amount", "Vignette Size", "Roundness", "Feather", "Inner Light", "CropMode" };
// Our sliders carry their titles above the track; the two pop-ups are one line.
constexpr double kButtonRow = 30, kSliderRow = 38, kPopupRow = 26, kMargins = 12;
// Must match kIdentifiers: 0 is DarkMode and 6 is CropMode. The count of two also goes into
// preferredContentSize.
bool isPopup(int index) { return index == 0 || index == 6; }
} // namespace

QXVignetteEffectViewController::QXVignetteEffectViewController(QWidget* parent)
    : QXSegmentModeEffectViewController(parent)
{ }

QXVignetteEffectViewController::~QXVignetteEffectViewController() = default;

QXSegmentModeEffectViewController::SettingsMaker QXVignetteEffectViewController::effectSettingsClass() const
{
    return &settingsOf<QXVignetteSettings>;
}

QSizeF QXVignetteEffectViewController::preferredContentSize() const
{
    // 30 + 5 × 38 + 2 × 26 + 12 gives 284. The sum holds only with the zero spacing and the 4 and
    // 8 margins set in viewDidLoad.
    return { 0, kButtonRow + 5 * kSliderRow + 2 * kPopupRow + kMargins };
}

void QXVignetteEffectViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 4, 16, 8);
    column->setSpacing(0);
    auto* buttons = new QHBoxLayout;
    operationButton()->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Place Center")));
    operationButton()->setFixedHeight(int(kButtonRow - 6));
    buttons->addWidget(operationButton());
    buttons->addStretch(1);
    column->addLayout(buttons);
    for (int i = 0; i < 7; ++i) {
        m_containers[i] = new QXContainer(this);
        m_containers[i]->setObjectName(QString::fromLatin1(kIdentifiers[i]));
        m_containers[i]->setFixedHeight(int(isPopup(i) ? kPopupRow : kSliderRow));
        column->addWidget(m_containers[i]);
    }
    column->addStretch(1);
    configureView();
}

void QXVignetteEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    // Dropped before the switch, so the previous effect can no longer trigger validateOffset.
    m_offsetObserver.reset();
    QXSegmentModeEffectViewController::setViewModel(viewModel);
    // Only this panel's effect takes the centre, so with several vignettes the one whose
    // button was pushed moves.
    if (const auto effect = viewModel ? viewModel->effect() : nullptr) {
        QPointer<QXVignetteEffectViewController> guard(this);
        m_offsetObserver
            = QXNotificationObserver(QXVignetteSettings::kQXVignetteOffsetNotification, effect.get(),
                whileAlive(guard, [](auto* self, const QXNotification&) { self->validateOffset(); }));
    }
    configureView();
}

void QXVignetteEffectViewController::configureView()
{
    // The first container stands for all seven, since viewDidLoad creates them in one loop before
    // it calls this.
    if (!m_containers[0] || !viewModel())
        return;
    for (int i = 0; i < 7; ++i)
        configureContainer(m_containers[i], QString::fromLatin1(kIdentifiers[i]));
}

void QXVignetteEffectViewController::validateOffset()
{
    const auto state = appState();
    const auto settings = state ? state->vignetteSettings() : nullptr;
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    // The settings are shared, so their offset is taken only if they currently belong to this
    // panel's effect. Otherwise nothing is written and the mode goes on.
    if (!settings || !effect || settings->effect() != effect)
        return;
    // Kept as a copy, so both writes use the same point whatever the first one sets off.
    const QPointF offset = settings->offset();
    // The step first: both writes of this pass fall under it.
    if (const auto history = effect->historyManager())
        history->registerHistoryWithActionName(QXSLocalization::localizedStringForKey(kCenterAdjustedHistoryName));
    if (const auto x = effect->parameterWithIdentifier(QStringLiteral("Offset X")))
        x->setValue(offset.x());
    // The parameter's axis points down.
    if (const auto y = effect->parameterWithIdentifier(QStringLiteral("Offset Y")))
        y->setValue(-offset.y());
    // Last, once both parameters are written: an offset of (0.2, 0.3) has become Offset X 0.2 and
    // Offset Y -0.3.
    closeOperation();
}
