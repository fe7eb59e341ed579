#pragma once

#include "Frameworks/QXServices/UI/Base/QXBundleViewController.h"
#include "Frameworks/QXServices/UI/Base/QXNotificationObserverRecord.h"
#include "Platform/QXNotificationObserver.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <vector>

// A controller that shows one document. Subclasses answer the notifications
// they want for the current document as records; the base registers them and
// takes every registration away when the document changes or the controller
// goes, so a controller never hears another document.
class QXViewController : public QXBundleViewController {
public:
    explicit QXViewController(QWidget* parent = nullptr);
    ~QXViewController() override;

    // Registers the records of `mainModel`; for a controller that has had no document yet.
    void initWithMainModel(QObject* mainModel);

    QObject* mainModel() const { return m_mainModel.data(); }
    void setMainModel(QObject* mainModel);

    QWidget* contentView() { return this; }
    virtual QColor backgroundColor() const { return {}; }
    virtual QColor borderColor() const { return {}; }

    // Built afresh on every call, for the document held at that moment.
    virtual QList<QXNotificationObserverRecord> notificationObserversForMainModel() { return {}; }

    // Register the current records / remove every registration made for a document.
    void addNotificationObserversForMainModel();
    void remNotificationObserversForMainModel();

    // Registrations held now (for tests and diagnostics).
    int registeredObserverCount() const { return int(m_observers.size()); }

private:
    QPointer<QObject> m_mainModel;
    std::vector<QXNotificationObserver> m_observers;
};
