/*
 * Assembles an option bar in fixed steps: make a view model, wire it to the document, make the
 * controller, join the two and return the controller as a container. The steps are virtual, so a
 * subclass swaps the classes it needs and inherits the rest of the sequence.
 */
#include "Classes/Tools/FilterModes/QXBaseModeComponentBuilder.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Tools/FilterModes/QXBaseModeController.h"
#include "Classes/Tools/FilterModes/QXSunLightRaysModeController.h"
#include "Classes/Tools/FilterModes/QXVignetteModeController.h"
#include "Classes/Tools/Gradient/QXTopBottomTuningModeViewController.h"
#include "Classes/Tools/Gradient/QXTopBottomViewModel.h"
#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewModel.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QPointer>

namespace {
// The option bar parents the bar's view: the last reference must then not delete it twice.
template <class Controller> std::shared_ptr<QXZevAbstractViewController> makeBar()
{
    // The QPointer clears itself when a parent widget deletes the bar, and the deleter then does
    // nothing. Shared pointers still held at that moment no longer point to a living bar.
    auto* bar = new Controller;
    QPointer<QObject> alive(bar);
    return std::shared_ptr<QXZevAbstractViewController>(
        bar, whileAlive(alive, [](auto*, QXZevAbstractViewController* made) { delete made; }));
}
} // namespace

std::shared_ptr<QXZevAbstractViewModel> QXBaseModeComponentBuilder::makeViewModel()
{
    return std::make_shared<QXZevAbstractViewModel>();
}

std::shared_ptr<QXZevAbstractViewController> QXBaseModeComponentBuilder::makeController()
{
    return makeBar<QXBaseModeController>();
}

std::shared_ptr<QXZevAbstractViewModel> QXBaseModeComponentBuilder::optionModeViewModelWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    auto model = makeViewModel();
    // Without a main model the reaction stays as the view model's constructor left it.
    if (mainModel)
        model->reaction = mainModel->reaction();
    return model;
}

std::shared_ptr<QXContainerProtocol> QXBaseModeComponentBuilder::optionModeControllerWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // The virtual call finishes all wiring, a subclass's included, before the controller receives
    // the model.
    auto model = optionModeViewModelWithMainModel(mainModel);
    auto controller = makeController();
    controller->setViewModel(model);
    // The cast shares ownership and the deleter with controller. For a bar that is not a container
    // it gives null, and the bar is deleted on return.
    auto container = std::dynamic_pointer_cast<QXContainerProtocol>(controller);
    return container;
}

std::shared_ptr<QXZevAbstractViewController> QXVignetteModeComponentBuilder::makeController()
{
    return makeBar<QXVignetteModeController>();
}

std::shared_ptr<QXZevAbstractViewController> QXSunLightRaysModeComponentBuilder::makeController()
{
    return makeBar<QXSunLightRaysModeController>();
}

std::shared_ptr<QXZevAbstractViewModel> QXTopBottomTuningModeComponentBuilder::makeViewModel()
{
    return std::make_shared<QXTopBottomViewModel>();
}

std::shared_ptr<QXZevAbstractViewController> QXTopBottomTuningModeComponentBuilder::makeController()
{
    return makeBar<QXTopBottomTuningModeViewController>();
}

std::shared_ptr<QXZevAbstractViewModel> QXTopBottomTuningModeComponentBuilder::optionModeViewModelWithMainModel(
    const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    auto model = QXBaseModeComponentBuilder::optionModeViewModelWithMainModel(mainModel);
    const auto state = mainModel ? mainModel->appState() : nullptr;
    // Passes the address of the app state's own filter model, not of a copy. With no state, or a
    // view model of another type, this step is skipped and the model is still returned.
    if (auto* tuning = dynamic_cast<QXTopBottomViewModel*>(model.get()); tuning && state)
        tuning->setActiveFilterModel(&state->activeFilterModel());
    return model;
}
