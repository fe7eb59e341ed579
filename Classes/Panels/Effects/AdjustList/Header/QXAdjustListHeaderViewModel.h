/*
 * Declares the state and actions of a filter row's header and the messages it sends. The view
 * model stands between a filter model, which it observes, and its own observers. General changes
 * go out through notifyAboutChanges, after which observers read the getters, while events that
 * call for a particular reaction have a message of their own, sent through tell. It also hears
 * when the filter menu closes, which releases the name button.
 */
#pragma once

#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuStateHandler.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModelObserving.h"
#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"

#include <QString>

#include <memory>

class QXFilterModel;
class QXAdjustListHeaderViewModel;

// What the header's two observers (the row's view model and the header controller) hear.
class QXAdjustListHeaderViewModelObserving : public virtual QXAbstractModelObservingProtocol {
public:
    // The empty defaults let an observer override just the messages it needs; the header
    // controller, for one, leaves out those for expanding and for showing the filter menu.
    virtual void filterHeaderViewModelHasChanges(QXAdjustListHeaderViewModel*) { }
    virtual void filterHeaderViewModelExpand(QXAdjustListHeaderViewModel*) { }
    virtual void filterHeaderViewModelMaskScheduleUpdate(QXAdjustListHeaderViewModel*) { }
    virtual void filterHeaderViewModelShowMenu(QXAdjustListHeaderViewModel*) { }
    virtual void filterHeaderViewModelShowBrushMenu(QXAdjustListHeaderViewModel*) { }
};

// The view model of a filter row's 37-point header over the row's filter model: which buttons
// show (on hover or selection; never the enable or brush button of the develop filter, no
// brush button on a disabled or dodge-and-burn filter), the name, the mask thumbnail.
class QXAdjustListHeaderViewModel : public QXAbstractViewModel,
                                    public QXFilterModelCommonObserving,
                                    public QXFilterModelHeaderObserving,
                                    public QXFilterMenuStateHandler {
public:
    QXAdjustListHeaderViewModel() = default;
    ~QXAdjustListHeaderViewModel() override;

    std::shared_ptr<QXFilterModel> model() const { return m_model; }
    void setModel(const std::shared_ptr<QXFilterModel>& model);

    bool mouseOver() const { return m_mouseOver; }
    // Setting the same value again is ignored, so repeated hover events cause no refresh.
    void setMouseOver(bool over);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString filterName() const { return m_filterName; }
    // True hides the brush button.
    bool canEnterBrushMode() const { return m_canEnterBrushMode; }
    bool inBrushMode() const { return m_inBrushMode; }
    bool enableButtonHidden() const { return m_enableButtonHidden; }
    bool showingMask() const { return m_showingMask; }
    bool nameButtonPushed() const { return m_nameButtonPushed; }
    bool lockHidden() const { return m_lockHidden; }
    bool hasChanges() const;
    bool layerEnabled() const;

    // Opens nothing itself: it marks the name button as pushed and asks the observers to show the
    // menu.
    void showMenuAction();
    void swithExpandStateAction();
    void switchEnableStateAction();
    void resetFilterAction();
    void removeFilterAction();
    void duplicateFilterAction();
    void clickOnBrushMenuAction();
    void viewDidLoad();

    // QXFilterMenuStateHandler
    void filterMenuDidClose(QXFilterMenuController*) override;

    // the filter model
    void handleChangesWith(QXAbstractModel*) override;
    // The enable state helps decide whether the brush button shows, so the flags are worked out
    // again; that also notifies the observers, which then reread layerEnabled.
    void filterModelDidChangeEnableState(QXFilterModel*) override { validateHighlight(); }
    void filterModelNameDidChange(QXFilterModel*) override;
    void filterModelDidChangeEffect(QXFilterModel*) override;
    void filterModelMaskNeedsUpdate(QXFilterModel*) override;
    void filterModelNeedsUpdateMaskVisibility(QXFilterModel*) override;
    void filterModelMaskNeedsScheduleUpdate(QXFilterModel*) override;

    void validateHighlight();

private:
    void updateMask();
    // Calls send with each observer of this type and this view model. The callable is captured by
    // reference, so this relies on the notification being delivered before tell returns.
    template <class Send> void tell(Send send)
    {
        notifyObserversWithSelector<QXAdjustListHeaderViewModelObserving>(
            [this, &send](QXAdjustListHeaderViewModelObserving& o) { send(o, this); });
    }

    // Observed for as long as it is held: setModel moves the registration and the destructor
    // removes it.
    std::shared_ptr<QXFilterModel> m_model;
    bool m_mouseOver = false;
    bool m_expanded = false;
    QString m_filterName;
    // Starts true, as does m_enableButtonHidden, so both buttons stay hidden until
    // validateHighlight finds the row hovered or selected.
    bool m_canEnterBrushMode = true;
    bool m_inBrushMode = false;
    bool m_enableButtonHidden = true;
    bool m_showingMask = false;
    // True from showMenuAction until filterMenuDidClose.
    bool m_nameButtonPushed = false;
    bool m_lockHidden = true;
};
