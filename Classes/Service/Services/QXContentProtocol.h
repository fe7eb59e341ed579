#pragma once

#include <memory>

class QXMainModelProtocol;

// An object that shows one document: the locator hands it its document.
class QXContentProtocol {
public:
    virtual ~QXContentProtocol() = default;
    virtual void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) = 0;
};
