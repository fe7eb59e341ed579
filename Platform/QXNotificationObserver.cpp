/*
 * Ties one registration to the lifetime of one object, which removes it when destroyed, reset or
 * assigned over.
 */
#include "Platform/QXNotificationObserver.h"

#include <utility>

QXNotificationObserver::QXNotificationObserver(const QString& name, const void* sender,
    std::function<void(const QXNotification&)> block, QXNotificationCenter& center)
    : m_center(&center)
    , m_token(center.addObserver(name, sender, std::move(block)))
{ }

QXNotificationObserver::~QXNotificationObserver()
{
    reset();
}

// The source keeps token 0, so its destructor leaves the moved registration alone.
QXNotificationObserver::QXNotificationObserver(QXNotificationObserver&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr))
    , m_token(std::exchange(other.m_token, 0))
{ }

QXNotificationObserver& QXNotificationObserver::operator=(QXNotificationObserver&& other) noexcept
{
    if (this != &other) {
        // Done first, since overwriting the token would leave the old observer registered with
        // nobody to remove it.
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

void QXNotificationObserver::reset()
{
    if (m_center && m_token)
        m_center->removeObserver(m_token);
    // Cleared so that a second reset does nothing.
    m_center = nullptr;
    m_token = 0;
}
