/*
 * Checks when blocks handed to performOnNextPass() run: on a later turn of the main event loop,
 * once, on the main thread, and not while tracking is on. The tests turn the loop by hand and
 * count calls between turns.
 */
#include "Platform/QXRunLoop.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {
// One turn of the main event loop.
void onePass()
{
    QCoreApplication::processEvents();
}
} // namespace

TEST(QXRunLoop, BlocksFireOnceOnTheNextPassAndBlocksAddedThenWaitForTheFollowingOne)
{
    int first = 0;
    int second = 0;
    int nested = 0;
    qxrunloop::performOnNextPass([&] {
        ++first;
        qxrunloop::performOnNextPass([&] { ++nested; });
    });
    qxrunloop::performOnNextPass([&] { ++second; });
    EXPECT_EQ(first, 0); // never inline
    onePass();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(nested, 0);
    onePass();
    EXPECT_EQ(nested, 1);
    // Further turns must not run a block again.
    testsupport::spinEventLoop(10);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(nested, 1);
}

TEST(QXRunLoop, HeldBackWhileTrackingADrag)
{
    int fired = 0;
    qxrunloop::setTracking(true);
    EXPECT_TRUE(qxrunloop::isTracking());
    qxrunloop::performOnNextPass([&] { ++fired; });
    testsupport::spinEventLoop(20);
    EXPECT_EQ(fired, 0);
    qxrunloop::setTracking(false);
    EXPECT_FALSE(qxrunloop::isTracking());
    // Ending tracking does not run the held block by itself; that takes another pass.
    EXPECT_EQ(fired, 0);
    onePass();
    EXPECT_EQ(fired, 1);
    testsupport::spinEventLoop(10);
    EXPECT_EQ(fired, 1);
}

TEST(QXRunLoop, BlocksFromOtherThreadsRunOnTheMainThread)
{
    std::atomic<QThread*> ranOn { nullptr };
    QThread* worker
        = QThread::create([&] { qxrunloop::performOnNextPass([&] { ranOn = QThread::currentThread(); }); });
    worker->start();
    worker->wait();
    delete worker;
    // The block writes to a local variable, so the test has to stay alive until it has run.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());
}
