#pragma once

#include "Platform/QXNotificationCenter.h"

#include <memory>
#include <utility>
#include <vector>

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

// Registers one member handler per notification name for notifications from `sender`,
// replacing what `into` held; a handler runs only while the object is alive.
template <class T, size_t N>
void observeEach(std::vector<QXNotificationObserver>& into, const void* sender, const std::weak_ptr<T>& weak,
                 const std::pair<QString, void (T::*)(const QXNotification&)> (&table)[N])
{
    into.clear();
    for (const auto& entry : table) {
        const auto handler = entry.second; // a plain copy: structured bindings are not captured everywhere
        into.emplace_back(entry.first, sender, [weak, handler](const QXNotification& notification) {
            if (const auto self = weak.lock())
                ((*self).*handler)(notification);
        });
    }
}
