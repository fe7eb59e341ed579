/*
 * Checks how a model tells its observers about changes, both through the general call and through
 * messages typed by protocol. Observers are registered by plain pointer, and either side may be
 * destroyed first. The observers count their calls, so the tests can tell who was reached,
 * including when the list changes during a round.
 */
#include "Frameworks/QXClasses/QXAbstractModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class QXSampleObservingProtocol : public QXAbstractModelObservingProtocol {
public:
    virtual void sampleDidChange(QXAbstractModel* model) { }
};

struct SampleObserver : QXSampleObservingProtocol {
    int typed = 0;
    int general = 0;
    // Runs inside the notification round, which lets a test change the observer list midway.
    std::function<void()> onTyped;
    void sampleDidChange(QXAbstractModel*) override
    {
        ++typed;
        if (onTyped)
            onTyped();
    }
    void handleChangesWith(QXAbstractModel*) override { ++general; }
};

struct PlainObserver : QXAbstractModelObservingProtocol {
    int general = 0;
    void handleChangesWith(QXAbstractModel*) override { ++general; }
};

void sendSample(QXAbstractModel& model)
{
    // The template argument picks the receivers: observers that don't implement that protocol are
    // passed over.
    model.notifyObserversWithSelector<QXSampleObservingProtocol>(
        [&](QXSampleObservingProtocol& observer) { observer.sampleDidChange(&model); });
}

} // namespace

TEST(QXAbstractModel, TypedMessagesReachOnlyAdopters)
{
    QXAbstractModel model;
    SampleObserver sample;
    PlainObserver plain;
    model.addObserver(&sample);
    // Adding the same observer again has no effect, hence a count of 2 and one call per round.
    model.addObserver(&sample);
    model.addObserver(&plain);
    EXPECT_EQ(model.observerCount(), 2u);

    sendSample(model);
    model.notifyAboutChanges();
    EXPECT_EQ(sample.typed, 1);
    EXPECT_EQ(sample.general, 1);
    EXPECT_EQ(plain.general, 1);

    model.removeObserver(&sample);
    sendSample(model);
    EXPECT_EQ(sample.typed, 1);
}

TEST(QXAbstractModel, ObserverGoneOrRemovedMidRoundIsNotCalled)
{
    QXAbstractModel model;
    auto doomed = std::make_unique<SampleObserver>();
    SampleObserver remover;
    SampleObserver removed;
    // The remover is registered first, so the other two are still waiting when one is destroyed
    // and the other removed.
    remover.onTyped = [&] {
        doomed.reset();
        model.removeObserver(&removed);
    };
    model.addObserver(&remover);
    model.addObserver(doomed.get());
    model.addObserver(&removed);
    sendSample(model);
    EXPECT_EQ(remover.typed, 1);
    EXPECT_EQ(removed.typed, 0);
    EXPECT_EQ(model.observerCount(), 1u);
}

TEST(QXAbstractModel, ModelGoneFirstLeavesObserversSafe)
{
    SampleObserver observer;
    {
        auto model = std::make_unique<QXAbstractModel>();
        model->addObserver(&observer);
        // A copied model starts without observers.
        QXAbstractModel copy = *model;
        EXPECT_EQ(copy.observerCount(), 0u);
    }
    // Destroying the observer after the model must not touch the model.
    SUCCEED();
}
