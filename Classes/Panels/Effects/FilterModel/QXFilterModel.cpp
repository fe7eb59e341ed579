/*
 * Follows one filter layer and its surroundings on behalf of a filter row. Setting a new layer or
 * main model rebuilds the whole set of subscriptions, whose blocks translate layer, mask,
 * processor and app state events into calls on the common and header observers. State queries read
 * through to the layer or to services reached by way of the document, and fall back to a neutral
 * answer when a link is absent. Actions work on the layer, its parent, the processor or the app
 * state and do not message the observers themselves.
 */
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"

#include "Classes/Commands/QXUIConst.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"
#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Masks/QXDodgeBurnDispatchGroup.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

namespace {
// Shared by isCurrentModeMask(), isToModeBrush() and transitEnded(), so a change to this list
// shifts all three together.
const QList<quint64> kMaskModes { 1, 9, 10 };
const QList<quint64> kFilterModes { 1001, 1002, 1003, 1005, 1006, 1009 };
// The mode removeFilter() switches to when the removed filter was being edited.
constexpr quint64 kHandMode = 2;
} // namespace

QXFilterModel::~QXFilterModel() = default;

QXEffectPanelsMainModel* QXFilterModel::document() const
{
    // The QPointer clears itself when the main model is destroyed, so callers test the result
    // before using it.
    return QXEffectPanelsMainModel::fromObject(m_mainModel.data());
}

void QXFilterModel::setLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (layer == m_layer)
        return;
    m_layer = layer;
    // Subscriptions move to the new layer before observers are told, so whatever they change on it
    // in response is already heard.
    registerObservers();
    notifyAboutChanges();
}

void QXFilterModel::setMainModel(QObject* mainModel)
{
    if (mainModel == m_mainModel.data())
        return;
    m_mainModel = mainModel;
    registerObservers();
    notifyAboutChanges();
}

void QXFilterModel::registerObservers()
{
    // Starts from nothing, so no block tied to the previous layer, mask or document is kept and
    // none is added twice. The blocks capture a bare this, which fits because m_observers holds
    // them and goes away with the model.
    m_observers.clear();
    auto add
        = [this](const QString& name, const void* sender, std::function<void(const QXNotification&)> block) {
              m_observers.emplace_back(name, sender, std::move(block));
          };
    using Common = QXFilterModelCommonObserving;
    using Header = QXFilterModelHeaderObserving;
    if (m_layer) {
        const void* layer = m_layer.get();
        add(QXIPLayer::kQXLayerEffectDidChanged, layer, [this](const QXNotification&) {
            tell<Common>([](Common& o, QXFilterModel* m) { o.filterModelDidChangeEffect(m); });
        });
        add(kQXImageLayerEnableStateDidChange, layer, [this](const QXNotification&) {
            tell<Common>([](Common& o, QXFilterModel* m) { o.filterModelDidChangeEnableState(m); });
        });
        add(kQXImageLayerBlendModeDidChange, layer, [this](const QXNotification&) { notifyAboutChanges(); });
        add(QXIPLayer::kQXEffectListDidChangeSublayersNotification, layer, [this](const QXNotification&) {
            tell<Header>([](Header& o, QXFilterModel* m) { o.filterModelEffectListDidChange(m); });
        });
        add(QXIPLayer::kQXLayerDidChangeNameNotification, layer, [this](const QXNotification&) {
            tell<Header>([](Header& o, QXFilterModel* m) { o.filterModelNameDidChange(m); });
        });
        add(QXLayerState::kQXLayerDidUpdateStateNotification, layer,
            [this](const QXNotification&) { notifyAboutChanges(); });
        // The mask is a sender of its own, apart from the layer, and a layer without one gets no
        // such subscription.
        if (const auto mask = m_layer->mask())
            add(kQXLayerMaskDidChangeNotification, mask.get(),
                [this](const QXNotification& n) { maskDidChange(n); });
    }
    QXEffectPanelsMainModel* doc = document();
    if (const auto processor = doc ? doc->imageProcessor() : nullptr) {
        const void* sender = processor.get();
        // isSelected() compares against the edited layer, so a change of that layer can alter this
        // row even when its own filter was not touched. Mask visibility, border and the general
        // state are therefore all refreshed.
        add(QXRavxProcessor::kQXImageProcessorEditedLayerDidChange, sender, [this](const QXNotification&) {
            tell<Header>([](Header& o, QXFilterModel* m) { o.filterModelNeedsUpdateMaskVisibility(m); });
            tell<Common>([](Common& o, QXFilterModel* m) { o.filterModelUpdateBorder(m); });
            notifyAboutChanges();
        });
        // Both events ask for the immediate thumbnail refresh, not the scheduled one.
        for (const QString& name : { QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange,
                 QXRavxProcessor::kQXImageProcessorImageOrientationDidChange })
            add(name, sender, [this](const QXNotification&) {
                tell<Header>([](Header& o, QXFilterModel* m) { o.filterModelMaskNeedsUpdate(m); });
            });
    }
    if (const auto appState = doc ? doc->appState() : nullptr) {
        const void* sender = appState.get();
        add(QXAppStateService::kQXCollapseAllFiltersNotification, sender, [this](const QXNotification&) {
            tell<Common>([](Common& o, QXFilterModel* m) { o.filterModelCollapseAllFilters(m); });
        });
        add(QXAppStateService::kQXExpandAllFiltersNotification, sender, [this](const QXNotification&) {
            tell<Common>([](Common& o, QXFilterModel* m) { o.filterModelExpandAllFilters(m); });
        });
        add(QXAppStateService::kQXTransitStartNotification, sender,
            [this](const QXNotification&) { transitStarted(); });
        add(QXAppStateService::kQXTransitEndNotification, sender,
            [this](const QXNotification&) { transitEnded(); });
    }
}

void QXFilterModel::maskDidChange(const QXNotification& notification)
{
    using Header = QXFilterModelHeaderObserving;
    // The key's presence decides, not its value: a change that carries it refreshes the thumbnail
    // at once, and other mask changes are scheduled. Mask visibility is checked again in both
    // cases.
    if (notification.userInfo.contains(QXLayerMask::kQXLayerMaskPaintingStarted))
        tell<Header>([](Header& o, QXFilterModel* m) { o.filterModelMaskNeedsUpdate(m); });
    else
        tell<Header>([](Header& o, QXFilterModel* m) { o.filterModelMaskNeedsScheduleUpdate(m); });
    tell<Header>([](Header& o, QXFilterModel* m) { o.filterModelNeedsUpdateMaskVisibility(m); });
}

void QXFilterModel::transitStarted()
{
    // A transition into one of kMaskModes already affects effectInBrushMode() before it has
    // finished, so the row is refreshed at the start. Other transitions send nothing here.
    if (isToModeBrush())
        notifyAboutChanges();
}

void QXFilterModel::transitEnded()
{
    QXEffectPanelsMainModel* doc = document();
    const auto appState = doc ? doc->appState() : nullptr;
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    // Ending up outside the mask modes ends mask editing. If the mode is now 2 and this layer is
    // the edited one, the edited layer is cleared; in mode 9 it stays. A model whose layer is not
    // the edited one leaves the processor alone, so several rows can hear the same event without
    // disturbing each other.
    if (appState && processor && m_layer && !appState->isCurrentMode(kMaskModes)
        && processor->editedLayer() == m_layer)
        processor->setEditedLayer(nullptr);
    tell<QXFilterModelCommonObserving>(
        [](QXFilterModelCommonObserving& o, QXFilterModel* m) { o.filterModelUpdateBorder(m); });
}

// ---- derived state

bool QXFilterModel::layerEnabled() const
{
    return m_layer && m_layer->isEnabled();
}
bool QXFilterModel::hasChanges() const
{
    return m_layer && m_layer->hasChanges();
}
QString QXFilterModel::filterName() const
{
    return m_layer ? m_layer->name() : QString();
}

QString QXFilterModel::blendName() const
{
    if (!m_layer)
        return {};
    const auto mode = m_layer->blendMode();
    return mode ? mode->name() : QString();
}

bool QXFilterModel::blendModeModified() const
{
    return m_layer && m_layer->blendModeModified();
}
bool QXFilterModel::hasMask() const
{
    return m_layer && m_layer->hasMask();
}
bool QXFilterModel::maskIsEmpty() const
{
    // No layer counts as an empty mask, in line with hasMask() giving false then.
    return !m_layer || m_layer->isMaskEmpty();
}

bool QXFilterModel::paintingIsStarted() const
{
    const auto mask = m_layer ? m_layer->mask() : nullptr;
    return mask && mask->paintingStarted();
}

bool QXFilterModel::isSingleViewMode() const
{
    QXEffectPanelsMainModel* doc = document();
    const auto appState = doc ? doc->appState() : nullptr;
    return appState && appState->isSingleViewMode();
}

bool QXFilterModel::isCurrentModeMask() const
{
    QXEffectPanelsMainModel* doc = document();
    const auto appState = doc ? doc->appState() : nullptr;
    return appState && appState->isCurrentMode(kMaskModes);
}

bool QXFilterModel::isToModeBrush() const
{
    QXEffectPanelsMainModel* doc = document();
    const auto appState = doc ? doc->appState() : nullptr;
    return appState && appState->isToMode(kMaskModes);
}

bool QXFilterModel::isSelected() const
{
    QXEffectPanelsMainModel* doc = document();
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    return m_layer && processor && processor->editedLayer() == m_layer;
}

bool QXFilterModel::isDevelopFilter() const
{
    QXEffectPanelsMainModel* doc = document();
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    // The comparison is by identity with the develop layer of the active layer, so a develop layer
    // belonging to some other layer does not count. An active layer that is not a QXIPLayer gives
    // false.
    const auto active = processor ? std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()) : nullptr;
    return m_layer && active && active->developLayer() == m_layer;
}

bool QXFilterModel::isDodgeBurnEffectLayer() const
{
    return m_layer && m_layer->identifier() == QXIPLayer::kQXDodgeBurnLayerIdentifier;
}

bool QXFilterModel::effectInBrushMode() const
{
    // Either the current mode or the one being entered is enough, so the answer holds through the
    // transition and not only after it.
    return isSelected() && (isCurrentModeMask() || isToModeBrush());
}

bool QXFilterModel::isControlActivated() const
{
    // Selection settles the answer whatever the mode is; the mode tests below matter only for a
    // filter that is not being edited.
    if (isSelected())
        return true;
    QXEffectPanelsMainModel* doc = document();
    const auto appState = doc ? doc->appState() : nullptr;
    if (!m_layer || !appState || !appState->isCurrentMode(kFilterModes))
        return false;
    // Both tests must pass: the current mode has to be in kFilterModes and the target mode has to
    // be 1002 or 1005. With 1002 for both, the filter owning the active effect gets true and the
    // others false; with 1001 for both, the answer is false.
    if (appState->isToMode({ 1002, 1005 })) {
        const auto effect = appState->activeFilterModel().topBottomEffect();
        const auto parent = effect ? effect->parent() : nullptr;
        // The cast brings m_layer to its QXParentProtocol base, so both sides compare as pointers
        // to the same base type.
        return parent && parent.get() == static_cast<QXParentProtocol*>(m_layer.get());
    }
    // The settings of the other filter modes name no layer yet.
    return false;
}

// ---- actions

QVariant QXFilterModel::layerObject() const
{
    // A QVariant remembers the exact type put into it, so the pointer goes in as QXLayerProtocol;
    // stored as QXIPLayer it would have a different type for whoever reads it.
    return QVariant::fromValue(std::static_pointer_cast<QXLayerProtocol>(m_layer));
}

std::shared_ptr<QXIPLayer> QXFilterModel::parentLayer() const
{
    if (!m_layer)
        return nullptr;
    // The layer's own parent wins; the processor's active layer is used only when that parent is
    // absent or is not a QXIPLayer. removeFilter() and duplicateFilter() both change the layer
    // found here.
    if (auto parent = std::dynamic_pointer_cast<QXIPLayer>(m_layer->parent()))
        return parent;
    QXEffectPanelsMainModel* doc = document();
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    return processor ? std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()) : nullptr;
}

void QXFilterModel::switchEnable()
{
    if (!m_layer)
        return;
    // The mode's rules run first: a refused mark comes back consumed and the filter stays as
    // it is; the mark has no handler of its own, so an allowed one leaves the switch to us.
    QXEffectPanelsMainModel* doc = document();
    const auto reaction = doc ? doc->reaction() : nullptr;
    if (reaction && reaction->reactionMarkWithObject(QXUIIdFilterEnable, layerObject()))
        return;
    m_layer->setEnabled(!layerEnabled());
}

void QXFilterModel::removeFilter()
{
    // The local copy keeps the layer alive through the removal, even if a notification makes this
    // model take another layer meanwhile.
    const auto layer = m_layer;
    const auto parent = parentLayer();
    if (!layer || !parent)
        return;
    fireEvent(QXEditImageScreenAction::layerRemoved());
    QXEffectPanelsMainModel* doc = document();
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    const auto edited = processor ? processor->editedLayer() : nullptr;
    // Worked out before removeLayer(), while the layer still has its place in the tree. It also
    // covers an edited layer that sits somewhere inside the removed one.
    const bool editedInside = edited && (edited == layer || edited->belongsTo(layer));
    parent->removeLayer(layer);
    if (editedInside) {
        // editedInside can be true only if a processor was found through the document, so neither
        // needs another null test here. Without this step the processor would go on editing a
        // layer that has left the tree.
        processor->setEditedLayer(nullptr);
        if (const auto appState = doc->appState())
            appState->transitStartWithRelease(kHandMode);
    }
}

void QXFilterModel::resetFilter()
{
    const auto layer = m_layer;
    QXEffectPanelsMainModel* doc = document();
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    if (!layer || !processor)
        return;
    // One refresh for the reset's many changes.
    processor->setNotify(false);
    // The document resets the filter (or consumes a mark its rules refuse); without a handler
    // the reset is done here.
    const auto reaction = doc->reaction();
    if (!reaction || !reaction->reactionMarkWithObject(QXUIIdFilterReset, layerObject())) {
        layer->resetEffectsAndBlendMode();
        if (layer->isDevelopLayer())
            processor->clearRavxCache();
    }
    // The block may run after this method has returned. It holds the processor weakly, so a
    // document closed meanwhile is not kept alive and the block then does nothing.
    const std::weak_ptr<QXRavxProcessor> weakProcessor = processor;
    // The name is copied now, so the block needs neither the layer nor this model.
    const QString name = layer->name();
    QXDodgeBurnDispatchGroup::shared().notifyOnQueue(
        nullptr, whileAlive(weakProcessor, [name](const auto& processor) {
            // Notifying has to be on again before the redraw is requested; in the opposite order
            // the request would be made while it is still off.
            processor->setNotify(true);
            processor->setNeedsDisplay();
            fireEvent(QXEditImageScreenAction::filterReset(name));
        }));
}

void QXFilterModel::duplicateFilter()
{
    const auto source = m_layer;
    const auto parent = parentLayer();
    QXEffectPanelsMainModel* doc = document();
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    if (!source || !parent || !processor)
        return;
    // Climbs to the outermost layer, which the provider needs to make the copy. For a filter in
    // layer A inside layer B inside root R, top goes from A to B to R; a parent with no QXIPLayer
    // above it is used as it is.
    std::shared_ptr<QXIPLayer> top = parent;
    while (true) {
        const auto up = std::dynamic_pointer_cast<QXIPLayer>(top->parent());
        if (!up)
            break;
        top = up;
    }
    const auto copy
        = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(source->identifier(), top);
    // A failed copy leaves before the history is touched, so no undo step is recorded for it.
    if (!copy)
        return;
    const auto history = doc->historyManager();
    // The step has to be registered before registration is disabled below, or the duplication
    // itself would be left out of the history too.
    QXIPParameter::registerHistory(
        history, QXRavxProcessor::kDuplicatedActionFormat.arg(source->name()), std::nullopt);
    // The user did one thing: the copy's own steps ("Added Filter") stay out of the history.
    if (history)
        history->setDisableHistoryRegistration(true);
    // The settings are copied before the layer is added, so it enters the tree complete. Passing
    // the source gives the position: a list a, s, b becomes a, s, copy, b when s is duplicated.
    copy->copyParamsFromLayer(source);
    parent->addLayer(copy, source);
    // Must be reached whenever registration was disabled above, otherwise later edits would leave
    // no undo steps.
    if (history)
        history->setDisableHistoryRegistration(false);
}

void QXFilterModel::updateEditedLayer()
{
    QXEffectPanelsMainModel* doc = document();
    const auto processor = doc ? doc->imageProcessor() : nullptr;
    if (!processor || !m_layer)
        return;
    // Works as a toggle: the first call makes this filter the edited one, taking over from another
    // if need be, and a second call leaves no layer edited.
    processor->setEditedLayer(processor->editedLayer() == m_layer ? nullptr : m_layer);
}

void QXFilterModel::collapseAllFilters()
{
    QXEffectPanelsMainModel* doc = document();
    const auto appState = doc ? doc->appState() : nullptr;
    if (appState && appState->isSingleViewMode())
        appState->collapseAllFilters();
}
