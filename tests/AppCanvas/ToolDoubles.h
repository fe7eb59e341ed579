/*
 * Declares overlay views that record what the canvas gives them, and the switches that decide how
 * the test configurators answer. A test registers the doubles once, sets the switches, lets the
 * canvas create and drive the objects, and then reads the public fields. The views send nothing
 * back by themselves: to act as the user, a test calls a stored callback or delegate. The switches
 * are shared by the whole process, so they need a reset between tests.
 */
#pragma once

#include "Classes/Canvas/Tools/QXCloneAndStampViewProtocol.h"
#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXSunLightRaysControlProtocol.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Canvas/Tools/QXTransformControlViewProtocol.h"

#include <QWidget>

#include <memory>

class QXTransformSettings;
// Just declared here. Code that destroys a Configurators object, or resets its unique_ptr, needs
// the full type.
class QXTransitHold;

// Stand-ins for what the tools and masks areas register with the locator (they link after the
// canvas): configurators that answer as told, and overlay views that keep what they are given.
namespace tooldoubles {

// The unique_ptr makes this movable but not copyable, so take it by reference from
// configurators().
struct Configurators {
    bool fail = false;                   // the next configurator drops its hold unanswered
    bool finishTransformAtOnce = false;  // the transform configurator finishes inside configure
    // Counts configure calls that reached the failure check, including the failing ones, and not
    // the objects created.
    int made = 0;
    // Owns the hold of a transform that has not finished; null when none is waiting.
    std::unique_ptr<QXTransitHold> pendingTransform;
    // Releases the waiting transform hold and posts the configuration's end.
    void finishTransform(QXTransformSettings& settings);
};
// Returns the one shared object; a change made through the reference is seen by the next
// configurator that runs.
Configurators& configurators();
void registerToolDoubles();
// Clears switches, count and waiting hold, but leaves the registrations in place.
void reset();

// Widget and protocol are one object, so view() returns the view itself. Values are kept apart and
// nothing is computed: setting the angle or size does not move the corners.
class TransformView : public QWidget, public QXTransformControlViewProtocol {
public:
    QWidget* view() override { return this; }
    void setControlPointColor(const QColor& color) override { pointColor = color; }
    void setControlPointRadius(double radius) override { pointRadius = radius; }
    // Kept so that a test can send events as if the user had dragged the overlay.
    void setEventCallback(EventCallback callback) override { eventCallback = std::move(callback); }
    void adjustParametersForPoints(const QMap<quint64, QPointF>& points) override { corners = points; }
    // QMap gives a default point, (0, 0), for a missing key, so before adjustParametersForPoints
    // the corners all read as the origin.
    QPointF absoluteTopLeft() const override { return corners.value(kTopLeftCornerKey); }
    QPointF absoluteBottomLeft() const override { return corners.value(kBottomLeftCornerKey); }
    QPointF absoluteBottomRight() const override { return corners.value(kBottomRightCornerKey); }
    double angle() const override { return m_angle; }
    void setAngle(double angle) override { m_angle = angle; }
    QSizeF size() const override { return m_size; }
    // Stores a number and does not resize the widget. On this type size() gives the stored value
    // and hides QWidget's own, which is reached as QWidget::size().
    void setSize(const QSizeF& size) override { m_size = size; }
    void setLocked(bool locked) override { this->locked = locked; }
    void setAspectRatio(double ratio) override { aspectRatio = ratio; }

    QColor pointColor;
    double pointRadius = 0;
    EventCallback eventCallback;
    QMap<quint64, QPointF> corners;
    bool locked = false;
    double aspectRatio = 0;

private:
    double m_angle = 0;
    QSizeF m_size;
};

// Does no mouse handling of its own. A test sets position and optionPressed to say where the
// pointer is and whether the key is held, then calls the delegate.
class CloneView : public QWidget, public QXCloneAndStampViewProtocol {
public:
    QWidget* view() override { return this; }
    quint64 mode() const override { return m_mode; }
    void setMode(quint64 mode) override { m_mode = mode; }
    QPointF clonePoint() const override { return m_clonePoint; }
    void setClonePoint(const QPointF& point) override { m_clonePoint = point; }
    QPointF stampPoint() const override { return m_stampPoint; }
    void setStampPoint(const QPointF& point) override { m_stampPoint = point; }
    double brushRadius() const override { return m_brushRadius; }
    void setBrushRadius(double radius) override { m_brushRadius = radius; }
    double softness() const override { return m_softness; }
    void setSoftness(double softness) override { m_softness = softness; }
    // The parameter hides the field of the same name, so this-> is needed to reach the field; the
    // erase mode and delegate setters do the same.
    void setOpacity(double opacity) override { this->opacity = opacity; }
    void setEraseMode(bool eraseMode) override { this->eraseMode = eraseMode; }
    void setWorkingRegion(const QRectF& region) override { workingRegion = region; }
    // Counted, not shown, so a test can tell one request from several.
    void showBrushCursor() override { ++brushCursorShown; }
    QPointF currentPosition() const override { return position; }
    bool isOptionPressed() const override { return optionPressed; }
    void setDelegate(QXCloneAndStampViewDelegate* delegate) override { this->delegate = delegate; }

    double opacity = 0;
    bool eraseMode = false;
    QRectF workingRegion;
    int brushCursorShown = 0;
    QPointF position;
    bool optionPressed = false;
    // Not owned. A test that calls through it must be sure that the delegate still exists.
    QXCloneAndStampViewDelegate* delegate = nullptr;

private:
    quint64 m_mode = 0;
    QPointF m_clonePoint, m_stampPoint;
    double m_brushRadius = 0, m_softness = 0;
};

// reset, invert and sendCallback are counted and have no other effect: tilt, origin and height
// keep their values.
class GradientControl : public QWidget, public QXGradientControlProtocol {
public:
    QWidget* view() override { return this; }
    // Stored for the test to call; sendCallback does not call it.
    void setCallback(Callback callback) override { callback_ = std::move(callback); }
    void setDeltaAngleForShowing(double angle) override { deltaAngle = angle; }
    void setInvertAngleTitle(bool invert) override { invertAngleTitle = invert; }
    bool waitForBeginning() const override { return m_wait; }
    void setWaitForBeginning(bool wait) override { m_wait = wait; }
    void reset() override { ++resets; }
    void invert() override { ++inverts; }
    // Keeps the argument as given: true means subtract.
    void setGradientMode(bool subtract) override { gradientMode = subtract; }
    void sendCallback() override { ++callbacksSent; }
    double tilt() const override { return tilt_; }
    void setTilt(double tilt) override { tilt_ = tilt; }
    QPointF relativeOrigin() const override { return origin; }
    void setRelativeOrigin(QPointF o) override { origin = o; }
    double relativeHeight() const override { return height; }
    void setRelativeHeight(double h) override { height = h; }

    Callback callback_;
    double tilt_ = 0, height = 0;
    QPointF origin;
    double deltaAngle = 0;
    bool invertAngleTitle = false;
    int resets = 0, inverts = 0, callbacksSent = 0;
    bool gradientMode = false;

private:
    bool m_wait = false;
};

// As in the gradient control, reset and sendCallback just count; a reset does not clear the
// inversion.
class RadialControl : public QWidget, public QXRadialGradientControlProtocol {
public:
    QWidget* view() override { return this; }
    void setCallback(Callback callback) override { callback_ = std::move(callback); }
    bool waitForBeginning() const override { return m_wait; }
    void setWaitForBeginning(bool wait) override { m_wait = wait; }
    void reset() override { ++resets; }
    bool inverted() const override { return m_inverted; }
    // Goes through the longer form with silent false, so lastSilent always tells of the latest
    // call. After setInverted(true, true) and then setInverted(false), both inverted and
    // lastSilent are false.
    void setInverted(bool inverted) override { setInverted(inverted, false); }
    void setInverted(bool inverted, bool silent) override
    {
        m_inverted = inverted;
        lastSilent = silent;
    }
    void sendCallback() override { ++callbacksSent; }
    double tilt() const override { return tilt_; }
    void setTilt(double tilt) override { tilt_ = tilt; }
    QPointF relativeOrigin() const override { return origin; }
    void setRelativeOrigin(QPointF o) override { origin = o; }

    Callback callback_;
    double tilt_ = 0;
    QPointF origin;
    int callbacksSent = 0;
    int resets = 0;
    bool lastSilent = false;

private:
    bool m_wait = false;
    bool m_inverted = false;
};

// Keeps the origin and the image bounds without checking one against the other, so an origin
// outside the bounds is returned unchanged.
class SunRaysControl : public QWidget, public QXSunLightRaysControlProtocol {
public:
    QWidget* view() override { return this; }
    void setCallback(Callback callback) override { callback_ = std::move(callback); }
    QPointF relativeOrigin() const override { return m_origin; }
    void setRelativeOrigin(const QPointF& origin) override { m_origin = origin; }
    void setImageBounds(const QRectF& bounds) override { imageBounds = bounds; }

    Callback callback_;
    // Public because no getter here returns it; the test reads the last bounds directly.
    QRectF imageBounds;

private:
    QPointF m_origin;
};

} // namespace tooldoubles
