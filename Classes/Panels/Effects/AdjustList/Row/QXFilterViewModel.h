/*
 * Declares the view model that stands between one filter's model and the row that shows it,
 * together with the protocol its observers implement. Input arrives through the observing base
 * classes, whose callbacks for the filter model, the header and the tool part are overridden here.
 * Output leaves through tell, which hands each observer a call with this object as the argument.
 * The expansion flag, border flag and border image are plain cached values that a row can read at
 * any time.
 */
#pragma once

#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderViewModel.h"
#include "Classes/Panels/Effects/FilterModel/QXAdjustViewModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModelObserving.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewModel.h"

#include <QString>

#include <memory>

class QXFilterModel;
// Declared ahead of its definition because the protocol below takes pointers to it.
class QXFilterViewModel;

// The empty bodies let an observer override just the calls it cares about. The virtual base gives
// an observer that joins several protocols derived in this way a single shared base object.
class QXFilterViewModelObservingProtocol : public virtual QXAbstractModelObservingProtocol {
public:
    virtual void filterViewModelDidChangeExpandedStatus(QXFilterViewModel*) { }
    virtual void filterViewModelShowMenuOnHeader(QXFilterViewModel*) { }
    virtual void filterViewModelShowMenuOnTool(QXFilterViewModel*) { }
    virtual void filterViewModelUpdateBorder(QXFilterViewModel*) { }
};

// The view model of one filter row: its expansion (remembered per filter, so it travels with
// the filter and not with the pooled row), its border, and the menu requests of its parts.
class QXFilterViewModel : public QXZevAbstractViewModel,
                          public QXFilterModelCommonObserving,
                          public QXAdjustListHeaderViewModelObserving,
                          public QXAdjustViewModelObserving {
public:
    static inline const QString kBorderImageExpanded = QStringLiteral("img_filter_back_top_on");
    static inline const QString kBorderImageCollapsed = QStringLiteral("img_filter_back_top_closed_on");

    QXFilterViewModel(std::shared_ptr<QXAdjustListHeaderViewModel> headerViewModel,
        std::shared_ptr<QXAdjustViewModel> toolViewModel);
    ~QXFilterViewModel() override;

    std::shared_ptr<QXFilterModel> model() const { return m_model; }
    void setModel(const std::shared_ptr<QXFilterModel>& model);
    std::shared_ptr<QXAdjustListHeaderViewModel> headerViewModel() const { return m_headerViewModel; }
    void setHeaderViewModel(const std::shared_ptr<QXAdjustListHeaderViewModel>& viewModel);
    std::shared_ptr<QXAdjustViewModel> toolViewModel() const { return m_toolViewModel; }
    void setToolViewModel(const std::shared_ptr<QXAdjustViewModel>& viewModel);

    bool isValid() const;
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void updateExpanded(bool expanded);
    bool borderHidden() const { return m_borderHidden; }
    QString borderImage() const { return m_borderImage; }
    QString storedExpansionIdentifier() const;

    void validateExpansion();
    void validateBorder();
    void validateMouseOver(bool over);

    // the filter model
    void handleChangesWith(QXAbstractModel* model) override;
    void filterModelCollapseAllFilters(QXFilterModel*) override;
    void filterModelExpandAllFilters(QXFilterModel*) override;
    void filterModelUpdateBorder(QXFilterModel*) override;
    // the header and the tool part
    void filterHeaderViewModelExpand(QXAdjustListHeaderViewModel*) override;
    void filterHeaderViewModelShowMenu(QXAdjustListHeaderViewModel*) override;
    void adjustViewModelNeedsShowMenu(QXAdjustViewModel*) override;

private:
    // Takes a callable that receives the observer and this view model, for example one that calls
    // o.filterViewModelUpdateBorder(self). The callable is captured by reference, so it is usable
    // just until tell returns and must not be kept for a later call.
    template <class Send> void tell(Send send)
    {
        notifyObserversWithSelector<QXFilterViewModelObservingProtocol>(
            [this, &send](QXFilterViewModelObservingProtocol& o) { send(o, this); });
    }

    std::shared_ptr<QXFilterModel> m_model;
    std::shared_ptr<QXAdjustListHeaderViewModel> m_headerViewModel;
    std::shared_ptr<QXAdjustViewModel> m_toolViewModel;
    // A row starts expanded, and stays so until a setter or a validation changes it.
    bool m_expanded = true;
    bool m_borderHidden = true;
    QString m_borderImage;
};
