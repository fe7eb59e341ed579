/*
 * Chooses and creates the control for a parameter, trying a registered maker first and then
 * judging by the parameter's discrete values. Makers sit in one table shared by the whole process,
 * so a control class has to be registered before the first parameter naming it is asked for; until
 * then that parameter gets a fallback.
 */
#include "Classes/Panels/Effects/Params/QXParamViewControllersFactory.h"

#include "Classes/Panels/Effects/Params/QXALCParameterViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/Params/QXDiscreteParamViewController.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QHash>

namespace {
QHash<QString, QXParamViewControllersFactory::Maker>& registry()
{
    // Built on first use and returned by reference, so later registrations stay in the same table.
    static QHash<QString, QXParamViewControllersFactory::Maker> table {
        { QXALCParameterViewController::kClassName,
            [](const std::shared_ptr<QXIPParameter>& p) -> QXParamViewController* {
                return new QXALCParameterViewController(p);
            } },
    };
    return table;
}
} // namespace

QXParamViewController* QXParamViewControllersFactory::controllerForParameter(
    const std::shared_ptr<QXIPParameter>& parameter)
{
    if (parameter && !parameter->viewControllerType().isEmpty()) {
        // An unknown name yields an empty maker, which would throw if called. A maker that returns
        // null also falls through.
        const auto maker = registry().value(parameter->viewControllerType());
        if (maker)
            if (QXParamViewController* controller = maker(parameter))
                return controller;
    }
    if (parameter && parameter->discreteValues() && !parameter->discreteValues()->isEmpty())
        return new QXDiscreteParamViewController(parameter);
    // A null parameter ends up here too.
    return new QXContinuousParamViewController(parameter);
}

QList<QXParamViewController*> QXParamViewControllersFactory::controllersForParameters(
    const QList<std::shared_ptr<QXIPParameter>>& parameters, QWidget* parent)
{
    QList<QXParamViewController*> controllers;
    for (const auto& parameter : parameters) {
        QXParamViewController* controller = controllerForParameter(parameter);
        // Controls are created without a parent; from here the parent owns them.
        controller->setParent(parent);
        controller->loadViewIfNeeded();
        controllers.append(controller);
    }
    return controllers;
}

void QXParamViewControllersFactory::registerControllerType(const QString& name, Maker maker)
{
    // An existing name gets the new maker.
    if (!name.isEmpty() && maker)
        registry().insert(name, std::move(maker));
}

bool QXParamViewControllersFactory::isRegisteredControllerType(const QString& name)
{
    return registry().contains(name);
}
