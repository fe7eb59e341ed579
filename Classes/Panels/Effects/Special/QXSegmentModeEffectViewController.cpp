/*
 * Runs the operation button of a filter panel against the document's app state. A click stores the
 * panel's effect where the mode will look for it and then starts a transit; the button's lasting
 * state is set afterwards in appTransitStart, from the mode being entered and the effect stored.
 * Leaving goes through closeOperation, which only sends a reaction mark to the document. Observers
 * on the app state, the image processor and, from the entry into the panel's mode, the history
 * manager tell the panel when to update its button or ask to leave.
 */
#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"

#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXFilterSettingsProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

namespace {
// Modes whose on-canvas control edits the active filter model's top-and-bottom effect.
bool worksThroughActiveFilterModel(quint64 mode)
{
    return mode == QXModeBiColor || mode == QXModeAdjGradient;
}
} // namespace

// The numbers have gaps: 1004, 1007 and 1008 are not filter modes here, so a transit to one of
// them clears the current mode settings in appTransitStart.
const QList<quint64>& QXSegmentModeEffectViewController::filterModes()
{
    static const QList<quint64> modes { 1001, 1002, 1003, 1005, 1006, 1009 };
    return modes;
}

const QList<quint64>& QXSegmentModeEffectViewController::enablingModes()
{
    static const QList<quint64> modes { 2, 1, 9, 10, 1001, 1002, 1003, 1005, 1006, 1009 };
    return modes;
}

// An active layer change closes nothing while one of these is the current mode; in 1001, for
// example, it calls closeOperation.
const QList<quint64>& QXSegmentModeEffectViewController::activeLayerSurvivingModes()
{
    static const QList<quint64> modes { 1, 9, 10 };
    return modes;
}

QXSegmentModeEffectViewController::QXSegmentModeEffectViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
    , m_operationButton(new QXAbstractButton(this))
{
    m_operationButton->setCheckable(false);
    // The button is not checkable, so its pushed state is flipped by hand, and before onOperation,
    // which reads the new state as what the user wants.
    QObject::connect(m_operationButton, &QAbstractButton::clicked, this, [this] {
        m_operationButton->setPushed(!m_operationButton->pushed());
        onOperation(m_operationButton);
    });
}

QXSegmentModeEffectViewController::~QXSegmentModeEffectViewController() = default;

// Null when there is no document model; the callers test for that before using it.
std::shared_ptr<QXAppStateService> QXSegmentModeEffectViewController::appState() const
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    return document ? document->appState() : nullptr;
}

void QXSegmentModeEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    // The old observers go before the base class takes the new view model, because their records
    // name the app state and processor of the document that was current when they were made. They
    // are added again only afterwards, from the document then in place.
    remNotificationObserversForMainModel();
    m_historyObserver.reset();
    QXCustomEffectViewController::setViewModel(viewModel);
    if (mainModel())
        addNotificationObserversForMainModel();
    // Panels are pooled across documents: the button shows this document's mode, not the one
    // its last document was left in.
    if (const auto state = appState()) {
        // During a transit currentMode() holds only QXModeTransit, so the mode being entered
        // counts: on the way to 1003 the button is judged for 1003.
        const quint64 mode = state->currentMode() == QXModeTransit ? state->toMode() : state->currentMode();
        // The mode alone is not enough, since another filter of the same kind may be the one being
        // edited.
        m_operationButton->setPushed(mode == modeForEffect() && modeWorksOnOwnEffect());
        m_operationButton->setEnabled(shouldEnableOperationButton(mode));
    }
}

QList<QXNotificationObserverRecord> QXSegmentModeEffectViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records;
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    if (document) {
        if (const auto state = document->appState())
            records << QXNotificationObserverRecord::instanceWithTarget(this,
                [this](const QXNotification& n) { appTransitStart(n); },
                QXAppStateService::kQXTransitStartNotification, state.get());
        if (const auto processor = document->imageProcessor())
            records << QXNotificationObserverRecord::instanceWithTarget(this,
                [this](const QXNotification& n) { activeLayerDidChange(n); },
                QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, processor.get());
    }
    records << QXCustomEffectViewController::notificationObserversForMainModel();
    return records;
}

bool QXSegmentModeEffectViewController::modeWorksOnOwnEffect() const
{
    const auto state = appState();
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    // Without this test a panel with no effect would match an empty top-and-bottom effect, null
    // being equal to null.
    if (!state || !effect)
        return false;
    if (worksThroughActiveFilterModel(modeForEffect()))
        return state->activeFilterModel().topBottomEffect() == effect;
    const auto settings = state->currentModeFilterSettings();
    return settings && settings->effect() == effect;
}

void QXSegmentModeEffectViewController::onOperation(QXAbstractButton* sender)
{
    const auto state = appState();
    if (!state || !sender)
        return;
    // No new transit starts while one is running. The click has already flipped the button, so
    // flipping it again restores what it showed: off, on by the click, off again.
    if (state->currentMode() == QXModeTransit) {
        sender->setPushed(!sender->pushed());
        return;
    }
    if (!sender->pushed()) {
        closeOperation();
        return;
    }
    const auto model = viewModel();
    const quint64 mode = modeForEffect();
    // The effect must be stored before the transit starts, because appTransitStart compares it
    // with the panel's own to decide whether the button stays pushed.
    if (worksThroughActiveFilterModel(mode))
        state->activeFilterModel().setTopBottomEffect(model ? model->effect() : nullptr);
    else
        state->setCurrentModeFilterSettings(settingsForOperation());
    state->transitStartWithRelease(mode);
}

std::shared_ptr<QXFilterSettingsProtocol> QXSegmentModeEffectViewController::settingsForOperation()
{
    const auto model = viewModel();
    // The first call returns a maker function, such as settingsOf<T>, and the second runs it, so
    // each entry gets a fresh settings object.
    auto settings = effectSettingsClass()();
    settings->setEffect(model ? model->effect() : nullptr);
    settings->setLayer(model ? model->layer() : nullptr);
    return settings;
}

// Leaves the button as it is: appTransitStart releases it once a transit to another mode starts.
// Without a document or reaction nothing happens.
void QXSegmentModeEffectViewController::closeOperation()
{
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    if (const auto reaction = document ? document->reaction() : nullptr)
        reaction->reactionMark(kEscMark);
}

void QXSegmentModeEffectViewController::appTransitStart(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    const quint64 target = state->toMode();
    // Panels of the same mode all come through here, but the button is pushed only on the one
    // whose effect was stored.
    if (target == modeForEffect()) {
        m_operationButton->setPushed(modeWorksOnOwnEffect());
        auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
        const auto processor = document ? document->imageProcessor() : nullptr;
        const auto history = processor ? processor->historyManager() : nullptr;
        // An observer that is already active is kept, so entering the mode again does not register
        // a second one.
        if (history && !m_historyObserver.isActive())
            m_historyObserver = QXNotificationObserver(kQXHistoryCurrentLevelDidChangeNotification, history.get(),
                [guard = QPointer<QXSegmentModeEffectViewController>(this)](const QXNotification& n) {
                    if (guard)
                        guard->historyCurrentLevelDidChange(n);
                });
        return;
    }
    // Between filter modes, say 1001 to 1003, the settings must stay: the panel being entered
    // stored its own in onOperation just before this transit, and clearing would wipe them.
    if (!filterModes().contains(target))
        state->setCurrentModeFilterSettings(nullptr);
    m_operationButton->setPushed(false);
    m_operationButton->setEnabled(shouldEnableOperationButton(target));
    m_historyObserver.reset();
}

void QXSegmentModeEffectViewController::activeLayerDidChange(const QXNotification&)
{
    const auto state = appState();
    if (state && !activeLayerSurvivingModes().contains(state->currentMode()))
        closeOperation();
}

void QXSegmentModeEffectViewController::historyCurrentLevelDidChange(const QXNotification&)
{
    const auto model = viewModel();
    const auto layer = model ? model->layer() : nullptr;
    if (!layer)
        return;
    auto* document = QXEffectPanelsMainModel::fromObject(mainModel());
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto active = processor ? processor->activeIPLayer() : nullptr;
    // The mode may go on only while the active layer is this filter or one of its ancestors;
    // having no active layer counts as having moved away.
    if (!active || !active->isEqualToLayerOrItsAncestors(layer))
        closeOperation();
}
