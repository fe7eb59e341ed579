/*
 * Checks delayed operations that are identified by an owner's address and a name. Scheduling the
 * same pair again replaces the waiting operation, and an operation can be cancelled by name or
 * together with all others of its owner. They run from the event loop, so each test turns it past
 * the due time before looking at the results.
 */
#include "Frameworks/QXClasses/QXScheduledOperation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Turns the event loop until an operation scheduled now, `seconds` ahead, has run: whatever was
// due before it has had its turn by then.
bool runPast(double seconds)
{
    // Static, so its address differs from the owners inside the tests and the sentinel cannot
    // replace their unnamed operations.
    static int sentinelOwner = 0;
    bool ran = false;
    scheduleOperation(&sentinelOwner, "", [&ran] { ran = true; }, seconds);
    return testsupport::waitUntil([&] { return ran; });
}

} // namespace

TEST(QXScheduledOperation, SameNameReplacesTheWaitingOperation)
{
    int owner = 0;
    std::vector<int> ran;
    for (int value = 1; value <= 3; ++value)
        scheduleOperation(
            &owner, "Exposure", [&ran, value] { ran.push_back(value); }, 0.05);
    EXPECT_TRUE(hasScheduledOperation(&owner, "Exposure"));
    // The operations were due after 0.05 s and the sentinel comes after 0.08 s, so replaced ones
    // would have run by now and added 1 or 2.
    ASSERT_TRUE(runPast(0.08));
    EXPECT_EQ(ran, std::vector<int> { 3 });
    EXPECT_FALSE(hasScheduledOperation(&owner, "Exposure"));
}

TEST(QXScheduledOperation, NamesAndOwnersAreSeparateAndCancellable)
{
    int first = 0;
    int second = 0;
    QStringList ran;
    scheduleOperation(
        &first, "a", [&] { ran << "first a"; }, 0.03);
    scheduleOperation(
        &first, "b", [&] { ran << "first b"; }, 0.03);
    scheduleOperation(
        &second, "a", [&] { ran << "second a"; }, 0.03);
    scheduleOperation(
        &first, "", [&] { ran << "first unnamed"; }, 0.03);
    scheduleOperation(
        &second, "", [&] { ran << "second unnamed"; }, 0.03);
    cancelScheduledOperation(&first, "b");
    cancelScheduledOperations(&second);
    ASSERT_TRUE(runPast(0.05));
    // All were due after the same delay, so the test does not depend on their order.
    ran.sort();
    EXPECT_EQ(ran, (QStringList { "first a", "first unnamed" }));
}
