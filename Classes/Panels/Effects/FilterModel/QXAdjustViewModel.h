#pragma once

#include "Classes/Panels/Effects/FilterModel/QXFilterModelObserving.h"
#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"

#include <QString>

#include <memory>

class QXFilterModel;
class QXAdjustViewModel;

// What the tool part of a filter row hears of its view model.
class QXAdjustViewModelObserving : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void adjustViewModelNeedsShowMenu(QXAdjustViewModel*) { }
    virtual void adjustViewModelHasChanges(QXAdjustViewModel*) { }
    // The filter's effects changed: the tool part rebuilds its panels.
    virtual void adjustViewModelNeedsReload(QXAdjustViewModel*) { }
};

// The view model of a filter row's tool part over its filter model: the Delete and Reset
// buttons show while the pointer is over an enabled filter (Reset only when it has changes),
// and the blend label while the blend mode was changed.
class QXAdjustViewModel : public QXAbstractViewModel,
                          public QXFilterModelCommonObserving,
                          public QXFilterModelHeaderObserving {
public:
    QXAdjustViewModel() = default;
    ~QXAdjustViewModel() override;

    std::shared_ptr<QXFilterModel> model() const { return m_model; }
    void setModel(const std::shared_ptr<QXFilterModel>& model);

    bool mouseOver() const { return m_mouseOver; }
    void setMouseOver(bool over);
    bool resetButtonHidden() const { return m_resetButtonHidden; }
    bool removeButtonHidden() const { return m_removeButtonHidden; }
    bool showBlendMode() const { return m_showBlendMode; }
    QString blendName() const { return m_blendName; }
    bool isEnabled() const;

    void removeFilterAction();
    void resetFilterAction();
    void showMenuAction();

    // QXFilterModel observing
    void handleChangesWith(QXAbstractModel* model) override;
    void filterModelDidChangeEffect(QXFilterModel*) override;
    void filterModelDidChangeEnableState(QXFilterModel*) override;
    void filterModelEffectListDidChange(QXFilterModel*) override;

private:
    void validateToolsVisibility();
    template <class Send> void tell(Send send)
    {
        notifyObserversWithSelector<QXAdjustViewModelObserving>(
            [this, &send](QXAdjustViewModelObserving& o) { send(o, this); });
    }

    std::shared_ptr<QXFilterModel> m_model;
    bool m_mouseOver = false;
    bool m_resetButtonHidden = true;
    bool m_removeButtonHidden = true;
    bool m_showBlendMode = false;
    QString m_blendName;
};
