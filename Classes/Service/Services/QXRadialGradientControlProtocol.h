#pragma once

#include <QPointF>
#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// The on-canvas control of a radial (elliptic) gradient mask, made by class name
// ("QXRadialGradientControlView") so the canvas hosts it without linking the mask tools.
// Radii are relative to the shorter side of its bounds, the origin relative to the bounds
// with (0, 0) at the lower left, the tilt in radians.
class QXRadialGradientControlProtocol {
public:
    static inline const QString kClassName = QStringLiteral("QXRadialGradientControlView");
    using Callback = std::function<void(bool inverted, bool gradientMode, bool lowRes, double tilt,
                                        double innerRadius, double outerRadius, double aspectRatio,
                                        QPointF relativeOrigin)>;

    virtual ~QXRadialGradientControlProtocol() = default;
    virtual QWidget* controlWidget() = 0;
    virtual void setCallback(Callback callback) = 0;
    virtual bool waitForBeginning() const = 0;
    virtual void setWaitForBeginning(bool wait) = 0;
    // Centred circles of 0.2 and 0.4, not inverted.
    virtual void reset() = 0;
    virtual bool inverted() const = 0;
    // A change reports the geometry, unless waiting for the first drawing.
    virtual void setInverted(bool inverted) = 0;
    virtual void setGradientMode(bool mode) = 0;
    // The focus-area keys ("kQXFocusBlurUserInfoTiltKey", …); an empty map resets.
    virtual void configureWithDictionary(const QVariantMap& dictionary) = 0;
    // The key-step notifications count only from this sender (the document's app state, as
    // the command layer posts them); nullptr takes them from anyone.
    virtual void setNotificationSender(const void* sender) = 0;
    virtual void sendCallback() = 0;
};
