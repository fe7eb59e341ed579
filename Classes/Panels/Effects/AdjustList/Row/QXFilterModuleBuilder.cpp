/*
 * Builds one unbound row whose header, tool part, menu and row view model all share a single
 * filter model. The row is returned without a parent, so the caller owns it.
 */
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterModuleBuilder.h"

#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"

QXFilterViewController* QXFilterModuleBuilder::filterViewController()
{
    auto model = std::make_shared<QXFilterModel>();
    auto toolViewModel = std::make_shared<QXAdjustViewModel>();
    auto headerViewModel = std::make_shared<QXAdjustListHeaderViewModel>();
    toolViewModel->setModel(model);
    headerViewModel->setModel(model);
    auto menu = std::make_unique<QXFilterMenuController>(model);
    auto rowViewModel = std::make_shared<QXFilterViewModel>(headerViewModel, toolViewModel);
    menu->setStateHandler(headerViewModel.get());
    auto* row = new QXFilterViewController;
    row->setMenuController(std::move(menu));
    rowViewModel->setModel(model);
    // Set before the view loads: the header and tool controllers take their view models only when
    // first made.
    row->setViewModel(rowViewModel);
    row->loadViewIfNeeded();
    return row;
}
