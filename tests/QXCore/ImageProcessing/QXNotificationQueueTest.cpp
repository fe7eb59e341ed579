/*
 * Checks a queue that collects notification infos, merges equal ones and posts them together on
 * the main thread after a short interval. The fixture observes one sender and records each posted
 * info with the thread it arrived on. Tests queue infos, run the event loop until the queue is
 * empty, and compare the recorded numbers in order. The immediate paths, exceptional keys and
 * forced posts, are checked before the event loop runs, since afterwards they would look just like
 * deferred ones.
 */
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXNotificationQueue.h"
#include "tests/common/TestSupport.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("QXNotificationQueueTestNotification");

QVariantMap info(int n)
{
    return { { QStringLiteral("n"), n } };
}

class NotificationQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sender and name together select the observer's notifications, so posts made for another
        // object don't reach this test.
        queue = std::make_shared<QXNotificationQueue>(kName, &sender);
        queue->setAllowsSendingNotifications(true);
        token = QXNotificationCenter::defaultCenter().addObserver(kName, &sender, [this](const QXNotification& n) {
            posted.append(n.userInfo);
            threads.append(QThread::currentThread());
        });
    }
    // The observer captures the fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { QXNotificationCenter::defaultCenter().removeObserver(token); }
    // Every "n" posted so far; -1 for a notification without user info.
    QList<int> numbers() const
    {
        QList<int> result;
        for (const QVariantMap& m : posted)
            result.append(m.isEmpty() ? -1 : m.value(QStringLiteral("n")).toInt());
        return result;
    }
    // The timer fires one interval after queuing, later on a loaded machine: wait for the
    // queue to empty (a suspended queue keeps its infos), then a little more for stray posts.
    void drain()
    {
        // A released queue and a suspended queue both end the wait at once, as neither will empty.
        // The result is ignored: if five seconds run out, the test's own expectations report what
        // is missing.
        testsupport::waitUntil(
            [this] { return !queue || queue->isSuspended() || queue->infoQueueArray().empty(); }, 5000);
        testsupport::spinEventLoop(80);
    }

    // Only its address matters, as the identity of the sender.
    int sender = 0;
    std::shared_ptr<QXNotificationQueue> queue;
    QXObserverToken token = 0;
    QList<QVariantMap> posted;
    QList<QThread*> threads;
};

// Queuing an equal info again drops the earlier one and appends the new one. For 1, 2, 1 the first
// 1 goes when the second arrives, which leaves 2, 1. A missing info is equal only to another
// missing one.
TEST_F(NotificationQueueTest, MergesEqualInfosAtTheirLastQueuing)
{
    struct Case {
        const char* name;
        QList<int> queued;
        QList<int> expected;
    };
    const QList<Case> cases = {
        { "five equal", { 1, 1, 1, 1, 1 }, { 1 } },
        { "distinct in order", { 1, 2, 3 }, { 1, 2, 3 } },
        { "A B A posts B then A", { 1, 2, 1 }, { 2, 1 } },
        { "nothing is an info of its own", { -1, 1, -1 }, { 1, -1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        for (int n : c.queued)
            queue->queueNotificationWithInfo(n < 0 ? QXNotificationQueue::Info() : info(n));
        EXPECT_TRUE(posted.isEmpty()); // deferred
        drain();
        EXPECT_EQ(numbers(), c.expected);
        // The list of threads is not cleared between cases, so posts of earlier cases are simply
        // checked again.
        for (QThread* t : threads)
            EXPECT_EQ(t, QCoreApplication::instance()->thread());
    }
}

TEST_F(NotificationQueueTest, NonReplaceableInfosAreNeverMergedAway)
{
    // A later equal plain info does not replace it (they differ by the extra key)...
    queue->queueNotificationWithInfo(info(1), true);
    queue->queueNotificationWithInfo(info(1));
    drain();
    ASSERT_EQ(posted.size(), 2);
    // The flag travels inside the posted info as an extra key, which is also what keeps a flagged
    // info from comparing equal to a plain one.
    EXPECT_TRUE(posted[0].value(kQXNonReplaceableNotificationKey).toBool());
    EXPECT_FALSE(posted[1].contains(kQXNonReplaceableNotificationKey));
    // ...and equal non-replaceable infos are all posted.
    posted.clear();
    queue->queueNotificationWithInfo(info(1), true);
    queue->queueNotificationWithInfo(info(1), true);
    drain();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_TRUE(posted[1].value(kQXNonReplaceableNotificationKey).toBool());
}

TEST_F(NotificationQueueTest, PostsOneIntervalAfterTheFirstQueuing)
{
    QElapsedTimer clock;
    clock.start();
    queue->queueNotificationWithInfo(info(1));
    // Long enough to separate the two queuings, short enough that the first interval is still
    // running. The second info joins the pending post.
    testsupport::spinEventLoop(10);
    queue->queueNotificationWithInfo(info(2));
    EXPECT_TRUE(posted.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([this] { return posted.size() == 2; }, 2000));
    EXPECT_EQ(numbers(), (QList<int> { 1, 2 })); // together, in queuing order
}

TEST_F(NotificationQueueTest, ExceptionalKeysPostAtOnceWhileOthersWait)
{
    queue->setExceptionalInfoKeys({ QStringLiteral("urgent") });
    queue->queueNotificationWithInfo(info(1));
    QVariantMap urgent = info(2);
    // The presence of the key decides, so even false makes the info urgent.
    urgent.insert(QStringLiteral("urgent"), false); // any value
    queue->queueNotificationWithInfo(urgent);
    // Checked without running the event loop, which proves that the post happened inside the
    // queuing call. The waiting 1 follows later, after the urgent 2.
    EXPECT_EQ(numbers(), QList<int> { 2 });
    drain();
    EXPECT_EQ(numbers(), (QList<int> { 2, 1 }));
}

TEST_F(NotificationQueueTest, SendingSwitchedOff)
{
    // Queued while off: lost, also once sending is allowed again.
    queue->setAllowsSendingNotifications(false);
    queue->queueNotificationWithInfo(info(1));
    queue->setAllowsSendingNotifications(true);
    drain();
    EXPECT_TRUE(posted.isEmpty());
    // Switched off while waiting: dropped at posting time.
    queue->queueNotificationWithInfo(info(2));
    // The switch is consulted twice, on queuing and on posting; this info passed the first check
    // and is stopped by the second.
    queue->setAllowsSendingNotifications(false);
    drain();
    EXPECT_TRUE(posted.isEmpty());
    // A forced post ignores the switch.
    queue->forcePostNotificationWithInfo(info(3));
    EXPECT_EQ(numbers(), QList<int> { 3 });
}

TEST_F(NotificationQueueTest, SuspendedInfosGoOneIntervalAfterResuming)
{
    queue->setSuspended(true);
    queue->queueNotificationWithInfo(info(1));
    queue->queueNotificationWithInfo(info(2));
    // Returns early from its wait because the queue is suspended, then still gives a stray timer
    // 80 ms to show itself.
    drain();
    EXPECT_TRUE(posted.isEmpty());
    queue->setSuspended(false);
    // Resuming must not post from within the call; it only starts the interval.
    EXPECT_TRUE(posted.isEmpty());
    drain();
    EXPECT_EQ(numbers(), (QList<int> { 1, 2 }));
}

TEST_F(NotificationQueueTest, ForcedPostOfDeferredInfosStopsTheTimer)
{
    queue->queueNotificationWithInfo(info(1));
    queue->forcePostDefferedNotifications();
    EXPECT_EQ(numbers(), QList<int> { 1 });
    // Gives a timer that was left running the chance to post a second time; the list must still
    // hold a single 1.
    drain();
    EXPECT_EQ(numbers(), QList<int> { 1 });
}

TEST_F(NotificationQueueTest, QueuingFromAnotherThreadPostsOnTheMainThread)
{
    QThread* worker = QThread::create([this] { queue->queueNotificationWithInfo(info(7)); });
    worker->start();
    // Blocks the main thread until the worker has ended, so the object can be deleted and the
    // queue is not touched from two threads by this test.
    worker->wait();
    delete worker;
    ASSERT_TRUE(testsupport::waitUntil([this] { return !posted.isEmpty(); }, 2000));
    EXPECT_EQ(numbers(), QList<int> { 7 });
    EXPECT_EQ(threads.first(), QCoreApplication::instance()->thread());
}

TEST_F(NotificationQueueTest, AQueueReleasedWhileWaitingPostsNothing)
{
    queue->queueNotificationWithInfo(info(1));
    // Drops the fixture's reference while the interval is running. The pending timer must then
    // neither post nor reach into the released queue.
    queue.reset();
    drain();
    EXPECT_TRUE(posted.isEmpty());
}

} // namespace

namespace {

// An observer that queues again while deferred infos are being posted gets its info posted too.
TEST_F(NotificationQueueTest, InfosQueuedWhilePostingAreNotStranded)
{
    bool requeued = false;
    const auto again = QXNotificationCenter::defaultCenter().addObserver(kName, &sender, [&](const QXNotification&) {
        // The observer also receives the info it queued itself. Without this guard it would queue
        // again on each post and the queue would never empty.
        if (!requeued) {
            requeued = true;
            queue->queueNotificationWithInfo(info(9));
        }
    });
    queue->queueNotificationWithInfo(info(1));
    queue->forcePostDefferedNotifications();
    drain();
    // Removed before the local flag goes out of scope, since the lambda refers to it.
    QXNotificationCenter::defaultCenter().removeObserver(again);
    EXPECT_EQ(numbers(), (QList<int> { 1, 9 }));
}

} // namespace
