#pragma once

#include <QString>

#include <memory>

class QWidget;
class QXAdjustListHeaderViewModel;

// The header strip of a filter row, made by the service locator.
class QXAdjustListHeaderProtocol {
public:
    virtual ~QXAdjustListHeaderProtocol() = default;
    virtual QWidget* view() = 0;
    virtual void setHeaderViewModel(const std::shared_ptr<QXAdjustListHeaderViewModel>& viewModel) = 0;
    virtual double preferredHeight() const = 0;
    // The filter layer's identifier.
    virtual QString representedObjectIdentifier() const = 0;
    virtual void updateBorderHidden(bool hidden, const QString& borderBackgroundImage) = 0;
};
