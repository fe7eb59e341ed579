#pragma once

#include "Platform/QXNotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// One observation a controller declares for its document: who observes (held
// weakly; the callback is skipped once it is gone), what runs, the
// notification name, and whose posts count (nullptr for any sender).
// QXViewController turns each record into a QXNotificationObserver registration.
struct QXNotificationObserverRecord {
    QPointer<QObject> target;
    std::function<void(const QXNotification&)> callback;
    QString notificationKey;
    const void* notificaitonObject = nullptr;

    static QXNotificationObserverRecord instanceWithTarget(QObject* target,
        std::function<void(const QXNotification&)> callback, const QString& notificationKey,
        const void* notificationObject)
    {
        return QXNotificationObserverRecord { target, std::move(callback), notificationKey,
            notificationObject };
    }
};
