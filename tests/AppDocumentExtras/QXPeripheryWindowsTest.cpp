/*
 * Drives the rate window and the email collector by clicking their buttons in code and reading
 * back results, alerts and views. The collector tests put a fake service behind the subscription
 * class; its answers can arrive off the main thread, so shared data is held under a mutex or in
 * atomics and outcomes are polled. The service, the statistics sink and the cached remote check
 * are shared by the process, so the fixture clears them after each test.
 */
#include "Classes/Document/Periphery/Windows/QXEmailCollectorWindow.h"
#include "Classes/Document/Periphery/Windows/QXRateWindow.h"
#include "Frameworks/QXServices/QXEmailSubscription.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <condition_variable>
#include <mutex>

TEST(QXRateWindow, EveryButtonEndsTheRunWithOne)
{
    // Pointers to member functions let one body serve the three buttons. Each gets a new window,
    // because a click closes it.
    for (QPushButton* (QXRateWindow::*button)() const :
         { &QXRateWindow::cancelButton, &QXRateWindow::reviewButton, &QXRateWindow::feedbackButton }) {
        QXRateWindow window;
        window.open();
        (window.*button)()->click();
        EXPECT_FALSE(window.isVisible());
        // Cancel gives 1 as well, so the result does not tell which button was pressed.
        EXPECT_EQ(window.result(), 1);
    }
}

namespace {

class QXEmailCollector : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(500, 400);
        host.show();
        // The answer of the remote check is cached between calls; one left from elsewhere would
        // decide the outcome here.
        QXEmailCollectorWindow::resetRemoteValidationForTesting();
    }
    void TearDown() override
    {
        // The service installed by a test captures the fixture or the test's locals, so it is
        // removed before the fixture goes away.
        QXEmailSubscription::setService({});
        QXStatistics::setSink({});
        QXEmailCollectorWindow::resetRemoteValidationForTesting();
    }
    // A service that records what it was sent and answers with `code` (0 = success).
    void installService(int code)
    {
        QXEmailSubscription::Service service;
        service.subscribe = [this, code](const QString& name, const QString& email, const QString& pack,
                                QXEmailSubscription::Completion completion) {
            // The lock is still held while the completion runs, so nothing called directly from
            // the completion may lock this mutex again. A code of 0 answers (true, 0), a code of 9
            // answers (false, 9).
            std::lock_guard lock(mutex);
            sent.append({ name, email, pack });
            completion(code == 0, code);
        };
        QXEmailSubscription::setService(service);
    }
    QWidget host;
    std::mutex mutex;
    QList<QStringList> sent;
};

} // namespace

TEST_F(QXEmailCollector, AnEmptyNameOrABadAddressIsRefusedAndNothingIsSent)
{
    installService(0);
    struct Case {
        const char* name;
        const char* email;
        const char* alert;
    };
    // Each case breaks one field and keeps the other valid, so the alert's text shows which check
    // refused the form.
    for (const Case& c : { Case { "", "anna@example.org", "We think there is an error in the name field." },
             Case { "Anna", "anna at example", "We think your email format is incorrect. Please double check it." } }) {
        auto* collector = QXEmailCollectorWindow::showEmailCollectorInWindow(&host);
        collector->nameTextField()->setText(QString::fromLatin1(c.name));
        collector->emailTextField()->setText(QString::fromLatin1(c.email));
        collector->getPresetsButton()->click();
        ASSERT_NE(collector->lastAlert(), nullptr) << c.email;
        EXPECT_EQ(collector->lastAlert()->text(), QString::fromLatin1(c.alert));
        collector->lastAlert()->close();
        collector->close();
    }
    // Gives a subscription started by mistake time to reach the service before the list is checked
    // for being empty.
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(QXEmailCollector, TheTrimmedAddressIsSentAndTheAnswerShown)
{
    std::atomic<bool> subscribed { false };
    // The statistic is recorded where the service answers, off the main thread.
    QXStatistics::setSink([&](const QString& event, const QVariant&) {
        if (event == QLatin1String("emailSubscribed"))
            subscribed = true;
    });
    installService(0);
    auto* collector = QXEmailCollectorWindow::showEmailCollectorInWindow(&host);
    collector->nameTextField()->setText(QStringLiteral("Anna"));
    collector->emailTextField()->setText(QStringLiteral("  anna@example.org \n"));
    collector->getPresetsButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return collector->successView() != nullptr; }, 5000));
    {
        // Taking the first entry with value(0) gives an empty list if nothing was sent, so the
        // comparison fails instead of reading past the end. The third field is not typed in the
        // form; the collector adds it.
        std::lock_guard lock(mutex);
        EXPECT_EQ(sent.value(0), (QStringList { "Anna", "anna@example.org", "monochrome-preset-pack" }));
    }
    // Read without waiting, so the statistic has to be recorded before the success view appears.
    EXPECT_TRUE(subscribed);
    collector->close();

    // A refusal by the service shows its alert and keeps the form for another try.
    installService(9);
    collector = QXEmailCollectorWindow::showEmailCollectorInWindow(&host);
    collector->nameTextField()->setText(QStringLiteral("Anna"));
    collector->emailTextField()->setText(QStringLiteral("anna@example.org"));
    collector->getPresetsButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return collector->lastAlert() != nullptr; }, 5000));
    EXPECT_TRUE(collector->lastAlert()->text().startsWith(QStringLiteral("It looks like you have earlier unsubscribed")));
    EXPECT_NE(collector->emailCollectorView(), nullptr);
    // Hidden progress and an enabled button together mean that the form can be sent again.
    EXPECT_FALSE(collector->progressView()->isVisible());
    EXPECT_TRUE(collector->getPresetsButton()->isEnabled());
    collector->lastAlert()->close();
    collector->close();
}

TEST_F(QXEmailCollector, WithoutAServiceTheCollectorIsNotAllowedAndASubscriptionAsksForTheInternet)
{
    // No service is installed in this test, which is the condition both halves depend on.
    auto* collector = QXEmailCollectorWindow::showEmailCollectorInWindow(&host);
    collector->nameTextField()->setText(QStringLiteral("Anna"));
    collector->emailTextField()->setText(QStringLiteral("anna@example.org"));
    collector->getPresetsButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return collector->lastAlert() != nullptr; }, 5000));
    EXPECT_EQ(collector->lastAlert()->text(), QStringLiteral("Internet connection is required."));
    collector->lastAlert()->close();
    collector->close();

    // The value -1 means no answer yet, which keeps a refusal (0) apart from a callback that has
    // not come.
    std::atomic<int> answer { -1 };
    QXEmailCollectorWindow::remoteEmailCollectorShowValidation([&](bool can) { answer = can ? 1 : 0; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer != -1; }, 5000));
    EXPECT_EQ(answer, 0);
}

TEST_F(QXEmailCollector, RequestsDuringTheCheckGetOneAnswerAndLaterOnesTheCachedOne)
{
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> asked { 0 };
    QXEmailSubscription::Service service;
    service.canShowEmailCollector = [&] {
        ++asked;
        std::unique_lock lock(gate);
        // Keeps the check running until the test opens the gate. The predicate also covers a gate
        // opened before the wait begins, when the notification would otherwise be missed.
        opened.wait(lock, [&] { return open; });
        return true;
    };
    QXEmailSubscription::setService(service);

    std::atomic<int> first { 0 }, second { 0 }, third { 0 };
    QXEmailCollectorWindow::remoteEmailCollectorShowValidation([&](bool) { ++first; });
    // Seeing the service entered proves that the first check is under way, so the next request
    // certainly falls within it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked == 1; }, 5000));
    QXEmailCollectorWindow::remoteEmailCollectorShowValidation([&](bool) { ++second; });
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(testsupport::waitUntil([&] { return second == 1; }, 5000));
    QXEmailCollectorWindow::remoteEmailCollectorShowValidation([&](bool can) { third = can ? 1 : -1; });
    // Read right after the call: a cached answer is delivered before the function returns.
    EXPECT_EQ(third, 1);
    // The later request takes the place of the waiting one, so the first callback is not called
    // even though its request started the check.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(asked, 1);
}
