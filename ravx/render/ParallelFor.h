#pragma once

#include "ravx/core/ThreadPool.h"

#include <functional>

namespace ravx::render {

// Runs body(i) for every i in [0, count) on the engine's shared pool, one index per
// piece so that uneven tiles balance, and returns when all have run.
inline void parallelFor(int count, const std::function<void(int index)>& body)
{
    if (count <= 0)
        return;
    ThreadPool::shared().parallelFor(size_t(count), 1, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            body(int(i));
    });
}

} // namespace ravx::render
