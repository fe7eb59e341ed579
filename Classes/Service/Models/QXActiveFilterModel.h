#pragma once

#include "Frameworks/QXClasses/QXAbstractModel.h"
#include "Platform/QXNotificationObserver.h"

#include <memory>

class QXIPEffect;
class QXActiveFilterModel;

// What observers of the active on-canvas effect are told.
class QXActiveFilterModelProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void topBottomEffectDidChange(QXActiveFilterModel*) { }
    virtual void topBottomParamDidChange(QXActiveFilterModel*) { }
};

// Names the effect of the document whose on-canvas top-and-bottom control is
// active (held weakly: a removed filter ends it). Held by the app state.
class QXActiveFilterModel : public QXAbstractModel {
public:
    QXActiveFilterModel() = default;
    ~QXActiveFilterModel() override = default;

    std::shared_ptr<QXIPEffect> topBottomEffect() const { return m_topBottomEffect.lock(); }
    // A new effect moves the parameter observation to it and tells the observers.
    void setTopBottomEffect(const std::shared_ptr<QXIPEffect>& effect);

private:
    std::weak_ptr<QXIPEffect> m_topBottomEffect;
    const void* m_observedEffect = nullptr;
    QXNotificationObserver m_parameterObserver;
};
