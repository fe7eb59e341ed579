/*
 * Checks how long controllers stay connected to what they observe, and how a control's identifier
 * becomes an action. A controller given a main model supplies observer records, and posts to the
 * default notification centre then run their lambdas. View models instead call back the
 * controllers attached to them, and hold a reaction that receives marks. The notification centre
 * and the identifier lookup are shared by the whole process, so registrations must end with their
 * controller and the lookup is reset after use.
 */
#include "Frameworks/QXServices/UI/Base/QXAbstractViewController.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"

#include <gtest/gtest.h>

namespace {

const QString kStateChanged = QStringLiteral("TestStateChanged");
const QString kHistoryChanged = QStringLiteral("TestHistoryChanged");

// A document with the two objects whose notifications controllers follow.
struct FakeDocument : QObject {
    // Each document has its own pair of sender objects, so a post can be aimed at one document
    // while the names stay the same.
    QObject appState;
    QObject historyManager;
};

struct CountingController : QXViewController {
    int stateHeard = 0;
    int historyHeard = 0;
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override
    {
        // The cast is unchecked, so the main model must be a FakeDocument or null. Null yields no
        // records, which is how clearing the model brings the count down to 0.
        auto* document = static_cast<FakeDocument*>(mainModel());
        if (!document)
            return {};
        return {
            QXNotificationObserverRecord::instanceWithTarget(
                this, [this](const QXNotification&) { ++stateHeard; }, kStateChanged, &document->appState),
            QXNotificationObserverRecord::instanceWithTarget(
                this, [this](const QXNotification&) { ++historyHeard; }, kHistoryChanged,
                &document->historyManager),
        };
    }
};

TEST(QXViewController, ObservationsFollowTheDocumentAndNoneStayBehind)
{
    auto& center = QXNotificationCenter::defaultCenter();
    // Declared before the controller and so destroyed after it, which keeps the observed senders
    // alive as long as the controller.
    FakeDocument first, second;
    CountingController controller;
    controller.initWithMainModel(&first);
    EXPECT_EQ(controller.registeredObserverCount(), 2);
    center.post(kStateChanged, &first.appState);
    center.post(kHistoryChanged, &first.historyManager);
    EXPECT_EQ(controller.stateHeard, 1);
    EXPECT_EQ(controller.historyHeard, 1);

    // The count stays at 2 whether or not the old records were swapped for new ones, so the posts
    // from both documents are what prove the switch.
    controller.setMainModel(&second);
    EXPECT_EQ(controller.registeredObserverCount(), 2);
    center.post(kStateChanged, &first.appState); // the old document is no longer heard
    center.post(kHistoryChanged, &first.historyManager);
    EXPECT_EQ(controller.stateHeard, 1);
    EXPECT_EQ(controller.historyHeard, 1);
    center.post(kStateChanged, &second.appState);
    EXPECT_EQ(controller.stateHeard, 2);

    controller.setMainModel(&second); // the same document: nothing changes
    EXPECT_EQ(controller.registeredObserverCount(), 2);
    center.post(kStateChanged, &second.appState);
    EXPECT_EQ(controller.stateHeard, 3); // heard once, not twice

    controller.setMainModel(nullptr);
    EXPECT_EQ(controller.registeredObserverCount(), 0);
    center.post(kStateChanged, &second.appState);
    EXPECT_EQ(controller.stateHeard, 3);
}

TEST(QXViewController, AGoneControllerIsNeverCalled)
{
    FakeDocument document;
    // Lives outside the inner block so that it can still be read once the controller is gone.
    int heard = 0;
    {
        struct Local : QXViewController {
            int* heard;
            QList<QXNotificationObserverRecord> notificationObserversForMainModel() override
            {
                return { QXNotificationObserverRecord::instanceWithTarget(
                    this, [this](const QXNotification&) { ++*heard; }, kStateChanged, nullptr) };
            }
        } controller;
        // Must be set before a post arrives, because the lambda writes through this pointer.
        controller.heard = &heard;
        controller.initWithMainModel(&document);
        QXNotificationCenter::defaultCenter().post(kStateChanged, nullptr);
    }
    // A record left behind would run a lambda whose captured controller no longer exists. The
    // expected 1 comes from the post inside the block.
    QXNotificationCenter::defaultCenter().post(kStateChanged, nullptr);
    EXPECT_EQ(heard, 1);
}

// Counts the two hooks separately, since configuring happens once while reloading repeats.
struct ReloadingController : QXAbstractViewController {
    int configured = 0, reloaded = 0;
    void configureUI() override { ++configured; }
    void reloadUI() override { ++reloaded; }
};

TEST(QXAbstractViewController, ConfiguresOnceAndReloadsOnEveryChange)
{
    auto model = std::make_shared<QXAbstractViewModel>();
    {
        ReloadingController controller;
        controller.setViewModel(model);
        controller.loadViewIfNeeded();
        controller.loadViewIfNeeded();
        EXPECT_EQ(controller.configured, 1);
        // Loading the view may already have reloaded it, so the test measures the increase rather
        // than a fixed total.
        const int before = controller.reloaded;
        model->notifyAboutChanges();
        EXPECT_EQ(controller.reloaded, before + 1);
        // Loading twice must not attach the controller twice, or one change would reload it twice.
        EXPECT_EQ(model->observerCount(), 1u);
    }
    EXPECT_EQ(model->observerCount(), 0u);
    model->notifyAboutChanges(); // nobody left; nothing happens
}

} // namespace

#include "Frameworks/QXServices/UI/Base/QXZevAbstractViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

namespace {

// Accepts every mark, so a false result from onReaction cannot come from this handler refusing it.
struct RecordingReaction : QXUIReactionProtocol {
    std::vector<qint64> marks;
    bool reactionMark(qint64 mark) override
    {
        marks.push_back(mark);
        return true;
    }
};

TEST(QXZevAbstractViewController, ControlsRunTheirMarkThroughTheReaction)
{
    // The lookup is static and serves every controller of this class. Here it maps one identifier
    // to 119 and answers -1 for the others, meaning no mark.
    QXZevAbstractViewController::setMarkForIdentifier(
        [](const QString& identifier) -> qint64 { return identifier == "QXUIIdZoomFit" ? 119 : -1; });
    auto reaction = std::make_shared<RecordingReaction>();
    auto model = std::make_shared<QXZevAbstractViewModel>();
    model->reaction = reaction;
    QXZevAbstractViewController controller;
    controller.setViewModel(model);
    QXButton fit, unknown, bare;
    fit.setIdentifier("QXUIIdZoomFit");
    unknown.setIdentifier("QXUIIdNothing");
    EXPECT_TRUE(controller.onReaction(&fit));
    EXPECT_FALSE(controller.onReaction(&unknown));
    EXPECT_FALSE(controller.onReaction(&bare));
    // Just one entry shows that the unknown and the unnamed button were turned down before the
    // handler was asked.
    EXPECT_EQ(reaction->marks, (std::vector<qint64> { 119 }));
    reaction.reset(); // held weakly: a gone handler runs nothing
    EXPECT_FALSE(controller.onReaction(&fit));
    // Without this, the test's lookup would stay installed for later tests in the process.
    QXZevAbstractViewController::setMarkForIdentifier({});
}

} // namespace
