#pragma once

#include "Platform/QXDispatch.h"

#include <memory>

// A batch object a worker locked may be the last reference when the work ends; its
// end then belongs on the main thread, where its queues and processors may be waited
// for (a queue cannot wait for its own worker).
template <typename T> void qxReleaseOnMain(std::shared_ptr<T>&& object)
{
    if (!object)
        return;
    qxdispatch::asyncMain([held = std::move(object)] {});
}
