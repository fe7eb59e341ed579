#pragma once

#include "Classes/Panels/Effects/FilterModel/QXFilterModelObserving.h"
#include "Frameworks/QXClasses/QXAbstractModel.h"
#include "Platform/QXNotificationObserver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QXIPLayer;
class QXEffectPanelsMainModel;

// The model of one filter row: it follows one filter (an adjustment sublayer of the active
// layer), its mask, the document's processor and app state, turns their notifications into
// messages to the row's parts, and carries the actions on the filter. It keeps no values:
// every property reads the layer, the processor or the app state.
class QXFilterModel : public QXAbstractModel {
public:
    QXFilterModel() = default;
    ~QXFilterModel() override;

    std::shared_ptr<QXIPLayer> layer() const { return m_layer; }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer);
    QObject* mainModel() const { return m_mainModel.data(); }
    void setMainModel(QObject* mainModel);

    // Derived state.
    bool layerExists() const { return m_layer != nullptr; }
    bool layerEnabled() const;
    bool hasChanges() const;
    QString filterName() const;
    QString blendName() const;
    bool blendModeModified() const;
    bool hasMask() const;
    bool maskIsEmpty() const;
    bool paintingIsStarted() const;
    bool isSingleViewMode() const;
    bool isCurrentModeMask() const;
    bool isToModeBrush() const;
    bool isSelected() const;
    bool isDevelopFilter() const;
    bool isDodgeBurnEffectLayer() const;
    bool effectInBrushMode() const;
    bool isControlActivated() const;

    // Actions.
    // The document's rules decide first; the layer records "%@: Enabled" / "%@: Disabled".
    void switchEnable();
    void removeFilter();
    void resetFilter();
    // One undo step "%@: Duplicated"; the copy lands directly after the source.
    void duplicateFilter();
    void updateEditedLayer();
    void collapseAllFilters();

private:
    QXEffectPanelsMainModel* document() const;
    void registerObservers();
    template <class Protocol, class Send> void tell(Send send)
    {
        notifyObserversWithSelector<Protocol>([this, &send](Protocol& observer) { send(observer, this); });
    }
    void transitStarted();
    void transitEnded();
    void maskDidChange(const QXNotification& notification);
    std::shared_ptr<QXIPLayer> parentLayer() const;
    // The layer as the command layer takes it.
    QVariant layerObject() const;

    std::shared_ptr<QXIPLayer> m_layer;
    QPointer<QObject> m_mainModel;
    std::vector<QXNotificationObserver> m_observers;
};
