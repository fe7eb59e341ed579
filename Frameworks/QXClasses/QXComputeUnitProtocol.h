#pragma once

#include <functional>
#include <memory>

// Something that runs long image work (a processor, the image reader) and can
// be asked to stop it.
class QXComputeUnitProtocol {
public:
    virtual ~QXComputeUnitProtocol() = default;
    // Cancels the unit's work and calls `completion` exactly once with the
    // unit when the work has stopped (or not at all when the unit went away
    // meanwhile). May be called from any thread; returns without waiting.
    virtual void cancelWithCompletionHandler(std::function<void(QXComputeUnitProtocol&)> completion) = 0;
};
