#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"

#include <memory>

class QXPresetViewModelProtocol;

// The preset strip along the bottom of a document window, made without a
// document: it sees the document through its view model.
class QXPresetViewProtocol : public QXContainerProtocol {
public:
    ~QXPresetViewProtocol() override = default;
    virtual std::shared_ptr<QXPresetViewModelProtocol> viewModel() const = 0;
    virtual void setViewModel(const std::shared_ptr<QXPresetViewModelProtocol>& viewModel) = 0;
};
