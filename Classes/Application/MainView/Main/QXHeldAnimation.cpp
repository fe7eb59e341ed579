/*
 * Runs view animations and deferred steps while a QXTransitHold is held on the app state, and lets
 * go of it once the completion has run. The hold sits in a shared record captured by the
 * callbacks, so it is also released when they are destroyed without having run. fade builds on
 * run, which drives a progress from 0 to 1 and leaves its meaning to the step function. With a
 * null app state the same work is done without a hold.
 */
#include "Classes/Application/MainView/Main/QXHeldAnimation.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace qxheldanimation {

namespace {

// The hold and the app state it was taken on: the hold goes first, so it never
// outlives the state it releases.
struct Hold {
    // Members are destroyed in reverse order of declaration, so appState has to stay above hold.
    std::shared_ptr<QXAppStateService> appState;
    std::unique_ptr<QXTransitHold> hold;
    bool done = false;
};

std::shared_ptr<Hold> takeHold(const std::shared_ptr<QXAppStateService>& appState, const QString& tag)
{
    auto hold = std::make_shared<Hold>();
    hold->appState = appState;
    if (appState)
        hold->hold = std::make_unique<QXTransitHold>(*appState, tag);
    return hold;
}

} // namespace

void later(QObject* owner, const std::shared_ptr<QXAppStateService>& appState, const QString& tag,
    std::function<void()> completion)
{
    // Taken before the wait, so the hold also covers the gap until the completion.
    auto hold = takeHold(appState, tag);
    qxdispatch::afterMs(0, whileAlive(owner, [hold, completion](auto*) {
        if (completion)
            completion();
        // Released after the completion, so a hold the completion takes itself overlaps this one
        // without a gap.
        hold->hold.reset();
    }));
}

QVariantAnimation* run(QWidget* owner, const std::shared_ptr<QXAppStateService>& appState, const QString& tag,
    int durationMs, std::function<void(double)> step, std::function<void()> completion)
{
    auto hold = takeHold(appState, tag);
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(std::max(0, durationMs));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [step](const QVariant& value) {
        if (step)
            step(value.toDouble());
    });
    // Stopping (finished or not) completes and releases; the animation's deletion with its
    // owner drops the connection and with it the last reference to the hold.
    QObject::connect(animation, &QAbstractAnimation::stateChanged, animation,
        [hold, completion](QAbstractAnimation::State state, QAbstractAnimation::State) {
            if (state != QAbstractAnimation::Stopped || hold->done)
                return;
            // Set before the completion runs, so another stop reported from within it cannot run
            // it twice.
            hold->done = true;
            if (completion)
                completion();
            hold->hold.reset();
            hold->appState.reset();
        });
    // The animation deletes itself after stopping, so a caller must not use a kept pointer beyond
    // that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

// No effect means fully opaque, matching setAlpha, which removes the effect at 1.0.
double alpha(const QWidget* view)
{
    const auto* effect = view ? qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

void setAlpha(QWidget* view, double value)
{
    if (!view)
        return;
    if (value >= 1.0) {
        // Fully opaque paints without the effect's off-screen pass.
        view->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        // A widget holds one graphics effect, so setting this one deletes any other kind it had.
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(0.0, value));
}

QVariantAnimation* fade(QWidget* view, double target, const std::shared_ptr<QXAppStateService>& appState,
    const QString& tag, std::function<void()> completion, int durationMs)
{
    // Starting from the present opacity avoids a jump: from 0.2 to 1.0, a progress of 0.5 gives
    // 0.2 + 0.8 * 0.5 = 0.6.
    const double from = alpha(view);
    QPointer<QWidget> guarded(view);
    return run(view, appState, tag, durationMs,
        [guarded, from, target](double progress) { setAlpha(guarded, from + (target - from) * progress); },
        [guarded, target, completion] {
            // Set outright, because a fade stopped early has not reached its target.
            setAlpha(guarded, target);
            if (completion)
                completion();
        });
}

} // namespace qxheldanimation
