#include "Frameworks/QXServices/UI/Base/QXViewController.h"

QXViewController::QXViewController(QWidget* parent)
    : QXBundleViewController(parent)
{ }

QXViewController::~QXViewController()
{
    remNotificationObserversForMainModel();
}

void QXViewController::initWithMainModel(QObject* mainModel)
{
    m_mainModel = mainModel;
    if (mainModel)
        addNotificationObserversForMainModel();
}

void QXViewController::setMainModel(QObject* mainModel)
{
    // A document that went away leaves its registrations behind; clearing them is not "no change".
    if (mainModel == m_mainModel.data() && (mainModel || m_observers.empty()))
        return;
    remNotificationObserversForMainModel();
    m_mainModel = mainModel;
    if (mainModel)
        addNotificationObserversForMainModel();
}

void QXViewController::addNotificationObserversForMainModel()
{
    const QList<QXNotificationObserverRecord> records = notificationObserversForMainModel();
    for (const QXNotificationObserverRecord& record : records) {
        if (!record.callback)
            continue;
        const bool hasTarget = !record.target.isNull();
        QPointer<QObject> target = record.target;
        auto callback = record.callback;
        m_observers.emplace_back(record.notificationKey, record.notificaitonObject,
            [hasTarget, target, callback](const QXNotification& notification) {
                if (!hasTarget || target)
                    callback(notification);
            });
    }
}

void QXViewController::remNotificationObserversForMainModel()
{
    // Every registration made for a document goes, not only those the records
    // name now: a record built for a processor that has since been replaced
    // would otherwise stay registered for the old one.
    m_observers.clear();
}
