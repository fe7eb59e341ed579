#pragma once

#include "Classes/Application/MainView/TopBar/QXTopbarViewController.h"

// The application's top bar: adds the tools button, usable once the document has loaded.
class QXZevTopbarViewController : public QXTopbarViewController {
public:
    QXZevTopbarViewController();

    QXButton* toolsButton() const { return m_toolsButton; }
    void onTools(QXAbstractButton* sender);

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    QPointer<QXButton> m_toolsButton;
};
