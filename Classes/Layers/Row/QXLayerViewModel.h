#pragma once

#include "Platform/QXNotificationObserver.h"

#include <memory>
#include <vector>

class QXIPLayer;
class QXLayerViewModel;
class QXMainModelProtocol;

// The row that draws a layer view model.
class QXLayerViewModelProtocol {
public:
    virtual ~QXLayerViewModelProtocol() = default;
    virtual void updateWithModel(QXLayerViewModel* model) = 0;
};

// The presentation flags of one layer row. Follows the layer and the processor; every flag that
// changes asks the delegate to redraw, a flag set to its own value does nothing.
class QXLayerViewModel {
public:
    explicit QXLayerViewModel(const std::shared_ptr<QXMainModelProtocol>& mainModel = nullptr);

    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);
    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer);
    QXLayerViewModelProtocol* delegate() const { return m_delegate; }
    void setDelegate(QXLayerViewModelProtocol* delegate) { m_delegate = delegate; }

    // The layer is visible.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value) { setFlag(m_enabled, value); }
    // The layer renders: false above the processor's active layer.
    bool actived() const { return m_actived; }
    void setActived(bool value) { setFlag(m_actived, value); }
    // The layer is the processor's active layer.
    bool selected() const { return m_selected; }
    void setSelected(bool value) { setFlag(m_selected, value); }
    // The layer is the processor's edited layer.
    bool edited() const { return m_edited; }
    void setEdited(bool value) { setFlag(m_edited, value); }
    bool isInitialLayer() const { return m_isInitialLayer; }
    bool isOverLayerStateView() const { return m_isOverLayerStateView; }
    void setIsOverLayerStateView(bool value) { setFlag(m_isOverLayerStateView, value); }
    bool isOverBrushButton() const { return m_isOverBrushButton; }
    void setIsOverBrushButton(bool value) { setFlag(m_isOverBrushButton, value); }

private:
    void setFlag(bool& flag, bool value);
    void tellDelegate();
    void observeProcessor();
    void observeLayer();
    void recompute();
    void activeLayerDidChange();

    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    std::weak_ptr<QXIPLayer> m_layer;
    const void* m_observedProcessor = nullptr;
    QXLayerViewModelProtocol* m_delegate = nullptr;
    bool m_enabled = false;
    bool m_actived = false;
    bool m_selected = false;
    bool m_edited = false;
    bool m_isInitialLayer = false;
    bool m_isOverLayerStateView = false;
    bool m_isOverBrushButton = false;
    std::vector<QXNotificationObserver> m_processorObservers;
    std::vector<QXNotificationObserver> m_layerObservers;
};
