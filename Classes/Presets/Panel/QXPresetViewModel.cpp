/*
 * Turns notifications of one document into calls on the preset panel and remembers the selected
 * preset. setMainModel subscribes to the document, its processor and its app state, then configure
 * passes on the processor's active layer; setActiveLayer subscribes to that layer and in turn
 * picks the transform layer. Each stage drops its old observers before it takes new ones, and the
 * blocks pass through relay to reach the panel. Layers are held weakly, so watching one does not
 * keep it alive.
 */
#include "Classes/Presets/Panel/QXPresetViewModel.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Layers/QXLayerMenuController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "QXCore/Services/Presets/QXPresetModelProtocol.h"

// The blocks capture a plain this. The observers are declared after the model and layer pointers,
// so they are destroyed before them; keep that order when adding members.
QXPresetViewModel::~QXPresetViewModel() = default;

void QXPresetViewModel::reactionOverlayPresetButton()
{
    // The menu controller is looked up at each click rather than kept; if the document has none,
    // the click does nothing.
    if (QXLayerMenuController* menu = QXLayerMenuController::layerMenuControllerForDocument(m_mainModel))
        menu->addAdjustmentLayerActionShowEffectListController(false);
}

void QXPresetViewModel::reactionPresetSelect()
{
    if (!m_mainModel)
        return;
    // A document without a reaction object is passed over silently, as is a missing document.
    if (const auto reaction = m_mainModel->reaction())
        reaction->reactionMark(kPresetSelectMark);
}

void QXPresetViewModel::selectPreset(const QXPresetModelProtocol* preset)
{
    // Copies the UUID, so the preset need not outlive the call; null clears the selection. Nothing
    // is relayed and no layer is changed.
    m_selectedPresetUUID = preset ? std::optional<QString>(preset->uuid()) : std::nullopt;
}

// ---- derived answers

std::shared_ptr<QXAppStateService> QXPresetViewModel::appState() const
{
    // Null without a document. The yes or no questions below build on this and answer false when
    // there is no state.
    return m_mainModel ? m_mainModel->appState() : nullptr;
}

std::shared_ptr<QXRavxProcessor> QXPresetViewModel::imageProcessor() const
{
    return m_mainModel ? m_mainModel->imageProcessor() : nullptr;
}

bool QXPresetViewModel::isAnimating() const
{
    const auto state = appState();
    return state && state->isAnimating();
}

bool QXPresetViewModel::isPresetsVisible() const
{
    const auto state = appState();
    return state && state->isPresetsVisible();
}

bool QXPresetViewModel::isNeedValidatePresetGroup() const
{
    const auto state = appState();
    return state && state->needValidatePresetGroup;
}

bool QXPresetViewModel::isFromOnboarding() const
{
    const auto state = appState();
    // Both parts are needed: mode 99 with user level 0 still answers false.
    return state && state->fromMode() == kOnboardingMode && state->userLevel() != 0;
}

bool QXPresetViewModel::shouldUpdateThumbnails() const
{
    const auto processor = imageProcessor();
    // States 0 to 2 answer false and 3 is the first that allows thumbnails; no processor also
    // answers false.
    return processor && processor->loadedImageState() > 2;
}

bool QXPresetViewModel::worksOnDocumentProcessor() const
{
    const auto state = appState();
    const auto processor = imageProcessor();
    if (!state || !processor)
        return false;
    // No working processor set yet means nothing renders elsewhere either.
    const auto working = state->workingProcessor();
    // A working processor of another type casts to null, and as the document's processor is not
    // null here, the comparison then gives false.
    return !working || std::dynamic_pointer_cast<QXRavxProcessor>(working) == processor;
}

// ---- lifecycle

void QXPresetViewModel::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Setting the same document again keeps the subscriptions and does not arm the first-update
    // observer a second time.
    if (mainModel == m_mainModel)
        return;
    // The old document's observers go before m_mainModel changes, so none of its notifications is
    // relayed as if it came from the new one. That includes a first update that never arrived.
    m_documentObservers.clear();
    m_firstUpdateObserver.reset();
    m_mainModel = mainModel;
    if (m_mainModel) {
        const auto processor = m_mainModel->imageProcessor();
        const auto state = m_mainModel->appState();
        const void* document = m_mainModel->documentObject();
        const void* processorSender = processor.get();
        const void* stateSender = state.get();
        // A null sender is skipped. A processor or state that appears later is therefore not
        // observed until a different main model is set.
        const auto add = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> block) {
            if (sender)
                m_documentObservers.emplace_back(name, sender, std::move(block));
        };
        using O = QXPresetViewModelObservingProtocol;
        // Wraps a protocol method in a block that drops the notification. The call through the
        // member pointer is still virtual, so the panel's override runs.
        const auto simple = [this](void (O::*method)(QXPresetViewModel*)) {
            return [this, method](const QXNotification&) { relay([method](O& o, QXPresetViewModel* m) { (o.*method)(m); }); };
        };
        // The same with the notification passed on. It is captured by reference, so the observers
        // have to be called before the block returns; do not make this relay deferred.
        const auto withInfo = [this](void (O::*method)(QXPresetViewModel*, const QXNotification&)) {
            return [this, method](const QXNotification& n) {
                relay([method, &n](O& o, QXPresetViewModel* m) { (o.*method)(m, n); });
            };
        };
        add(kPresetsPanelDidChangeVisibilityNotification, document, simple(&O::presetPanelVisibilityChanged));
        add(QXRavxProcessor::kQXImageProcessorImageDidLoad, processorSender, simple(&O::processorImageDidLoad));
        add(QXRavxProcessor::kQXImageProcessorLayersArrangementDidChange, processorSender,
            simple(&O::layerArrangementDidChange));
        // Filtered, unlike its neighbours: while a tool mode works on another processor, a change
        // of the document's active layer is not relayed. The model's own m_activeLayer is not
        // updated here either.
        add(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, processorSender, [this](const QXNotification&) {
            if (worksOnDocumentProcessor())
                relay([](O& o, QXPresetViewModel* m) { o.processorDidChangeActiveLayer(m); });
        });
        add(kQXHistoryStateDidRestoreNotification, processorSender, withInfo(&O::historyStateDidRestore));
        add(QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange, processorSender,
            simple(&O::cropDescriptionDidChange));
        add(QXRavxProcessor::kQXImageProcessorImageOrientationDidChange, processorSender,
            simple(&O::orientationDidChange));
        add(QXAppStateService::kQXTopbarPresetsVisibleChangeStateNotification, stateSender,
            withInfo(&O::adjustPresetsVisibility));
        add(QXKeyEventService::QXKeyLeftOrRightArrowDidPressNotification, stateSender,
            withInfo(&O::leftOrRightArrowDidPress));
        add(QXAppStateService::QXPresetsShowGroupsPopoverNotification, stateSender, simple(&O::showGroupsPopover));
        // A switch to a tool's own processor is kept back; the switch back to the document's
        // processor, or to none, is relayed.
        add(QXAppStateService::kQXWorkingProcessorDidChange, stateSender, [this](const QXNotification&) {
            if (worksOnDocumentProcessor())
                relay([](O& o, QXPresetViewModel* m) { o.workingProcessorDidChange(m); });
        });
        add(QXUIReaction::QXKeySelectPresetByIndexNotification, stateSender,
            withInfo(&O::selectPresetByIndexNotification));
        add(QXUIReaction::QXKeySelectPresetGroupByIDNotification, stateSender,
            withInfo(&O::selectPresetByGroupIDNotification));
        // Stored apart from the list so that it can be ended alone after one update, hence its own
        // check for a missing sender.
        if (processorSender)
            // Only the first update after the document came is relayed.
            m_firstUpdateObserver = QXNotificationObserver(QXRavxProcessor::kQXImageProcessorDidUpdate, processorSender,
                                                           [this](const QXNotification&) {
                                                               m_firstUpdateObserver.reset();
                                                               relay([](O& o, QXPresetViewModel* m) { o.processorDidUpdate(m); });
                                                           });
    }
    configure();
}

void QXPresetViewModel::configure()
{
    // With no document or processor this passes null, which lets go of the previous layer and its
    // observers.
    const auto processor = imageProcessor();
    setActiveLayer(processor ? processor->activeIPLayer() : nullptr);
}

void QXPresetViewModel::setActiveLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // The same live layer, or null when none is held, returns here: the observers stay and the
    // transform layer is not looked up again.
    if (layer == m_activeLayer.lock() && !m_activeLayer.expired() == bool(layer))
        return;
    m_layerObservers.clear();
    // The selected UUID is not refreshed for the new layer; it keeps its value until selectPreset
    // or a preset notification sets it.
    m_activeLayer = layer;
    if (layer) {
        using O = QXPresetViewModelObservingProtocol;
        // The block is stored in m_layerObservers, so capturing the shared pointer would keep the
        // layer alive for as long as it is watched.
        const std::weak_ptr<QXIPLayer> weak = layer;
        const auto presetChanged = whileAlive(
            weak, [this](const auto& held, const QXNotification& notification) {
                // An empty UUID becomes nullopt, so "no preset" has a single form. It is stored
                // before the relay so that the panel reads the new value.
                m_selectedPresetUUID = held->presetUUID().isEmpty()
                    ? std::nullopt
                    : std::optional<QString>(held->presetUUID());
                relay(
                    [&notification](O& o, QXPresetViewModel* m) { o.layerPresetDidChange(m, notification); });
            });
        // Set and reset share one block because it reads the layer's present UUID instead of
        // relying on which notification came.
        m_layerObservers.emplace_back(QXIPLayer::kQXLayerPresetDidSet, layer.get(), presetChanged);
        m_layerObservers.emplace_back(QXIPLayer::kQXLayerPresetDidReset, layer.get(), presetChanged);
        m_layerObservers.emplace_back(QXIPLayer::kQXLayerDidChangeScaleTextureNotification, layer.get(),
                                      [this](const QXNotification&) {
                                          relay([](O& o, QXPresetViewModel* m) { o.layerDidChangeScaleTexture(m); });
                                      });
        m_layerObservers.emplace_back(kQXImageLayerEffectsAmountDidChange, layer.get(), [this](const QXNotification&) {
            relay([](O& o, QXPresetViewModel* m) { o.layerPresetAmountDidChange(m); });
        });
    }
    const auto processor = imageProcessor();
    // Without an active layer the transform observer is dropped as well, even if the processor
    // still has texture layers.
    setTransformLayer(processor && layer ? processor->getLastTextureLayer() : nullptr);
}

void QXPresetViewModel::setTransformLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // A weak pointer reads null both when no layer was set and when the layer has died. isActive()
    // tells the two apart, so null after a dead layer still goes on to drop the old observer.
    if (layer == m_transformLayer.lock() && m_transformObserver.isActive() == bool(layer))
        return;
    m_transformObserver.reset();
    m_transformLayer = layer;
    if (layer)
        m_transformObserver = QXNotificationObserver(QXIPLayer::kQXLayerDidChangeTransformNotification, layer.get(),
                                                     [this](const QXNotification&) {
                                                         relay([](QXPresetViewModelObservingProtocol& o,
                                                                  QXPresetViewModel* m) { o.layerDidChangeTransform(m); });
                                                     });
}
