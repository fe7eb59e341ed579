/*
 * Shows one of two stacks of parameter controls, built from the first and the last parameter group
 * of the first effect on the view model's layer. Setting a view model runs in a fixed order: the
 * main model is set, the controls are made or re-bound with it, and then the stack to show is
 * chosen. Later mode changes arrive as notifications from the app state and just switch the stack
 * and title. That choice follows the mode being entered (toMode), while Reset, Done and the
 * highlight notice go by the current mode.
 */
#include "Classes/Tools/Lens/QXLensAndTransformAdjustVC.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUserInterfaceService.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"
#include "Classes/Panels/Effects/Params/QXParamViewControllersFactory.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kTitleHeight = 24;
// An allowance used by sizeHint, not a height set on the row. The row needs at least 28, a button
// of 24 and a top margin of 4, so taller buttons call for a larger number here.
constexpr int kButtonsHeight = 34;

// A null parameter gives an empty string and is not skipped, so the list keeps one entry for each
// position and can be compared with the controllers' list.
QStringList identifiersOf(const QList<std::shared_ptr<QXIPParameter>>& parameters)
{
    QStringList identifiers;
    for (const auto& parameter : parameters)
        identifiers << (parameter ? parameter->identifier() : QString());
    return identifiers;
}

QStringList identifiersOf(const QList<QXParamViewController*>& controllers)
{
    QStringList identifiers;
    for (const QXParamViewController* controller : controllers)
        identifiers << (controller && controller->parameter() ? controller->parameter()->identifier() : QString());
    return identifiers;
}

} // namespace

QXLensAndTransformAdjustVC::QXLensAndTransformAdjustVC(QWidget* parent)
    : QXLensAndTransformPanelBase(parent)
{
    setObjectName(QStringLiteral("QXLensAndTransformAdjustVC"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setFixedHeight(kTitleHeight);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_titleLabel);
    m_adjustersContainer = new QWidget(this);
    m_adjustersLayout = new QStackedLayout(m_adjustersContainer);
    m_adjustersLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch factor gives spare height to the controls, while the title keeps its fixed
    // height.
    layout->addWidget(m_adjustersContainer, 1);
    m_lensContainer = new QWidget(m_adjustersContainer);
    m_transformContainer = new QWidget(m_adjustersContainer);
    // The first widget added to a stacked layout becomes the current one, so the lens group shows
    // until a mode selects the other.
    m_adjustersLayout->addWidget(m_lensContainer);
    m_adjustersLayout->addWidget(m_transformContainer);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    const auto button = [&](const QString& title, auto action) {
        auto* made = new QXButton(this);
        made->setText(QXSLocalization::localizedStringForKey(title));
        // A click leaves the keyboard focus where it was.
        made->setFocusPolicy(Qt::NoFocus);
        made->setMinimumHeight(24);
        // With this as the context object, the connection ends when the panel is destroyed.
        connect(made, &QAbstractButton::clicked, this, action);
        buttons->addWidget(made);
        return made;
    };
    m_resetButton = button(QStringLiteral("Reset"), [this] { resetButtonClicked(); });
    buttons->addStretch();
    // The lambda captures this and reads m_doneButton at the click, because the member is assigned
    // only after the helper has returned.
    m_doneButton = button(QStringLiteral("Done"), [this] { onReaction(m_doneButton); });
    // onReaction passes this identifier on to the reaction handler, which is how the click is told
    // apart from others.
    m_doneButton->setIdentifier(QXUserInterfaceService::sharedInstance().identifierForMark(QXUIIdDoneReaction));
    layout->addLayout(buttons);
}

QXLensAndTransformAdjustVC::~QXLensAndTransformAdjustVC()
{
    // The observer's callback captures this, so it has to be removed before the panel is gone.
    remNotificationObserversForMainModel();
}

QSize QXLensAndTransformAdjustVC::sizeHint() const
{
    // Tall enough for the larger group, so switching groups never changes the panel's height.
    double rows = 0;
    // Heights are added up within a group and the larger sum is kept: groups of 100 and 150 give
    // 150.
    for (const Controllers* group : { &m_lensVCs, &m_transformVCs }) {
        double height = 0;
        for (const QXParamViewController* controller : *group)
            height += controller->rowHeight();
        rows = std::max(rows, height);
    }
    // Without controls there is nothing to measure, so the base class decides.
    if (rows <= 0)
        return QXLensAndTransformPanelBase::sizeHint();
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    // The final 4 is the two gaps of 2 between title, controls and buttons. With rows of 150 and
    // no margins on the widget itself, the height is 150 + 24 + 34 + 4 + 4 + 4 = 220.
    return { 240, int(rows) + kTitleHeight + kButtonsHeight + margins.top() + margins.bottom() + 4 };
}

// ---- the effect and its groups

std::shared_ptr<QXIPEffect> QXLensAndTransformAdjustVC::lensCorrectionEffect() const
{
    const auto model = viewModel();
    const auto layer = model ? model->layer() : nullptr;
    // Null when the view model, its layer or the effects are missing. lensParams and
    // transformParams turn that into an empty list, so their callers need no check of their own.
    return layer && !layer->effects().isEmpty() ? layer->effects().first() : nullptr;
}

QList<std::shared_ptr<QXIPParameter>> QXLensAndTransformAdjustVC::lensParams() const
{
    const auto effect = lensCorrectionEffect();
    return effect && !effect->groups().isEmpty() && effect->groups().first() ? effect->groups().first()->parameters()
                                                                            : QList<std::shared_ptr<QXIPParameter>>();
}

QList<std::shared_ptr<QXIPParameter>> QXLensAndTransformAdjustVC::transformParams() const
{
    // Groups are found by position, not by name. An effect with a single group has the same one as
    // first and last, so both stacks would show the same parameters.
    const auto effect = lensCorrectionEffect();
    return effect && !effect->groups().isEmpty() && effect->groups().last() ? effect->groups().last()->parameters()
                                                                           : QList<std::shared_ptr<QXIPParameter>>();
}

// ---- view model

void QXLensAndTransformAdjustVC::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    QXLensAndTransformPanelBase::setViewModel(viewModel);
    // The observers follow the view model's document (setMainModel drops the old ones first).
    if (viewModel && viewModel->mainModel())
        setMainModel(viewModel->mainModel());
    // Comes after setMainModel because the controls are given mainModel(). With no parameters to
    // show, it deletes the controls of the former effect.
    configureControllers();
    configureContainers();
    validateViewToShow();
}

QList<QXNotificationObserverRecord> QXLensAndTransformAdjustVC::notificationObserversForMainModel()
{
    QXEffectPanelsMainModel* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = document ? document->appState() : nullptr;
    // An empty list means that no mode change is observed; the stack is then chosen just by calls
    // such as the one in setViewModel.
    if (!state)
        return {};
    return { QXNotificationObserverRecord::instanceWithTarget(
        this, [this](const QXNotification&) { appTransitPostEntered(); }, QXAppStateService::kQXTransitPostEnterNotification,
        state.get()) };
}

quint64 QXLensAndTransformAdjustVC::toMode() const
{
    QXEffectPanelsMainModel* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = document ? document->appState() : nullptr;
    return state ? state->toMode() : QXModeUnknown;
}

quint64 QXLensAndTransformAdjustVC::currentMode() const
{
    QXEffectPanelsMainModel* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto state = document ? document->appState() : nullptr;
    return state ? state->currentMode() : QXModeUnknown;
}

// ---- controllers

std::function<void(bool)> QXLensAndTransformAdjustVC::highlightedCallback()
{
    // The callback is kept by the controls, so it holds a QPointer and not this, which could
    // dangle.
    QPointer<QXLensAndTransformAdjustVC> weak(this);
    return whileAlive(weak, [](auto* self, bool highlighted) {
        QXEffectPanelsMainModel* document = QXEffectPanelsMainModel::fromObject(self->mainModel());
        const auto state = document ? document->appState() : nullptr;
        // The mode is read at each call, not when the callback is made, so the same code serves
        // both groups and posts nothing in other modes.
        if (!state || !state->isCurrentMode({ QXModeFilterLensCorrection, QXModeFilterTransform }))
            return;
        // The document object goes with the notice so that a listener can tell which document it
        // concerns.
        QXNotificationCenter::defaultCenter().post(kQXSliderViewHighlightedNotification, document->documentObject(),
                                                   { { kHighlightedKey, highlighted } });
    });
}

void QXLensAndTransformAdjustVC::configureGroupControllers(Controllers& controllers, QWidget* container,
                                                           const QList<std::shared_ptr<QXIPParameter>>& parameters,
                                                           bool highlightAll)
{
    // Controls for A, B are re-bound to parameters A, B, but B, A or A, B, C leads to a rebuild.
    // An empty list of controls goes on to the build even if there are no parameters, which gives
    // the container its first layout.
    if (!controllers.isEmpty() && identifiersOf(controllers) == identifiersOf(parameters)) {
        // The same group of another effect: the controls move to its parameters, in place.
        for (qsizetype i = 0; i < controllers.size(); ++i) {
            controllers[i]->setMainModel(mainModel());
            // Equal identifier lists have equal lengths, so i is valid in both. The highlight
            // callback need not be set again, since a control stays with the same identifier.
            controllers[i]->setParameter(parameters[i]);
        }
        return;
    }
    // Another shape of group: binding by position would leave parameters without a control or
    // read past the list, so the stack is made anew.
    for (QXParamViewController* controller : std::as_const(controllers))
        delete controller;
    // The loop leaves dangling pointers in the list, so it is emptied before new controls are
    // added. Deleting a widget also takes it out of its parent and layout.
    controllers.clear();
    for (const auto& parameter : parameters) {
        QXParamViewController* controller = QXParamViewControllersFactory::controllerForParameter(parameter);
        // A parameter without a control is skipped, so the list of controls is shorter than that
        // of parameters and the next call rebuilds the group.
        if (!controller)
            continue;
        // The container now owns the control; the list holds plain pointers, valid until the group
        // is rebuilt or the container is destroyed.
        controller->setParent(container);
        controller->setMainModel(mainModel());
        if (highlightAll || (parameter && parameter->identifier() == kDistortionIdentifier))
            controller->setHighlightedCallback(highlightedCallback());
        // Loaded once the parent, main model and callback are in place, and before
        // configureParamsContainer asks for the row height.
        controller->loadViewIfNeeded();
        controllers.append(controller);
    }
    configureParamsContainer(container, controllers);
}

void QXLensAndTransformAdjustVC::configureControllers()
{
    configureGroupControllers(m_lensVCs, m_lensContainer, lensParams(), false);
    configureGroupControllers(m_transformVCs, m_transformContainer, transformParams(), true);
}

void QXLensAndTransformAdjustVC::configureParamsContainer(QWidget* container, const Controllers& controllers)
{
    // A widget takes just one layout, so the old one has to go before the new one is made.
    // Deleting a layout leaves its widgets alive, and deleting null does nothing.
    delete container->layout();
    auto* stack = new QVBoxLayout(container);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QXParamViewController* controller : controllers) {
        // Fractions are dropped row by row: two rows of 20.5 take 40 here, while sizeHint adds
        // first and allows 41.
        controller->setMinimumHeight(int(controller->rowHeight()));
        stack->addWidget(controller);
    }
    // Takes up the spare height, so the shorter group stays at the top and its rows are not spread
    // out.
    stack->addStretch();
}

void QXLensAndTransformAdjustVC::configureContainers()
{
    // Each container is stacked when its controllers are made (configureGroupControllers) and
    // kept while they are only re-bound.
    for (auto [container, controllers] : { std::pair { m_lensContainer, &m_lensVCs }, std::pair { m_transformContainer, &m_transformVCs } })
        if (!container->layout())
            configureParamsContainer(container, *controllers);
    // sizeHint is computed from the controls, so the surrounding layout has to be told to ask for
    // it again.
    updateGeometry();
}

// ---- which group shows

QWidget* QXLensAndTransformAdjustVC::shownContainer() const
{
    return m_adjustersLayout->currentWidget();
}

void QXLensAndTransformAdjustVC::validateTitleLabel()
{
    // Any mode other than lens correction gives the transform title, including the unknown mode
    // returned without an app state.
    m_titleLabel->setText(QXSLocalization::localizedStringForKey(toMode() == QXModeFilterLensCorrection ? kLensCorrectionTitle
                                                                                                        : kTransformTitle));
}

void QXLensAndTransformAdjustVC::validateViewToShow()
{
    validateTitleLabel();
    // Any other mode leaves the stack that is showing in place.
    const quint64 mode = toMode();
    if (mode == QXModeFilterLensCorrection)
        showLensController();
    else if (mode == QXModeFilterTransform)
        showTransformController();
}

void QXLensAndTransformAdjustVC::showLensController()
{
    m_adjustersLayout->setCurrentWidget(m_lensContainer);
}

void QXLensAndTransformAdjustVC::showTransformController()
{
    m_adjustersLayout->setCurrentWidget(m_transformContainer);
}

void QXLensAndTransformAdjustVC::appTransitPostEntered()
{
    const quint64 mode = toMode();
    // Tested here as well because validateViewToShow sets the title before it looks at the mode;
    // entering an unrelated mode would otherwise change the title.
    if (mode == QXModeFilterLensCorrection || mode == QXModeFilterTransform)
        validateViewToShow();
}

// ---- buttons

void QXLensAndTransformAdjustVC::reset()
{
    // The current mode counts, not the one being entered, so during a transition the group reset
    // may differ from the one on show. In other modes the group stays empty and the loop does
    // nothing.
    const quint64 mode = currentMode();
    QList<std::shared_ptr<QXIPParameter>> group;
    if (mode == QXModeFilterLensCorrection)
        group = lensParams();
    else if (mode == QXModeFilterTransform)
        group = transformParams();
    for (const auto& parameter : group)
        if (parameter)
            parameter->reset();
}

void QXLensAndTransformAdjustVC::resetButtonClicked()
{
    const quint64 mode = currentMode();
    if (mode == QXModeFilterLensCorrection)
        fireEvent(QXEditImageScreenAction::lensCorrectionCancelled());
    else if (mode == QXModeFilterTransform)
        fireEvent(QXEditImageScreenAction::transformCancelled());
    // The event is sent before the parameters change. Outside the two modes no event is sent and
    // reset finds nothing to do.
    reset();
}

void QXLensAndTransformAdjustVC::onReaction(QXButton* sender)
{
    // Read before the reaction is handed over, since handling it may change the mode and with it
    // the event to send.
    const quint64 mode = currentMode();
    if (mode == QXModeFilterLensCorrection)
        fireEvent(QXEditImageScreenAction::lensCorrectionApplied());
    else if (mode == QXModeFilterTransform)
        fireEvent(QXEditImageScreenAction::transformApplied());
    QXEffectPanelsMainModel* document = QXEffectPanelsMainModel::fromObject(mainModel());
    // Without a document, a sender or a handler the click ends here, after the event has been
    // sent.
    if (const auto reaction = document && sender ? document->reaction() : nullptr)
        reaction->reactionIdentifierWithObject(sender->identifier(), {});
}
