/*
 * Puts a strip of pipette buttons above the effect's rows and turns picked canvas points into
 * colour samples on the effect. Pressing a button makes onOperation() record which kind of sample
 * is wanted before the base class handles the operation. A hot spot notification from the pipette
 * settings then leads to validateHotSpot(), which writes the sample and closes the operation.
 * appTransitStart() keeps the buttons' pushed and enabled states in step with the application
 * mode, using the same recorded kind.
 */
#include "Classes/Panels/Special/Filters/QXSkinSoftenerEffectViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QXSkinSoftenerEffectViewController::QXSkinSoftenerEffectViewController(QWidget* parent)
    : QXSegmentModeEffectViewController(parent)
{ }

QXSegmentModeEffectViewController::SettingsMaker QXSkinSoftenerEffectViewController::effectSettingsClass() const
{
    return &settingsOf<QXPipetSettings>;
}

void QXSkinSoftenerEffectViewController::viewDidLoad()
{
    auto* strip = new QWidget(this);
    strip->setFixedHeight(int(kPipetteStripHeight));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 8);
    m_includedColorsPipette = new QXAbstractButton(strip);
    m_excludedColorsPipette = new QXAbstractButton(strip);
    const QStringList titles { QStringLiteral("Pick Skin"), QStringLiteral("Add"), QStringLiteral("Exclude") };
    // pipettes() copies the member pointers into a new list, so both buttons must be assigned
    // before this call; otherwise the loop would work on null entries.
    const auto buttons = pipettes();
    for (int tag = 0; tag < buttons.size(); ++tag) {
        QXAbstractButton* button = buttons[tag];
        button->setText(QXSLocalization::localizedStringForKey(titles[tag]));
        row->addWidget(button);
        // The button at tag 0 comes from operationButton() and is not created here, so only the
        // two new ones are connected here.
        if (tag > 0)
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                // The state is flipped first because onOperation() reads pushed() to tell a start
                // from a release.
                button->setPushed(!button->pushed());
                onOperation(button);
            });
    }
    row->addStretch();
    contentLayout()->insertWidget(0, strip);
}

void QXSkinSoftenerEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    QXSegmentModeEffectViewController::setViewModel(viewModel);
    // The old observer goes first, so that a null view model or one without an effect leaves no
    // subscription to the previous effect.
    m_hotSpotObserver.reset();
    if (const auto effect = viewModel ? viewModel->effect() : nullptr) {
        QPointer<QXSkinSoftenerEffectViewController> guard(this);
        m_hotSpotObserver = QXNotificationObserver(QXPipetSettings::kQXPipetHotSpotNotification, effect.get(),
            whileAlive(guard, [](auto* self, const QXNotification&) { self->validateHotSpot(); }));
    }
}

void QXSkinSoftenerEffectViewController::onOperation(QXAbstractButton* sender)
{
    const qsizetype tag = pipettes().indexOf(sender);
    // A pushed Exclude button at index 2 gives 2; releasing it, pressing the main pipette or
    // passing an unknown sender (index -1) gives 0. This is set before the base call so that a
    // mode change started there already finds the right value.
    m_pipetteActionType = sender && sender->pushed() && tag > 0 ? quint64(tag) : 0;
    QXSegmentModeEffectViewController::onOperation(sender);
}

void QXSkinSoftenerEffectViewController::validateHotSpot()
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = document ? document->appState() : nullptr;
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto settings = state ? state->pipetSettings() : nullptr;
    if (!settings || !processor)
        return;
    const QPointF spot = settings->hotSpot();
    // The rectangle's edges count as inside: on an 800 x 600 canvas (800, 600) is taken, while
    // (801, 10) returns here without closing the operation, so the user can pick again.
    if (!QRectF(QPointF(0, 0), processor->canvasSize()).contains(spot))
        return;
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    const auto parameter = effect ? effect->parameterWithIdentifier(kAdditionalColors) : nullptr;
    if (parameter) {
        // The list starts empty, so type 0 replaces what was there, and types 1 and 2 first load
        // the stored list. With one included sample stored, type 2 at (30, 40) gives four entries:
        // the old pair, then "excluded_color" and its point. Optional data of another type is not
        // extended but replaced.
        QVariantList samples;
        if (m_pipetteActionType != 0 && parameter->optionalData()
            && parameter->optionalDataType() == QXIPParameter::OptionalDataNamedPoints)
            samples = parameter->optionalData()->toList();
        samples << (m_pipetteActionType == 2 ? kExcludedColor : kIncludedColor);
        samples << QVariantMap { { QStringLiteral("X"), spot.x() }, { QStringLiteral("Y"), spot.y() } };
        parameter->setOptionalData(QVariant(samples), QXIPParameter::OptionalDataNamedPoints);
    }
    closeOperation();
}

void QXSkinSoftenerEffectViewController::appTransitStart(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    const auto buttons = pipettes();
    for (QXAbstractButton* button : buttons)
        if (button)
            button->setPushed(false);
    const quint64 target = state->toMode();
    if (target == modeForEffect() && modeWorksOnOwnEffect()) {
        // value() yields null for an index outside the list, so a stale action type pushes
        // nothing. The early return leaves the enabled states as they were while the panel's own
        // mode is entered.
        if (QXAbstractButton* button = buttons.value(qsizetype(m_pipetteActionType)))
            button->setPushed(true);
        return;
    }
    if (!filterModes().contains(target))
        state->setCurrentModeFilterSettings(nullptr);
    for (QXAbstractButton* button : buttons)
        if (button)
            button->setEnabled(shouldEnableOperationButton(target));
}
