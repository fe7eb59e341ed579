#pragma once

#include "Frameworks/QXClasses/QXAbstractModel.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/Services/ImageIO/QXExifInfo.h"

#include <memory>
#include <optional>
#include <vector>

class QXRavxProcessor;
class QXLayerProtocol;
class QXImageProcessorViewModel;

// What side panels follow of the document's processor, all optional.
class QXToolbarModelObservingProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void didChangeActiveLayer(QXImageProcessorViewModel*) { }
    virtual void didChangeFiltersCount(QXImageProcessorViewModel*) { }
    virtual void didChangeExifInfo(QXImageProcessorViewModel*) { }
    virtual void didChangeLoadingState(QXImageProcessorViewModel*) { }
};

// An observable view of one processor for panels that should not listen to the
// processor themselves: its active layer, that layer's visible filters and their
// count, the EXIF summary and the loading state.
class QXImageProcessorViewModel : public QXAbstractModel {
public:
    explicit QXImageProcessorViewModel(const std::shared_ptr<QXRavxProcessor>& processor = nullptr);
    ~QXImageProcessorViewModel() override;
    QXImageProcessorViewModel(const QXImageProcessorViewModel&) = delete;
    QXImageProcessorViewModel& operator=(const QXImageProcessorViewModel&) = delete;

    std::shared_ptr<QXRavxProcessor> processor() const { return m_processor; }
    void setProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    std::shared_ptr<QXLayerProtocol> activeLayer() const { return m_activeLayer; }
    void setActiveLayer(const std::shared_ptr<QXLayerProtocol>& layer);
    // The active layer's filters whose hidden flag is off.
    const QXIPLayer::Layers& visibleLayers() const { return m_visibleLayers; }
    // The given list is the active layer's visible sublayers, hidden ones included.
    void setVisibleLayers(const QXIPLayer::Layers& layers);
    // Counted before the hidden filters are left out.
    quint64 filtersCount() const { return m_filtersCount; }
    void setFiltersCount(quint64 count);
    const std::optional<QXExifInfo>& exifInfo() const { return m_exifInfo; }
    void setExifInfo(const std::optional<QXExifInfo>& info);

    std::shared_ptr<QXIPImage> originalPreview() const;
    quint64 loadingState() const;

    static QStringList layerNotifications();

    void onActiveLayerChange(const QXNotification& notification);
    void onActiveLayerContentChange(const QXNotification& notification);
    void onImageProcessorDidUpdate(const QXNotification& notification);

private:
    void subscribeForLayer(const std::shared_ptr<QXLayerProtocol>& layer);
    void unsubscribeFromLayer(const std::shared_ptr<QXLayerProtocol>& layer);
    template <class Send> void tell(Send&& send)
    {
        notifyObserversWithSelector<QXToolbarModelObservingProtocol>(send);
    }

    std::shared_ptr<QXRavxProcessor> m_processor;
    std::shared_ptr<QXLayerProtocol> m_activeLayer;
    QXIPLayer::Layers m_visibleLayers;
    quint64 m_filtersCount = 0;
    std::optional<QXExifInfo> m_exifInfo;
    std::vector<QXNotificationObserver> m_processorObservers;
    std::vector<QXNotificationObserver> m_layerObservers;
};
