/*
 * Runs a plain number from 0 to 1 through an easing curve and leaves it to interpolatedValue to
 * turn that number into a transform, a point or a scalar. The from and to values are kept apart
 * from the Qt start and end values, so setting them does not disturb the progress. Instances come
 * from animationWithKeyPath, as the constructor is private.
 */
#include "Classes/Canvas/ImageView/Layers/QXBasicAnimation.h"

#include <QEasingCurve>
#include <QPointF>
#include <QTransform>

// The platform's default pacing: a cubic curve through (0.25, 0.1) and (0.25, 1).
static QEasingCurve defaultTimingCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QXBasicAnimation::QXBasicAnimation(const QString& keyPath)
    : m_keyPath(keyPath)
{
    setStartValue(0.0);
    setEndValue(1.0);
    setDuration(kDefaultDurationMs);
    setEasingCurve(defaultTimingCurve());
}

std::shared_ptr<QXBasicAnimation> QXBasicAnimation::animationWithKeyPath(const QString& keyPath,
                                                                         std::function<void(bool)> completionHandler,
                                                                         std::function<void()> startHandler)
{
    // Deleted later: the last owner may let go inside the animation's own finished signal.
    std::shared_ptr<QXBasicAnimation> animation(new QXBasicAnimation(keyPath),
                                                [](QXBasicAnimation* a) { a->deleteLater(); });
    animation->m_delegate.completionHandler = std::move(completionHandler);
    animation->m_delegate.startHandler = std::move(startHandler);
    return animation;
}

void QXBasicAnimation::setLinearTiming(bool linear)
{
    m_linear = linear;
    setEasingCurve(linear ? QEasingCurve(QEasingCurve::Linear) : defaultTimingCurve());
}

QVariant QXBasicAnimation::interpolatedValue(double t) const
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // The type of the from value picks the branch and the to value is read as that same type, so
    // both have to hold the same kind. An unset from value ends in the number branch and counts as
    // 0.
    if (m_from.canConvert<QTransform>() && m_from.userType() == qMetaTypeId<QTransform>()) {
        const QTransform a = m_from.value<QTransform>(), b = m_to.value<QTransform>();
        // Components blend singly, so a half turn passes through a zero scale: m11 going from 1 to
        // -1 is 0 at t = 0.5.
        return QVariant::fromValue(QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()), mix(a.m21(), b.m21()),
                                              mix(a.m22(), b.m22()), mix(a.dx(), b.dx()), mix(a.dy(), b.dy())));
    }
    if (m_from.userType() == QMetaType::QPointF) {
        const QPointF a = m_from.toPointF(), b = m_to.toPointF();
        return QPointF(mix(a.x(), b.x()), mix(a.y(), b.y()));
    }
    return mix(m_from.toDouble(), m_to.toDouble());
}
