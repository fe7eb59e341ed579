#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QVariantAnimation;
class QWidget;
class QXAppStateService;

// Fades and slides that a mode change waits for. Each one holds the running
// transit until it ends, and every end counts: finished, stopped, or deleted
// with its widget. The completion runs on finish or stop, never after the
// widget has gone.
namespace qxheldanimation {

// The animation context's default duration.
inline constexpr int kDefaultDurationMs = 250;

// Runs `step` (0 → 1) over `durationMs` as an animation owned by `owner`; null `appState`
// takes no hold. The animation deletes itself when it stops.
QVariantAnimation* run(QWidget* owner, const std::shared_ptr<QXAppStateService>& appState, const QString& tag,
    int durationMs, std::function<void(double progress)> step, std::function<void()> completion);

// Runs `completion` on the next turn of the main loop, holding the transit until then; nothing
// runs (and the hold goes) when `owner` is destroyed first.
void later(QObject* owner, const std::shared_ptr<QXAppStateService>& appState, const QString& tag,
    std::function<void()> completion);

// The widget's opacity towards `alpha` (an opacity effect, removed again at 1).
QVariantAnimation* fade(QWidget* view, double alpha, const std::shared_ptr<QXAppStateService>& appState,
    const QString& tag, std::function<void()> completion = {}, int durationMs = kDefaultDurationMs);

// The widget's opacity now (1 without an effect).
double alpha(const QWidget* view);
void setAlpha(QWidget* view, double alpha);

} // namespace qxheldanimation
