#pragma once

#include <QString>

#include <memory>

class QXContainerProtocol;
class QXMainModelProtocol;

// The option bar of each mode. Tool bars are made by class name (the tools
// register their classes for QXContainerProtocol, the filters' on-canvas modes
// their builders for QXModeComponentBuilderProtocol); a mode without a row, or
// a class not registered yet, has no option bar.
class QXOptionControllersFactory {
public:
    // The class that shows the options of `mode`, or an empty name.
    static QString controllerClassForMode(quint64 mode);
    // The builder of a filter's on-canvas mode (1001, 1002, 1005, 1009), or an empty name.
    static QString builderClassForMode(quint64 mode);

    std::shared_ptr<QXContainerProtocol> optionControllerForMode(quint64 mode,
        const std::shared_ptr<QXMainModelProtocol>& mainModel) const;
    std::shared_ptr<QXContainerProtocol> controllerWithoutViewModel(quint64 mode) const;
};
