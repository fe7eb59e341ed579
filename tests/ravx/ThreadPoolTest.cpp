/*
 * Checks that the shared pool's parallel loops cover their range exactly, also when nested, and
 * hand a piece's exception to the caller.
 */
#include <gtest/gtest.h>

#include "ravx/core/ThreadPool.h"

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace ravx;

TEST(ThreadPool, EveryIndexRunsOnceEvenWhenNested)
{
    std::vector<std::atomic<int>> hits(10000);
    ThreadPool::shared().parallelFor(100, 1, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            // Nested loops from pool threads: the caller works too, so this cannot deadlock.
            ThreadPool::shared().parallelFor(100, 3, [&](size_t b2, size_t e2) {
                // Outer 2 and inner 5 count in slot 205, so 100 x 100 pairs fill the 10000 slots
                // once each.
                for (size_t j = b2; j < e2; ++j)
                    hits[i * 100 + j]++;
            });
    });
    for (auto& h : hits)
        ASSERT_EQ(h.load(), 1);
}

TEST(ThreadPool, ExceptionsReachTheCaller)
{
    // However the 64 indices are split, the piece holding 17 throws.
    EXPECT_THROW(ThreadPool::shared().parallelFor(64, 1, [](size_t b, size_t e) {
        if (b <= 17 && 17 < e)
            throw std::runtime_error("piece failed");
    }), std::runtime_error);
    // The pool still works afterwards.
    std::atomic<int> sum { 0 };
    parallelForRows(50, [&](int y0, int y1) { sum += y1 - y0; }, 1);
    EXPECT_EQ(sum.load(), 50);
}
