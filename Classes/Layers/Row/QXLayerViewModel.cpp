/*
 * Keeps the display flags of one layer row in step with its layer and with the processor's active
 * and edited layers. Processor and layer notifications lead to handlers that read the current
 * state again, compare it with the stored flags and tell the delegate when something differs.
 * Attaching another model or layer recomputes the whole set. The model and the layer are held
 * weakly, so each use locks them first, and a missing one makes the flags that depend on it false.
 */
#include "Classes/Layers/Row/QXLayerViewModel.h"

#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

QXLayerViewModel::QXLayerViewModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
    : m_mainModel(mainModel)
    , m_observedProcessor(mainModel ? mainModel->imageProcessor().get() : nullptr)
{
    observeProcessor();
}

void QXLayerViewModel::setFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    tellDelegate();
}

void QXLayerViewModel::tellDelegate()
{
    if (m_delegate)
        m_delegate->updateWithModel(this);
}

void QXLayerViewModel::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Both the model and its processor are compared, so a model that now has another processor is
    // subscribed to again.
    const auto images = mainModel ? mainModel->imageProcessor() : nullptr;
    if (mainModel == m_mainModel.lock() && images.get() == m_observedProcessor)
        return;
    m_mainModel = mainModel;
    m_observedProcessor = images.get();
    observeProcessor();
    recompute();
    tellDelegate();
}

void QXLayerViewModel::observeProcessor()
{
    // Old subscriptions go first: with no processor to follow, none may remain on the previous
    // one.
    m_processorObservers.clear();
    const auto model = mainModel();
    const auto images = model ? model->imageProcessor() : nullptr;
    if (!images)
        return;
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, images.get(),
                                      [this](const QXNotification&) { activeLayerDidChange(); });
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorEditedLayerDidChange, images.get(),
                                      [this](const QXNotification&) {
                                          const auto model = mainModel();
                                          const auto images = model ? model->imageProcessor() : nullptr;
                                          const auto layer = this->layer();
                                          setEdited(layer && images && images->editedLayer() == layer);
                                      });
}

void QXLayerViewModel::activeLayerDidChange()
{
    const auto model = mainModel();
    const auto images = model ? model->imageProcessor() : nullptr;
    const auto layer = this->layer();
    // The cast turns the layer pointer into the same base type that the processor returns, so the
    // two addresses can be compared.
    const bool selected = layer && images && images->activeLayer().get() == static_cast<QXLayerProtocol*>(layer.get());
    const bool actived = layer && layer->isActive();
    // Selected and actived are stored together and reported once; two setter calls could redraw
    // the row twice.
    if (selected == m_selected && actived == m_actived)
        return;
    m_selected = selected;
    m_actived = actived;
    tellDelegate();
}

void QXLayerViewModel::setLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // The same layer keeps its subscriptions, but its flags are still read again below.
    if (layer != m_layer.lock() || m_layerObservers.empty()) {
        m_layer = layer;
        observeLayer();
    }
    recompute();
    tellDelegate();
}

void QXLayerViewModel::observeLayer()
{
    m_layerObservers.clear();
    const auto layer = this->layer();
    if (!layer)
        return;
    m_layerObservers.emplace_back(kQXImageLayerEnableStateDidChange, layer.get(), [this](const QXNotification&) {
        const auto layer = this->layer();
        if (!layer)
            return;
        // Compared with the stored flags, so a notification that changes neither causes no redraw.
        if (layer->isEnabled() == m_enabled && layer->isActive() == m_actived)
            return;
        m_enabled = layer->isEnabled();
        m_actived = layer->isActive();
        tellDelegate();
    });
    m_layerObservers.emplace_back(kQXLayerMaskDidChangeNotification, layer->mask().get(),
                                  [this](const QXNotification&) { tellDelegate(); });
}

void QXLayerViewModel::recompute()
{
    // Tells nobody: the callers do that after all five flags are set, so the delegate sees a
    // consistent set.
    const auto layer = this->layer();
    const auto model = mainModel();
    const auto images = model ? model->imageProcessor() : nullptr;
    m_enabled = layer && layer->isEnabled();
    m_actived = layer && layer->isActive();
    m_selected = layer && images && images->activeLayer().get() == static_cast<QXLayerProtocol*>(layer.get());
    m_edited = layer && images && images->editedLayer() == layer;
    m_isInitialLayer = layer && images && images->initialLayer()
        && static_cast<QXIPLayer*>(images->initialLayer().get()) == layer.get();
}
