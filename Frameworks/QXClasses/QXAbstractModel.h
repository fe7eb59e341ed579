#pragma once

#include "Frameworks/QXClasses/QXAbstractModelObservingProtocol.h"

#include <algorithm>
#include <memory>
#include <vector>

// An observable model: a list of observers, each told typed messages in the
// order they registered, on the calling (main) thread.
//
//     model.notifyObserversWithSelector<QXPresetGroupModelObservingProtocol>(
//         [&](auto& observer) { observer.didChangePresetGroupContents(&model); });
class QXAbstractModel {
public:
    QXAbstractModel() = default;
    // A copy starts with no observers.
    QXAbstractModel(const QXAbstractModel&) { }
    QXAbstractModel& operator=(const QXAbstractModel&) { return *this; }
    virtual ~QXAbstractModel();

    // Adding an observer twice keeps one registration.
    void addObserver(QXAbstractModelObservingProtocol* observer);
    void removeObserver(QXAbstractModelObservingProtocol* observer);
    bool hasObserver(const QXAbstractModelObservingProtocol* observer) const;
    std::size_t observerCount() const { return m_observers.size(); }

    // Calls `send` with every observer that adopts `Protocol`. Observers added
    // during the round wait for the next one; observers removed (or destroyed)
    // during it are not called.
    template <class Protocol, class Send> void notifyObserversWithSelector(Send&& send)
    {
        const std::vector<QXAbstractModelObservingProtocol*> snapshot = m_observers;
        for (QXAbstractModelObservingProtocol* observer : snapshot) {
            if (!hasObserver(observer))
                continue;
            if (auto* adopted = dynamic_cast<Protocol*>(observer))
                send(*adopted);
        }
    }

    // handleChangesWith(this) on every observer.
    void notifyAboutChanges();

private:
    friend class QXAbstractModelObservingProtocol;
    void forget(QXAbstractModelObservingProtocol* observer);

    std::vector<QXAbstractModelObservingProtocol*> m_observers;
};

// Moves `observer` from the model held in `slot` to `model` and keeps `model` there; false
// (and nothing done) when it is the one held already.
template <class Model, class Observer>
bool qxReplaceObservedModel(std::shared_ptr<Model>& slot, const std::shared_ptr<Model>& model, Observer* observer)
{
    if (model == slot)
        return false;
    if (slot)
        slot->removeObserver(observer);
    slot = model;
    if (slot)
        slot->addObserver(observer);
    return true;
}
