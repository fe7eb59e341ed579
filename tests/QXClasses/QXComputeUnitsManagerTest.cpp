/*
 * Checks a registry that does not own its compute units and can cancel them all with a single
 * completion. Each unit gets a handler to call when it has stopped, possibly from another thread,
 * and the manager's completion follows when no handler is outstanding. A unit that drops its
 * handler uncalled must not block that completion.
 */
#include "Frameworks/QXClasses/QXComputeUnitsManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Reports from another thread, as a processor's queue would.
struct Unit : QXComputeUnitProtocol {
    int cancelled = 0;
    std::vector<std::thread> threads;
    bool dropCompletion = false;
    ~Unit() override
    {
        // The threads use this object, so they have to end before its members are destroyed.
        for (auto& thread : threads)
            thread.join();
    }
    void cancelWithCompletionHandler(std::function<void(QXComputeUnitProtocol&)> completion) override
    {
        ++cancelled;
        // Returning here destroys the handler without calling it, and the manager has to count
        // that as a report.
        if (dropCompletion)
            return; // the unit went away before it could report
        threads.emplace_back([this, completion = std::move(completion)] { completion(*this); });
    }
};

} // namespace

TEST(QXComputeUnitsManager, HoldsUnitsWeaklyAndOnce)
{
    QXComputeUnitsManager manager;
    auto unit = std::make_shared<Unit>();
    manager.registerComputeUnit(unit);
    manager.registerComputeUnit(unit);
    {
        auto shortLived = std::make_shared<Unit>();
        manager.registerComputeUnit(shortLived);
        // Two, not three: registering the same unit twice keeps one entry.
        EXPECT_EQ(manager.computeUnits().size(), 2u);
    }
    // The short-lived unit died with its block and dropped out without being unregistered.
    EXPECT_EQ(manager.computeUnits().size(), 1u);
    manager.unregisterComputeUnit(unit.get());
    EXPECT_TRUE(manager.computeUnits().empty());
}

TEST(QXComputeUnitsManager, CancelAllCompletesOnceAfterEveryUnitReported)
{
    QXComputeUnitsManager manager;
    auto a = std::make_shared<Unit>();
    auto b = std::make_shared<Unit>();
    auto silent = std::make_shared<Unit>();
    silent->dropCompletion = true;
    for (const auto& unit : { a, b, silent })
        manager.registerComputeUnit(unit);

    int completions = 0;
    manager.cancelAllWithCompletionHandler([&] { ++completions; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return completions == 1; }));
    // Gives a wrong second completion time to arrive before the count is checked again.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(a->cancelled, 1);
    EXPECT_EQ(b->cancelled, 1);
    EXPECT_EQ(silent->cancelled, 1);

    QXComputeUnitsManager empty;
    int emptyCompletions = 0;
    // With no unit to wait for, the completion still has to come.
    empty.cancelAllWithCompletionHandler([&] { ++emptyCompletions; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return emptyCompletions == 1; }));
}
