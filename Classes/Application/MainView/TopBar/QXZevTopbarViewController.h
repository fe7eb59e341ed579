#pragma once

#include "Classes/Application/MainView/TopBar/QXTopbarViewController.h"

#include <memory>

class QXToolsSelectionController;

// The application's top bar: adds the tools button and its menu, usable once the document has loaded.
class QXZevTopbarViewController : public QXTopbarViewController {
public:
    QXZevTopbarViewController();
    ~QXZevTopbarViewController() override;

    QXButton* toolsButton() const { return m_toolsButton; }
    // Opens the tools menu, made on the first press and kept for the document.
    void onTools(QXAbstractButton* sender);
    QXToolsSelectionController* toolsMenu() const { return m_toolsMenu.get(); }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    QPointer<QXButton> m_toolsButton;
    std::unique_ptr<QXToolsSelectionController> m_toolsMenu;
};
