#pragma once

#include <QPointF>

#include <functional>

class QWidget;

// The on-canvas radial mask control of mode 10 (the masks area makes it: locator row for this
// protocol, class "QXRadialGradientControlView"). Geometry relative to its bounds, y-up.
class QXRadialGradientControlProtocol {
public:
    // Inverted, gradient mode (unused by the canvas), low-resolution flag, tilt (radians), inner
    // and outer radius, aspect ratio, relative origin x and y.
    using Callback = std::function<void(bool inverted, quint64 mode, bool lowRes, double tilt, double innerRadius,
                                        double outerRadius, double aspectRatio, double x, double y)>;

    virtual ~QXRadialGradientControlProtocol() = default;
    virtual QWidget* view() = 0;
    virtual void setCallback(Callback callback) = 0;
    virtual bool waitForBeginning() const = 0;
    virtual void setWaitForBeginning(bool wait) = 0;
    virtual void reset() = 0;
    // A change reports the geometry again unless the control still waits for its first drawing.
    virtual bool inverted() const = 0;
    virtual void setInverted(bool inverted) = 0;
    // Silent: no report (the mask was inverted already).
    virtual void setInverted(bool inverted, bool silent) = 0;
    virtual void sendCallback() = 0;

    // The ellipses' turn (radians) and centre (relative to the bounds): the canvas sets them when
    // the image turns under the control. The radii are relative to the bounds' shorter side and
    // the aspect ratio to the ellipses' own axes, so a turn leaves them as they are.
    virtual double tilt() const = 0;
    virtual void setTilt(double tilt) = 0;
    virtual QPointF relativeOrigin() const = 0;
    virtual void setRelativeOrigin(QPointF origin) = 0;
};
