/*
 * Checks who is called for a posted notification, on which thread, and when a registration ends.
 * Observers are filtered by name and sender and are removed either by token or by the destruction
 * of the QXNotificationObserver that holds them. The tests use a centre of their own where they
 * can, so nothing else can disturb the counts; the thread test uses the shared default one.
 */
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXNotificationObserver.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <vector>

namespace {
const QString Changed = QStringLiteral("QXTestChangedNotification");
const QString Other = QStringLiteral("QXTestOtherNotification");
} // namespace

TEST(QXNotificationCenter, ObserversGetOnlyTheirNameAndSenderAndStopAfterRemoval)
{
    QXNotificationCenter center;
    // Senders are told apart by address alone, so any two objects will do and their values do not
    // matter.
    int senderA = 0;
    int senderB = 0;
    std::vector<QString> fromA;
    std::vector<const void*> anySender;
    std::vector<QString> anyName;
    QVariantMap lastInfo;
    const QXObserverToken a = center.addObserver(Changed, &senderA, [&](const QXNotification& n) {
        fromA.push_back(n.name);
        lastInfo = n.userInfo;
    });
    // A null sender is no filter: this observer also gets the post that names no sender.
    const QXObserverToken any = center.addObserver(
        Changed, nullptr, [&](const QXNotification& n) { anySender.push_back(n.sender); });
    // An empty name matches every name.
    const QXObserverToken all
        = center.addObserver(QString(), nullptr, [&](const QXNotification& n) { anyName.push_back(n.name); });
    EXPECT_NE(a, any);

    // Of these four posts the first observer gets one, as only this one has both its name and its
    // sender. The second gets the three named Changed, and the third gets all four in the order
    // posted.
    center.post(Changed, &senderA, { { QStringLiteral("Level"), 3 } });
    center.post(Changed, &senderB);
    center.post(Other, &senderA);
    center.post(Changed);
    EXPECT_EQ(fromA, std::vector<QString> { Changed });
    EXPECT_EQ(lastInfo.value(QStringLiteral("Level")).toInt(), 3);
    EXPECT_EQ(anySender, (std::vector<const void*> { &senderA, &senderB, nullptr }));
    EXPECT_EQ(anyName, (std::vector<QString> { Changed, Changed, Other, Changed }));

    center.removeObserver(a);
    center.removeObserver(all);
    center.removeObserver(all); // twice is harmless
    // Only the second observer is still registered, so its count goes from 3 to 4 while the others
    // stay at 1 and 4.
    center.post(Changed, &senderA);
    EXPECT_EQ(fromA.size(), 1u);
    EXPECT_EQ(anyName.size(), 4u);
    EXPECT_EQ(anySender.size(), 4u);
    center.removeObserver(any);
}

TEST(QXNotificationCenter, ObserversMayChangeRegistrationsWhileBeingCalled)
{
    QXNotificationCenter center;
    int secondCalls = 0;
    int nestedCalls = 0;
    QXObserverToken second = 0;
    // Called before the second observer because it was registered first. It reads the token by
    // reference, as that is assigned only further down. Each call adds one more observer for
    // Other, so the test posts Changed just once to keep the nested count at 1.
    center.addObserver(Changed, nullptr, [&](const QXNotification&) {
        center.removeObserver(second); // removed during this very post
        center.addObserver(Other, nullptr, [&](const QXNotification&) { ++nestedCalls; });
        center.post(Other);
    });
    second = center.addObserver(Changed, nullptr, [&](const QXNotification&) { ++secondCalls; });
    center.post(Changed);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(nestedCalls, 1);
}

TEST(QXNotificationCenter, PostDeliversOnThePostingThreadAndPostOnMainThreadOnTheMainThread)
{
    QXNotificationCenter& center = QXNotificationCenter::defaultCenter();
    std::atomic<QThread*> postedOn { nullptr };
    std::atomic<QThread*> mainOn { nullptr };
    QXNotificationObserver plain(
        Changed, nullptr, [&](const QXNotification&) { postedOn = QThread::currentThread(); });
    QXNotificationObserver toMain(Other, nullptr, [&](const QXNotification& n) {
        mainOn = QThread::currentThread();
        EXPECT_EQ(n.userInfo.value(QStringLiteral("Key")).toString(), QStringLiteral("value"));
    });

    QThread* worker = QThread::create([&] {
        center.post(Changed);
        center.postOnMainThread(Other, nullptr, { { QStringLiteral("Key"), QStringLiteral("value") } });
    });
    worker->start();
    // Blocks the main thread without turning its loop. The worker can still finish, because
    // postOnMainThread queues the notification and does not wait for delivery.
    worker->wait();
    // Delivery follows the posting thread, even though the observer was registered on the main
    // one.
    EXPECT_EQ(postedOn.load(), worker);
    EXPECT_TRUE(testsupport::waitUntil([&] { return mainOn.load() != nullptr; }));
    EXPECT_EQ(mainOn.load(), QCoreApplication::instance()->thread());
    delete worker;

    // From the main thread it is delivered before the call returns.
    mainOn = nullptr;
    center.postOnMainThread(Other, nullptr, { { QStringLiteral("Key"), QStringLiteral("value") } });
    EXPECT_EQ(mainOn.load(), QCoreApplication::instance()->thread());
}

TEST(QXNotificationObserver, RemovesItselfWhenDestroyedAndMovesOwnership)
{
    // Declared outside the inner block, so it outlives the observers that unregister from it.
    QXNotificationCenter center;
    int calls = 0;
    {
        QXNotificationObserver first(
            Changed, nullptr, [&](const QXNotification&) { ++calls; }, center);
        EXPECT_TRUE(first.isActive());
        QXNotificationObserver moved = std::move(first);
        EXPECT_FALSE(first.isActive());
        center.post(Changed);
        EXPECT_EQ(calls, 1);
        // Adds 100, so a registration that outlived the move would stand out: the count would be
        // 102 instead of 2.
        QXNotificationObserver replaced(
            Other, nullptr, [&](const QXNotification&) { calls += 100; }, center);
        replaced = std::move(moved); // the old "Other" registration ends here
        center.post(Other);
        center.post(Changed);
        EXPECT_EQ(calls, 2);
    }
    // The inner block has ended and taken the last registration with it, so the count stays at 2.
    center.post(Changed);
    EXPECT_EQ(calls, 2);
}
