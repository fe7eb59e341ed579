/*
 * Mirrors the state of one processor for observers: notifications from the processor and from its
 * active layer end in setters that compare, store and then tell. A new active layer moves the
 * layer subscriptions and rebuilds the filter list, whose unfiltered length becomes the filter
 * count. The loading state and the original preview are not stored but read from the processor on
 * request.
 */
#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"

#include "QXCore/ImageProcessing/QXRavxProcessor.h"

namespace {

// Layers post with their most-derived address as the sender.
const void* senderOf(const std::shared_ptr<QXLayerProtocol>& layer) { return dynamic_cast<const void*>(layer.get()); }

QXIPLayer::Layers visibleSublayersOf(const std::shared_ptr<QXLayerProtocol>& layer)
{
    // A null layer, or one that is not a QXIPLayer, gives an empty list, which brings the filter
    // count to 0.
    const auto ipLayer = std::dynamic_pointer_cast<QXIPLayer>(layer);
    return ipLayer ? ipLayer->visibleLayers() : QXIPLayer::Layers();
}

} // namespace

QXImageProcessorViewModel::QXImageProcessorViewModel(const std::shared_ptr<QXRavxProcessor>& processor)
{
    setProcessor(processor);
}

QXImageProcessorViewModel::~QXImageProcessorViewModel() = default;

QStringList QXImageProcessorViewModel::layerNotifications()
{
    return { QXIPLayer::kQXLayerEffectDidChanged, kQXLayerDidChangeSublayersNotification };
}

void QXImageProcessorViewModel::setProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    if (processor == m_processor)
        return;
    // The old subscriptions go before the processor is replaced, so the handlers below hear from
    // one processor at a time.
    m_processorObservers.clear();
    m_processor = processor;
    if (m_processor) {
        const void* sender = m_processor.get();
        auto onUpdate = [this](const QXNotification& n) { onImageProcessorDidUpdate(n); };
        m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorActiveLayerDidChange, sender,
            [this](const QXNotification& n) { onActiveLayerChange(n); });
        m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorDidUpdate, sender, onUpdate);
        m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorImageDidLoad, sender, onUpdate);
    }
    // Read at once, because notifications tell only of later changes. Without a processor the
    // layer becomes null and the EXIF summary empty.
    setActiveLayer(m_processor ? m_processor->activeLayer() : nullptr);
    setExifInfo(m_processor ? m_processor->exifInfo() : std::nullopt);
}

void QXImageProcessorViewModel::onActiveLayerChange(const QXNotification&)
{
    if (m_processor)
        setActiveLayer(m_processor->activeLayer());
}

void QXImageProcessorViewModel::onActiveLayerContentChange(const QXNotification&)
{
    setVisibleLayers(visibleSublayersOf(m_activeLayer));
}

void QXImageProcessorViewModel::onImageProcessorDidUpdate(const QXNotification&)
{
    if (m_processor)
        setExifInfo(m_processor->exifInfo());
    // Always sent: the loading state is read from the processor, not kept here.
    tell([this](auto& o) { o.didChangeLoadingState(this); });
}

void QXImageProcessorViewModel::setActiveLayer(const std::shared_ptr<QXLayerProtocol>& layer)
{
    if (layer == m_activeLayer)
        return;
    // Both layers share m_layerObservers, so the old entries must be cleared before the new layer
    // subscribes; the other way round would wipe the new subscriptions.
    unsubscribeFromLayer(m_activeLayer);
    m_activeLayer = layer;
    subscribeForLayer(m_activeLayer);
    setVisibleLayers(visibleSublayersOf(m_activeLayer));
    if (m_processor)
        setExifInfo(m_processor->exifInfo());
    // Sent last, so an observer that reads the filters or the EXIF summary in this call gets those
    // of the new layer.
    tell([this](auto& o) { o.didChangeActiveLayer(this); });
}

void QXImageProcessorViewModel::setVisibleLayers(const QXIPLayer::Layers& layers)
{
    // Compared with the filtered list, so a filter that was hidden or shown is taken up.
    if (layers == m_visibleLayers)
        return;
    m_visibleLayers.clear();
    for (const auto& layer : layers)
        if (layer && !layer->hidden())
            m_visibleLayers.append(layer);
    // Uses the given list, not the filtered one: with 5 layers of which 2 are hidden,
    // m_visibleLayers holds 3 and the count is 5.
    setFiltersCount(quint64(layers.size()));
}

void QXImageProcessorViewModel::setFiltersCount(quint64 count)
{
    if (count == m_filtersCount)
        return;
    m_filtersCount = count;
    tell([this](auto& o) { o.didChangeFiltersCount(this); });
}

void QXImageProcessorViewModel::setExifInfo(const std::optional<QXExifInfo>& info)
{
    if (info == m_exifInfo)
        return;
    m_exifInfo = info;
    tell([this](auto& o) { o.didChangeExifInfo(this); });
}

std::shared_ptr<QXIPImage> QXImageProcessorViewModel::originalPreview() const
{
    return m_processor ? m_processor->originalLowResImage() : nullptr;
}

quint64 QXImageProcessorViewModel::loadingState() const { return m_processor ? m_processor->loadedImageState() : 0; }

void QXImageProcessorViewModel::subscribeForLayer(const std::shared_ptr<QXLayerProtocol>& layer)
{
    if (!layer)
        return;
    for (const QString& name : layerNotifications())
        m_layerObservers.emplace_back(name, senderOf(layer), [this](const QXNotification& n) { onActiveLayerContentChange(n); });
}

void QXImageProcessorViewModel::unsubscribeFromLayer(const std::shared_ptr<QXLayerProtocol>& layer)
{
    if (layer)
        m_layerObservers.clear();
}
