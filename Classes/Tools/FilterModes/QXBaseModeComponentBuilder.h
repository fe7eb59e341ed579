#pragma once

#include "Classes/Service/Services/QXModeComponentBuilderProtocol.h"

#include <memory>

class QXZevAbstractViewController;
class QXZevAbstractViewModel;

// Makes the view model and controller of a filter mode's option bar; subclasses choose the
// classes. The option-bar factory makes a fresh builder by class name for each entry.
class QXBaseModeComponentBuilder : public QXModeComponentBuilderProtocol {
public:
    // A new view model whose reaction is the document's.
    virtual std::shared_ptr<QXZevAbstractViewModel> optionModeViewModelWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel);
    std::shared_ptr<QXContainerProtocol> optionModeControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

protected:
    virtual std::shared_ptr<QXZevAbstractViewModel> makeViewModel();
    // The bar; the plain base bar unless a subclass names another.
    virtual std::shared_ptr<QXZevAbstractViewController> makeController();
};

class QXVignetteModeComponentBuilder : public QXBaseModeComponentBuilder {
protected:
    std::shared_ptr<QXZevAbstractViewController> makeController() override;
};

class QXSunLightRaysModeComponentBuilder : public QXBaseModeComponentBuilder {
protected:
    std::shared_ptr<QXZevAbstractViewController> makeController() override;
};

// The tuning bar of modes 1002 and 1005 over the app state's active filter model.
class QXTopBottomTuningModeComponentBuilder : public QXBaseModeComponentBuilder {
public:
    std::shared_ptr<QXZevAbstractViewModel> optionModeViewModelWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

protected:
    std::shared_ptr<QXZevAbstractViewModel> makeViewModel() override;
    std::shared_ptr<QXZevAbstractViewController> makeController() override;
};
