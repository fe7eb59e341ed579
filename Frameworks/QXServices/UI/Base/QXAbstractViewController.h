#pragma once

#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"

#include <QWidget>

#include <memory>

// A panel's controller: it holds its view model, observes it, configures its
// interface once when it is first needed and reloads it on every change the
// model reports. The observer base is virtual, as in the typed observing protocols, so a
// controller that adopts one of them as well is one observer.
class QXAbstractViewController : public QWidget, public virtual QXAbstractModelObservingProtocol {
public:
    explicit QXAbstractViewController(QWidget* parent = nullptr);
    ~QXAbstractViewController() override;

    std::shared_ptr<QXAbstractViewModel> viewModel() const { return m_viewModel; }
    void setViewModel(std::shared_ptr<QXAbstractViewModel> viewModel);

    // Runs configureUI the first time (also done on first show).
    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_configured; }

    void handleChangesWith(QXAbstractModel*) override { reloadUI(); }

protected:
    virtual void configureUI() { }
    virtual void reloadUI() { }
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<QXAbstractViewModel> m_viewModel;
    bool m_configured = false;
};
