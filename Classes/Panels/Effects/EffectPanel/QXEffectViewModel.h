#pragma once

#include "Classes/Panels/Effects/FilterModel/QXFilterModelObserving.h"
#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"
#include "Platform/QXNotificationObserver.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <vector>

class QXFilterModel;
class QXIPEffect;
class QXIPLayer;
class QXEffectViewModel;

// What an effect panel hears of its view model (all optional).
class QXEffectViewModelObservingProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void effectViewModelEffectParameterDidChange(QXEffectViewModel*, const QVariantMap&) { }
    virtual void effectViewModelEffectDidResetParams(QXEffectViewModel*) { }
    virtual void effectViewModelLayerEnableStateDidChange(QXEffectViewModel*) { }
    virtual void effectViewModelEditedLayerDidChange(QXEffectViewModel*) { }
};

// Ties an effect panel to its effect, the filter's layer, the filter model and the document,
// turns their notifications into messages to the panel, and works out which parameter
// controls are disabled: all of them while the filter is off, else those whose hidden
// condition holds. Everything it refers to is held weakly.
class QXEffectViewModel : public QXAbstractViewModel, public QXFilterModelCommonObserving {
public:
    explicit QXEffectViewModel(QObject* mainModel = nullptr);
    ~QXEffectViewModel() override;

    QObject* mainModel() const { return m_mainModel.data(); }
    void setMainModel(QObject* mainModel);
    std::shared_ptr<QXFilterModel> filterModel() const { return m_filterModel.lock(); }
    void setFilterModel(const std::shared_ptr<QXFilterModel>& filterModel);
    std::shared_ptr<QXIPEffect> effect() const { return m_effect.lock(); }
    void setEffect(const std::shared_ptr<QXIPEffect>& effect);
    std::shared_ptr<QXIPLayer> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<QXIPLayer>& layer) { m_layer = layer; }

    bool isDisabled() const;
    // Posts "QXEffectParamDisableNotificationName" for every parameter of the effect.
    void validateAndNotifyEffectChildsEnabledState();

    void filterModelDidChangeEnableState(QXFilterModel*) override
    {
        validateAndNotifyEffectChildsEnabledState();
    }

private:
    template <class Send> void tell(Send send)
    {
        notifyObserversWithSelector<QXEffectViewModelObservingProtocol>(
            [this, &send](QXEffectViewModelObservingProtocol& o) { send(o, this); });
    }
    void observeDocument();
    void observeEffect();

    QPointer<QObject> m_mainModel;
    std::weak_ptr<QXFilterModel> m_filterModel;
    const QXFilterModel* m_observedFilterModel = nullptr;
    std::weak_ptr<QXIPEffect> m_effect;
    const void* m_effectIdentity = nullptr;
    std::weak_ptr<QXIPLayer> m_layer;
    QXNotificationObserver m_editedLayerObserver;
    std::vector<QXNotificationObserver> m_effectObservers;
};
