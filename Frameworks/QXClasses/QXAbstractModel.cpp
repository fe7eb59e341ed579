/*
 * Keeps models and observers linked in both directions: each side lists the other, and whichever
 * is destroyed first removes itself from the other's list, so neither keeps a dangling pointer.
 * Neither owns the other.
 */
#include "Frameworks/QXClasses/QXAbstractModel.h"

namespace {

template <class T> void eraseValue(std::vector<T*>& list, const T* value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

QXAbstractModelObservingProtocol::~QXAbstractModelObservingProtocol()
{
    const auto models = m_observedModels;
    for (QXAbstractModel* model : models)
        model->forget(this);
}

QXAbstractModel::~QXAbstractModel()
{
    for (QXAbstractModelObservingProtocol* observer : m_observers)
        eraseValue(observer->m_observedModels, this);
}

void QXAbstractModel::addObserver(QXAbstractModelObservingProtocol* observer)
{
    // Adding twice keeps one entry, so one removal is enough to end the notifications.
    if (!observer || hasObserver(observer))
        return;
    m_observers.push_back(observer);
    observer->m_observedModels.push_back(this);
}

void QXAbstractModel::removeObserver(QXAbstractModelObservingProtocol* observer)
{
    if (!observer || !hasObserver(observer))
        return;
    forget(observer);
    eraseValue(observer->m_observedModels, this);
}

bool QXAbstractModel::hasObserver(const QXAbstractModelObservingProtocol* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void QXAbstractModel::notifyAboutChanges()
{
    notifyObserversWithSelector<QXAbstractModelObservingProtocol>(
        [this](QXAbstractModelObservingProtocol& observer) { observer.handleChangesWith(this); });
}

void QXAbstractModel::forget(QXAbstractModelObservingProtocol* observer)
{
    // Clears the model's side only; removeObserver clears the observer's list itself, and a dying
    // observer has no need to.
    eraseValue(m_observers, observer);
}
