#pragma once

#include <memory>
#include <utility>

// Work handed to a queue or to the main loop must not keep its object alive, nor run
// after it is gone: the object is held weakly, and the work runs with it only if it
// still lives when its turn comes. The work takes the object as a shared pointer,
// held for the length of the call.
template <typename T, typename Work>
auto whileAlive(std::weak_ptr<T> object, Work work)
{
    return [object = std::move(object), work = std::move(work)]() mutable {
        if (const std::shared_ptr<T> self = object.lock())
            work(self);
    };
}

template <typename T, typename Work>
auto whileAlive(const std::shared_ptr<T>& object, Work work)
{
    return whileAlive(std::weak_ptr<T>(object), std::move(work));
}
