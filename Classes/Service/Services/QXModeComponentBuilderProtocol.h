#pragma once

#include <memory>

class QXContainerProtocol;
class QXMainModelProtocol;

// Builds the option bar of a filter's on-canvas mode (vignette, tuning, sun rays)
// for a document; the option-bar factory makes builders by class name.
class QXModeComponentBuilderProtocol {
public:
    virtual ~QXModeComponentBuilderProtocol() = default;
    virtual std::shared_ptr<QXContainerProtocol> optionModeControllerWithMainModel(
        const std::shared_ptr<QXMainModelProtocol>& mainModel)
        = 0;
};
