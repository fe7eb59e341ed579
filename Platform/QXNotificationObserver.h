#pragma once

#include "Platform/QXNotificationCenter.h"

// A registration that removes itself when it goes away, so a controller that
// keeps its observers as members can never be called after it is destroyed.
class QXNotificationObserver {
public:
    QXNotificationObserver() = default;
    QXNotificationObserver(const QString& name, const void* sender,
        std::function<void(const QXNotification&)> block,
        QXNotificationCenter& center = QXNotificationCenter::defaultCenter());
    ~QXNotificationObserver();
    QXNotificationObserver(QXNotificationObserver&& other) noexcept;
    QXNotificationObserver& operator=(QXNotificationObserver&& other) noexcept;
    QXNotificationObserver(const QXNotificationObserver&) = delete;
    QXNotificationObserver& operator=(const QXNotificationObserver&) = delete;

    bool isActive() const { return m_token != 0; }
    QXObserverToken token() const { return m_token; }
    void reset();

private:
    QXNotificationCenter* m_center = nullptr;
    QXObserverToken m_token = 0;
};
