/*
 * Turns a mode number into the object that shows that mode's options, by way of class names, so no
 * concrete controller class is included here. The builder table is asked first and the controller
 * table only when it has no row. Each table answers an unlisted mode with an empty name, which
 * reaches the caller as a null pointer.
 */
#include "Classes/Application/MainView/RightPanel/QXOptionControllersFactory.h"

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"
#include "Classes/Service/Services/QXModeComponentBuilderProtocol.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Services/QXProperClass.h"

QString QXOptionControllersFactory::controllerClassForMode(quint64 mode)
{
    switch (mode) {
    case QXModeBrush: return QStringLiteral("QXDrawingModeController");
    case QXModeClone: return QStringLiteral("QXCloneModeViewController");
    case QXModeTransform: return QStringLiteral("QXTransformModeViewController");
    case QXModeErase: return QStringLiteral("QXEraseModeOptionSegment");
    case QXModeDenoise: return QStringLiteral("QXDenoiseModeViewController");
    case QXModeCrop: return QStringLiteral("QXCropModeViewController");
    case QXModeGradient: return QStringLiteral("QXGradientModeController");
    case QXModeRadial: return QStringLiteral("QXRadialGradientModeController");
    case QXModeDodgeBurn: return QStringLiteral("QXDodgeBurnOptionSegment");
    default: return {};
    }
}

QString QXOptionControllersFactory::builderClassForMode(quint64 mode)
{
    switch (mode) {
    case QXModeVingette: return QStringLiteral("QXVignetteModeComponentBuilder");
    // Two modes share this builder, so a change to it shows in both.
    case QXModeBiColor:
    case QXModeAdjGradient: return QStringLiteral("QXTopBottomTuningModeComponentBuilder");
    case QXModeSunLightRays: return QStringLiteral("QXSunLightRaysModeComponentBuilder");
    default: return {};
    }
}

std::shared_ptr<QXContainerProtocol> QXOptionControllersFactory::optionControllerForMode(quint64 mode,
    const std::shared_ptr<QXMainModelProtocol>& mainModel) const
{
    const QString builderClass = builderClassForMode(mode);
    // A builder name settles the matter: for QXModeVingette a builder that can't be made gives
    // null, and the controller table isn't tried.
    if (!builderClass.isEmpty()) {
        const auto builder = QXProperClass::newInstance<QXModeComponentBuilderProtocol>(builderClass);
        return builder ? builder->optionModeControllerWithMainModel(mainModel) : nullptr;
    }
    auto controller = controllerWithoutViewModel(mode);
    // The cast goes across to a second interface. A null controller, or one that doesn't implement
    // QXContentProtocol, gives null here and is returned without a model.
    if (auto* content = dynamic_cast<QXContentProtocol*>(controller.get()))
        content->setMainModel(mainModel);
    return controller;
}

std::shared_ptr<QXContainerProtocol> QXOptionControllersFactory::controllerWithoutViewModel(quint64 mode) const
{
    const QString className = controllerClassForMode(mode);
    return className.isEmpty() ? nullptr : QXProperClass::newInstance<QXContainerProtocol>(className);
}
