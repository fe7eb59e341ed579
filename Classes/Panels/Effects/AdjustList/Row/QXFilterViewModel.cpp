/*
 * Holds the expanded state and the border of one row, and links the filter model, the header and
 * the tool part to the row's view. It observes all three, turns their requests into state changes,
 * and passes the results to its own observers. Expansion is kept per layer UUID in the expansion
 * service, so a row bound to another filter can look up that filter's state.
 */
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewModel.h"

#include "Classes/Panels/Effects/AdjustList/Row/QXFiltersExpansionService.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

QXFilterViewModel::QXFilterViewModel(std::shared_ptr<QXAdjustListHeaderViewModel> headerViewModel,
    std::shared_ptr<QXAdjustViewModel> toolViewModel)
{
    m_expanded = true;
    setHeaderViewModel(headerViewModel);
    setToolViewModel(toolViewModel);
}

// The observed objects are shared and may outlive this one, so it has to take its own address out
// of their observers.
QXFilterViewModel::~QXFilterViewModel()
{
    if (m_model)
        m_model->removeObserver(this);
    if (m_headerViewModel)
        m_headerViewModel->removeObserver(this);
    if (m_toolViewModel)
        m_toolViewModel->removeObserver(this);
}

void QXFilterViewModel::setModel(const std::shared_ptr<QXFilterModel>& model)
{
    qxReplaceObservedModel(m_model, model, this);
}

void QXFilterViewModel::setHeaderViewModel(const std::shared_ptr<QXAdjustListHeaderViewModel>& viewModel)
{
    qxReplaceObservedModel(m_headerViewModel, viewModel, this);
}

void QXFilterViewModel::setToolViewModel(const std::shared_ptr<QXAdjustViewModel>& viewModel)
{
    qxReplaceObservedModel(m_toolViewModel, viewModel, this);
}

bool QXFilterViewModel::isValid() const
{
    return m_model && m_model->layerExists();
}

QString QXFilterViewModel::storedExpansionIdentifier() const
{
    const auto layer = m_model ? m_model->layer() : nullptr;
    return layer ? layer->layerUUID() : QString();
}

// A stored state wins; without one the row is expanded unless single view is on. A row left
// expanded by its last filter, now bound to an unstored one in single view, gets false: it
// collapses, and that state is stored. The header is told even when nothing changed.
void QXFilterViewModel::validateExpansion()
{
    const int stored = QXFiltersExpansionService::isExpandedForIdentifier(storedExpansionIdentifier());
    const bool expanded = stored == QXFiltersExpansionService::kNotStored
        ? !(m_model && m_model->isSingleViewMode())
        : stored == QXFiltersExpansionService::kExpanded;
    setExpanded(expanded);
    if (m_headerViewModel)
        m_headerViewModel->setExpanded(m_expanded);
}

void QXFilterViewModel::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Changed before observers are told, because the row reads expanded() while handling the
    // message.
    m_expanded = expanded;
    QXFiltersExpansionService::setExpanded(expanded, storedExpansionIdentifier());
    tell([](QXFilterViewModelObservingProtocol& o, QXFilterViewModel* m) {
        o.filterViewModelDidChangeExpandedStatus(m);
    });
}

// setExpanded alone stores the state and tells the row but leaves the header as it was; this keeps
// both in step.
void QXFilterViewModel::updateExpanded(bool expanded)
{
    setExpanded(expanded);
    if (m_headerViewModel)
        m_headerViewModel->setExpanded(expanded);
}

void QXFilterViewModel::validateBorder()
{
    m_borderHidden = !(m_model && m_model->isControlActivated());
    m_borderImage = m_expanded ? kBorderImageExpanded : kBorderImageCollapsed;
}

void QXFilterViewModel::validateMouseOver(bool over)
{
    if (m_toolViewModel)
        m_toolViewModel->setMouseOver(over);
    if (m_headerViewModel)
        m_headerViewModel->setMouseOver(over);
}

void QXFilterViewModel::handleChangesWith(QXAbstractModel* model)
{
    // Only the filter's own changes; the header and tool part refresh themselves.
    if (model == m_model.get())
        notifyAboutChanges();
}

void QXFilterViewModel::filterModelCollapseAllFilters(QXFilterModel*)
{
    // Goes through updateExpanded, so the collapse is also stored for this filter and shown in the
    // header.
    if (m_expanded)
        updateExpanded(false);
}

void QXFilterViewModel::filterModelExpandAllFilters(QXFilterModel*)
{
    if (!m_expanded)
        updateExpanded(true);
}

void QXFilterViewModel::filterModelUpdateBorder(QXFilterModel*)
{
    validateBorder();
    tell([](QXFilterViewModelObservingProtocol& o, QXFilterViewModel* m) { o.filterViewModelUpdateBorder(m); });
}

void QXFilterViewModel::filterHeaderViewModelExpand(QXAdjustListHeaderViewModel*)
{
    const bool wasExpanded = m_expanded;
    // In single view the rows are an accordion: opening one closes the others first.
    if (!wasExpanded && m_model)
        m_model->collapseAllFilters();
    updateExpanded(!wasExpanded);
}

void QXFilterViewModel::filterHeaderViewModelShowMenu(QXAdjustListHeaderViewModel*)
{
    tell([](QXFilterViewModelObservingProtocol& o, QXFilterViewModel* m) { o.filterViewModelShowMenuOnHeader(m); });
}

void QXFilterViewModel::adjustViewModelNeedsShowMenu(QXAdjustViewModel*)
{
    // The menu belongs to the row, so the request is only passed on.
    tell([](QXFilterViewModelObservingProtocol& o, QXFilterViewModel* m) { o.filterViewModelShowMenuOnTool(m); });
}
