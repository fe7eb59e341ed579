#pragma once

#include <QObject>
#include <QPointer>

#include <concepts>
#include <memory>
#include <utility>

// Work handed to a queue, a timer or the main loop must not keep its object alive, nor run
// after it is gone: the object is held weakly, and the work runs with it only if it still
// lives when its turn comes. The work takes the object first, then whatever the wrapper is
// called with (a completion's answer, a signal's arguments); once the object has gone the
// call does nothing.
//
// The one road back to the main thread: `qxdispatch::asyncMain(whileAlive(object, work))`,
// and the one timer: `qxdispatch::afterMs(ms, whileAlive(object, work))`.
namespace qxalive {

// Shared objects are held for the length of the call.
template <typename T>
std::shared_ptr<T> hold(const std::weak_ptr<T>& object)
{
    return object.lock();
}

// A QPointer is cleared on its object's own thread, so the QObject form is for work that runs
// there (the main thread, for windows).
template <typename T>
T* hold(const QPointer<T>& object)
{
    return object.data();
}

template <typename Guard>
using Held = decltype(hold(std::declval<const Guard&>()));

template <typename Guard, typename Work>
class Call {
public:
    Call(Guard object, Work work)
        : m_object(std::move(object))
        , m_work(std::move(work))
    {
    }

    template <typename... Args>
        requires std::invocable<Work&, const Held<Guard>&, Args...>
    void operator()(Args&&... args) const
    {
        if (const Held<Guard> self = hold(m_object))
            m_work(self, std::forward<Args>(args)...);
    }

private:
    Guard m_object;
    // Called from a const wrapper, as std::function calls its target.
    mutable Work m_work;
};

} // namespace qxalive

// Shared objects: the work takes a shared pointer.
template <typename T, typename Work>
auto whileAlive(std::weak_ptr<T> object, Work work)
{
    return qxalive::Call<std::weak_ptr<T>, Work>(std::move(object), std::move(work));
}

template <typename T, typename Work>
auto whileAlive(const std::shared_ptr<T>& object, Work work)
{
    return whileAlive(std::weak_ptr<T>(object), std::move(work));
}

// Windows and other QObjects: the work takes the object's pointer.
template <typename T, typename Work>
    requires std::derived_from<T, QObject>
auto whileAlive(QPointer<T> object, Work work)
{
    return qxalive::Call<QPointer<T>, Work>(std::move(object), std::move(work));
}

template <typename T, typename Work>
    requires std::derived_from<T, QObject>
auto whileAlive(T* object, Work work)
{
    return whileAlive(QPointer<T>(object), std::move(work));
}
