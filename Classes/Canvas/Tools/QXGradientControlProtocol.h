#pragma once

#include <QPointF>
#include <QtGlobal>

#include <functional>

class QWidget;

// The on-canvas gradient mask control of mode 9 (the masks area makes it: locator row for this
// protocol, class "QXGraduatedNDControlView"). The canvas lays it over the visible image and
// turns its reports into the edited layer's mask gradient. Its geometry is relative to its
// bounds (0…1), y-up.
class QXGradientControlProtocol {
public:
    // Gradient mode (1 subtracts), low-resolution flag (YES while dragging), tilt (radians),
    // relative height, relative origin x and y.
    using Callback = std::function<void(quint64 mode, bool lowRes, double tilt, double height, double x, double y)>;

    virtual ~QXGradientControlProtocol() = default;
    virtual QWidget* view() = 0;
    virtual void setCallback(Callback callback) = 0;
    virtual void setDeltaAngleForShowing(double angle) = 0;
    virtual void setInvertAngleTitle(bool invert) = 0;
    // YES until the first drag: the control waits for the user to draw.
    virtual bool waitForBeginning() const = 0;
    virtual void setWaitForBeginning(bool wait) = 0;
    virtual void reset() = 0;
    // Turns the control over (tilt plus π) without a report: the mask itself was inverted.
    virtual void invert() = 0;
    // The mask's add (NO) or subtract (YES) choice, handed back with every report.
    virtual void setGradientMode(bool subtract) = 0;
    // Reports the geometry again, at full quality.
    virtual void sendCallback() = 0;

    // The geometry itself (tilt in radians, origin relative to the bounds, height relative to
    // the bounds' height): the canvas sets it when the image turns under the control.
    virtual double tilt() const = 0;
    virtual void setTilt(double tilt) = 0;
    virtual QPointF relativeOrigin() const = 0;
    virtual void setRelativeOrigin(QPointF origin) = 0;
    virtual double relativeHeight() const = 0;
    virtual void setRelativeHeight(double height) = 0;
};
