/*
 * Turns the filter model's messages and the pointer's position into what the tool part draws:
 * hidden flags for two buttons and a blend label. Hover, enable and general changes meet in
 * validateToolsVisibility(), which ends by notifying this object's own observers. Effect,
 * effect-list and menu events are passed on as separate messages, while remove and reset go the
 * other way, to the model.
 */
#include "Classes/Panels/Effects/FilterModel/QXAdjustViewModel.h"

#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"

QXAdjustViewModel::~QXAdjustViewModel()
{
    // The model is shared and may outlive this object, so the registration is withdrawn here.
    if (m_model)
        m_model->removeObserver(this);
}

void QXAdjustViewModel::setModel(const std::shared_ptr<QXFilterModel>& model)
{
    if (model == m_model)
        return;
    if (m_model)
        m_model->removeObserver(this);
    m_model = model;
    if (m_model)
        m_model->addObserver(this);
}

bool QXAdjustViewModel::isEnabled() const
{
    return m_model && m_model->layerEnabled();
}

void QXAdjustViewModel::setMouseOver(bool over)
{
    if (over == m_mouseOver)
        return;
    m_mouseOver = over;
    validateToolsVisibility();
}

void QXAdjustViewModel::validateToolsVisibility()
{
    // isEnabled() is true only with a model set, so m_model can be dereferenced inside this
    // branch.
    if (m_mouseOver && isEnabled()) {
        m_removeButtonHidden = false;
        m_resetButtonHidden = !m_model->hasChanges();
    } else {
        m_removeButtonHidden = true;
        m_resetButtonHidden = true;
    }
    notifyAboutChanges();
}

void QXAdjustViewModel::removeFilterAction()
{
    if (m_model)
        m_model->removeFilter();
}

void QXAdjustViewModel::resetFilterAction()
{
    if (m_model)
        m_model->resetFilter();
}

void QXAdjustViewModel::showMenuAction()
{
    tell([](QXAdjustViewModelObserving& o, QXAdjustViewModel* m) { o.adjustViewModelNeedsShowMenu(m); });
}

void QXAdjustViewModel::handleChangesWith(QXAbstractModel*)
{
    m_showBlendMode = m_model && m_model->blendModeModified();
    // The label fields are set before validateToolsVisibility() notifies, so observers read the
    // new name.
    m_blendName = m_showBlendMode ? m_model->blendName() : QString();
    validateToolsVisibility();
}

void QXAdjustViewModel::filterModelDidChangeEffect(QXFilterModel*)
{
    m_resetButtonHidden = !(m_model && m_model->hasChanges());
    tell([](QXAdjustViewModelObserving& o, QXAdjustViewModel* m) { o.adjustViewModelHasChanges(m); });
}

void QXAdjustViewModel::filterModelDidChangeEnableState(QXFilterModel*)
{
    validateToolsVisibility();
}

void QXAdjustViewModel::filterModelEffectListDidChange(QXFilterModel*)
{
    tell([](QXAdjustViewModelObserving& o, QXAdjustViewModel* m) { o.adjustViewModelNeedsReload(m); });
}
