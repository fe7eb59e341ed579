/*
 * Derives what a row's header shows from its filter model and passes the header's clicks on. Model
 * notifications and the hover and expansion setters refresh the cached flags and then notify the
 * observers, which read them back through the getters; hasChanges and layerEnabled ask the model
 * on each call instead. Actions that alter the filter go to the model, while those that need a
 * view or the row go to the observers through tell. Without a model the name is empty and the
 * model's actions do nothing.
 */
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderViewModel.h"

#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"

QXAdjustListHeaderViewModel::~QXAdjustListHeaderViewModel()
{
    // The filter model is shared and may outlive this object, so it must not keep a pointer to it.
    if (m_model)
        m_model->removeObserver(this);
}

void QXAdjustListHeaderViewModel::setModel(const std::shared_ptr<QXFilterModel>& model)
{
    if (!qxReplaceObservedModel(m_model, model, this))
        return;
    // Called directly so that the cached flags match the new model at once, without waiting for
    // its first change. A null model resets them in the same way.
    handleChangesWith(m_model.get());
}

bool QXAdjustListHeaderViewModel::hasChanges() const
{
    return m_model && m_model->hasChanges();
}

bool QXAdjustListHeaderViewModel::layerEnabled() const
{
    return m_model && m_model->layerEnabled();
}

void QXAdjustListHeaderViewModel::setMouseOver(bool over)
{
    if (over == m_mouseOver)
        return;
    m_mouseOver = over;
    validateHighlight();
}

void QXAdjustListHeaderViewModel::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    notifyAboutChanges();
}

// Works out which buttons show and always notifies, so callers need not do it themselves. The
// brush button shows only on an enabled filter that is hovered or selected and is neither develop
// nor dodge-and-burn. For example, a hovered but disabled filter gets m_canEnterBrushMode true and
// m_enableButtonHidden false: the brush is hidden, but the filter can still be switched on.
void QXAdjustListHeaderViewModel::validateHighlight()
{
    const bool develop = m_model && m_model->isDevelopFilter();
    const bool selected = m_model && m_model->isSelected();
    const bool shownFor = m_mouseOver || selected;
    if (develop || !layerEnabled() || !shownFor)
        m_canEnterBrushMode = true;
    else
        m_canEnterBrushMode = m_model->isDodgeBurnEffectLayer();
    // Shown on hover or selection, never on the develop filter.
    m_enableButtonHidden = !shownFor || develop;
    notifyAboutChanges();
}

void QXAdjustListHeaderViewModel::updateMask()
{
    // An empty mask counts only once painting on it has started.
    m_showingMask = m_model && m_model->hasMask() && (!m_model->maskIsEmpty() || m_model->paintingIsStarted());
}

void QXAdjustListHeaderViewModel::showMenuAction()
{
    // Set before the observers are told: if the menu closes within that call, filterMenuDidClose
    // clears the flag, and setting it afterwards would leave the button pushed.
    m_nameButtonPushed = true;
    tell([](QXAdjustListHeaderViewModelObserving& o, QXAdjustListHeaderViewModel* m) {
        o.filterHeaderViewModelShowMenu(m);
    });
    notifyAboutChanges();
}

void QXAdjustListHeaderViewModel::swithExpandStateAction()
{
    // Only a request; m_expanded changes solely through setExpanded.
    tell([](QXAdjustListHeaderViewModelObserving& o, QXAdjustListHeaderViewModel* m) {
        o.filterHeaderViewModelExpand(m);
    });
}

void QXAdjustListHeaderViewModel::switchEnableStateAction()
{
    if (m_model)
        m_model->switchEnable();
}

void QXAdjustListHeaderViewModel::resetFilterAction()
{
    if (m_model)
        m_model->resetFilter();
}

void QXAdjustListHeaderViewModel::removeFilterAction()
{
    if (m_model)
        m_model->removeFilter();
}

void QXAdjustListHeaderViewModel::duplicateFilterAction()
{
    if (m_model)
        m_model->duplicateFilter();
}

void QXAdjustListHeaderViewModel::clickOnBrushMenuAction()
{
    if (!m_model)
        return;
    // In mask mode the click updates the edited layer and opens no menu.
    if (m_model->isCurrentModeMask()) {
        m_model->updateEditedLayer();
        return;
    }
    tell([](QXAdjustListHeaderViewModelObserving& o, QXAdjustListHeaderViewModel* m) {
        o.filterHeaderViewModelShowBrushMenu(m);
    });
}

void QXAdjustListHeaderViewModel::viewDidLoad()
{
    m_filterName = m_model ? m_model->filterName() : QString();
    notifyAboutChanges();
}

void QXAdjustListHeaderViewModel::filterMenuDidClose(QXFilterMenuController*)
{
    m_nameButtonPushed = false;
    notifyAboutChanges();
}

void QXAdjustListHeaderViewModel::handleChangesWith(QXAbstractModel*)
{
    // Inside validateHighlight the change is announced; the rest of the state must be
    // current by then, so it is taken first.
    m_filterName = m_model ? m_model->filterName() : QString();
    m_lockHidden = true;
    m_inBrushMode = m_model && m_model->effectInBrushMode();
    updateMask();
    validateHighlight();
}

void QXAdjustListHeaderViewModel::filterModelNameDidChange(QXFilterModel*)
{
    m_filterName = m_model ? m_model->filterName() : QString();
    notifyAboutChanges();
}

void QXAdjustListHeaderViewModel::filterModelDidChangeEffect(QXFilterModel*)
{
    tell([](QXAdjustListHeaderViewModelObserving& o, QXAdjustListHeaderViewModel* m) {
        o.filterHeaderViewModelHasChanges(m);
    });
}

void QXAdjustListHeaderViewModel::filterModelMaskNeedsUpdate(QXFilterModel*)
{
    updateMask();
    notifyAboutChanges();
}

void QXAdjustListHeaderViewModel::filterModelNeedsUpdateMaskVisibility(QXFilterModel*)
{
    updateMask();
    notifyAboutChanges();
}

void QXAdjustListHeaderViewModel::filterModelMaskNeedsScheduleUpdate(QXFilterModel*)
{
    // m_showingMask is not worked out again here; observers are only asked to schedule a thumbnail
    // update.
    tell([](QXAdjustListHeaderViewModelObserving& o, QXAdjustListHeaderViewModel* m) {
        o.filterHeaderViewModelMaskScheduleUpdate(m);
    });
}
