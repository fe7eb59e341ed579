#pragma once

#include "ravx/core/Geometry.h"

#include <functional>
#include <memory>

namespace ravx {

// Receives the engine's update callbacks: an image whose pixels or load state changed, a
// render that finished tiles. Called on engine threads, never on the caller's own.
class Listener {
public:
    virtual ~Listener() = default;
    // `changedRect` is in the sender's pixels; RectZero means everything (or a load-state change).
    virtual void update(const _Rect<int>& changedRect) = 0;
};

using ListenerPtr = std::shared_ptr<Listener>;

// A listener over a closure, for callers that have no class of their own for it.
class FunctionListener : public Listener {
public:
    explicit FunctionListener(std::function<void(const _Rect<int>&)> function) : m_function(std::move(function)) { }
    void update(const _Rect<int>& changedRect) override
    {
        if (m_function)
            m_function(changedRect);
    }

private:
    std::function<void(const _Rect<int>&)> m_function;
};

inline ListenerPtr makeListener(std::function<void(const _Rect<int>&)> function)
{
    return std::make_shared<FunctionListener>(std::move(function));
}

} // namespace ravx
