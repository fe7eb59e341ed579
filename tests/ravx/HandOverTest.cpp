#include <gtest/gtest.h>

#include "ravx/core/HandOver.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace ravx;

// Steps run in order, one at a time, off the giving thread; a failed step stops every later
// one; an exception comes back to the giver.
TEST(HandOver, StepsInOrderOneAtATimeAndFailuresStop)
{
    std::vector<int> order;
    std::atomic<int> inside { 0 };
    const auto giver = std::this_thread::get_id();
    {
        HandOver hand;
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(hand.give([&, i] {
                EXPECT_EQ(inside.fetch_add(1), 0);
                EXPECT_NE(std::this_thread::get_id(), giver);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                order.push_back(i);
                inside.fetch_sub(1);
                return true;
            }));
        EXPECT_TRUE(hand.finish());
    }
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));

    HandOver failing;
    int ran = 0;
    EXPECT_TRUE(failing.give([&] { ++ran; return false; }));
    EXPECT_FALSE(failing.give([&] { ++ran; return true; }));
    EXPECT_FALSE(failing.finish());
    EXPECT_EQ(ran, 1);

    HandOver throwing;
    EXPECT_TRUE(throwing.give([]() -> bool { throw std::runtime_error("disk gone"); }));
    EXPECT_THROW(throwing.finish(), std::runtime_error);
    EXPECT_FALSE(throwing.finish()); // the failure stays
}
