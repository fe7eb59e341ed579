#pragma once

#include "Classes/Panels/Effects/Params/QXParamViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Picks the control of a parameter: the control the catalogue names (looked up in a fixed
// table of registered control classes, never made by name), else a pop-up choice when the
// parameter has discrete values, else a slider. An unknown name falls back the same way.
class QXParamViewControllersFactory {
public:
    using Maker = std::function<QXParamViewController*(const std::shared_ptr<QXIPParameter>&)>;

    static QXParamViewController* controllerForParameter(const std::shared_ptr<QXIPParameter>& parameter);
    // A control per parameter, in order, made children of `parent` and loaded while still
    // hidden, so their widgets show with them.
    static QList<QXParamViewController*> controllersForParameters(
        const QList<std::shared_ptr<QXIPParameter>>& parameters, QWidget* parent);

    // Panels of higher areas add their own control classes under their names.
    static void registerControllerType(const QString& name, Maker maker);
    static bool isRegisteredControllerType(const QString& name);
};
