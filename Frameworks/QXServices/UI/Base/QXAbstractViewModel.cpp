#include "Frameworks/QXServices/UI/Base/QXAbstractViewModel.h"

#include "Platform/QXOperationQueue.h"

void QXAbstractViewModel::addObserver(QObject* observer)
{
    if (!observer)
        return;
    for (const auto& existing : std::as_const(m_observers))
        if (existing == observer)
            return;
    m_observers.append(observer);
}

void QXAbstractViewModel::removeObserver(QObject* observer)
{
    m_observers.removeIf([observer](const QPointer<QObject>& existing) {
        return existing.isNull() || existing == observer;
    });
}

int QXAbstractViewModel::observerCount() const
{
    int count = 0;
    for (const auto& observer : m_observers)
        count += observer.isNull() ? 0 : 1;
    return count;
}

void QXAbstractViewModel::notifyAboutChanges()
{
    notifyObservers<QXViewModelObserver>([this](QXViewModelObserver& observer) {
        observer.handleChangesWith(this);
    });
}

bool QXAbstractViewModel::performQueuedOperation(std::function<void()> work)
{
    if (!m_queue || !work)
        return false;
    m_queue->addOperation(std::move(work));
    return true;
}
