#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QXAbstractViewModel;
class QXOperationQueue;

// What an observer of a view model implements to hear "something changed".
class QXViewModelObserver {
public:
    virtual ~QXViewModelObserver() = default;
    virtual void handleChangesWith(QXAbstractViewModel* viewModel) = 0;
};

// The model behind one panel. Observers are held weakly; a message goes only
// to the observers that implement its interface, on the calling (main) thread.
class QXAbstractViewModel {
public:
    virtual ~QXAbstractViewModel() = default;

    void addObserver(QObject* observer);
    void removeObserver(QObject* observer);
    int observerCount() const;

    // `notifyObserversWithSelector:`: each live observer that implements `Protocol`.
    template <class Protocol>
    void notifyObservers(const std::function<void(Protocol&)>& message)
    {
        const auto observers = m_observers; // an observer may remove itself meanwhile
        for (const QPointer<QObject>& observer : observers)
            if (auto* receiver = dynamic_cast<Protocol*>(observer.data()))
                message(*receiver);
    }

    // Every controller holding this model reloads its interface.
    void notifyAboutChanges();

    // Work that must not run on the main thread goes to the queue given here.
    void configureWithOperationQueue(QXOperationQueue* queue) { m_queue = queue; }
    bool performQueuedOperation(std::function<void()> work);

private:
    QList<QPointer<QObject>> m_observers;
    QXOperationQueue* m_queue = nullptr;
};
