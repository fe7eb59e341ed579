#pragma once

#include <QPointF>
#include <QString>

#include <functional>

class QWidget;

// The on-canvas control of a linear gradient mask, made by class name
// ("QXGradientControlView"; QXProperClass prefers a registered product subclass) so the canvas
// hosts it without linking the mask tools. Its geometry is relative to its bounds with the
// origin at the lower left: relative origin in [0, 1]², relative height a fraction of the
// height, tilt in radians.
class QXGradientControlProtocol {
public:
    static inline const QString kClassName = QStringLiteral("QXGradientControlView");
    // gradient mode, low resolution (a drag in progress), tilt, relative height, relative origin
    using Callback = std::function<void(bool gradientMode, bool lowRes, double tilt, double relativeHeight,
                                        QPointF relativeOrigin)>;

    virtual ~QXGradientControlProtocol() = default;
    // The widget to lay over the visible part of the image.
    virtual QWidget* controlWidget() = 0;
    virtual void setCallback(Callback callback) = 0;
    // While waiting nothing is drawn and the first drag draws a new gradient.
    virtual bool waitForBeginning() const = 0;
    virtual void setWaitForBeginning(bool wait) = 0;
    // Nothing placed, gradient mode off / kept.
    virtual void reset() = 0;
    virtual void resetExceptMode() = 0;
    virtual bool gradientMode() const = 0;
    virtual void setGradientMode(bool mode) = 0;
    virtual void setRelativeOrigin(QPointF origin) = 0;
    // The key-step notifications count only from this sender (the document's app state, as
    // the command layer posts them); nullptr takes them from anyone.
    virtual void setNotificationSender(const void* sender) = 0;
    // Reports the current geometry at full quality.
    virtual void sendCallback() = 0;
};
