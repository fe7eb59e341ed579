#pragma once

#include <QString>
#include <QVariant>
#include <QVariantAnimation>

#include <functional>
#include <memory>

// The blocks an animation reports its start and end to.
struct QXAnimationDelegate {
    std::function<void()> startHandler;
    std::function<void(bool finished)> completionHandler;
};

// An explicit animation of one layer property ("transform", "position" or "opacity") from one
// value to another. It runs a progress of 0 to 1 through its timing curve; the layer it is
// added to shows the interpolated value and goes back to its model value at the end. Shared
// through std::shared_ptr; the layer keeps it alive while it runs.
class QXBasicAnimation : public QVariantAnimation {
public:
    static constexpr int kDefaultDurationMs = 200;

    static std::shared_ptr<QXBasicAnimation> animationWithKeyPath(const QString& keyPath,
                                                                  std::function<void(bool)> completionHandler = {},
                                                                  std::function<void()> startHandler = {});

    QString keyPath() const { return m_keyPath; }
    QVariant fromValue() const { return m_from; }
    QVariant toValue() const { return m_to; }
    void setFromValue(const QVariant& value) { m_from = value; }
    void setToValue(const QVariant& value) { m_to = value; }
    // Linear pacing instead of the default ease curve.
    void setLinearTiming(bool linear);
    bool isLinearTiming() const { return m_linear; }

    // The value at a progress of 0 to 1 (transforms, points and numbers interpolate per component).
    QVariant interpolatedValue(double progress) const;

    QXAnimationDelegate& delegate() { return m_delegate; }

private:
    explicit QXBasicAnimation(const QString& keyPath);

    QString m_keyPath;
    QVariant m_from;
    QVariant m_to;
    bool m_linear = false;
    QXAnimationDelegate m_delegate;
};
