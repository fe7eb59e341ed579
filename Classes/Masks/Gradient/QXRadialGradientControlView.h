#pragma once

#include "Classes/Masks/Gradient/QXRadialGradientControlGeometry.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Classes/Masks/Gradient/QXMaskControlView.h"

#include <QCursor>
#include <QRect>
#include <QTransform>

// The on-canvas control of a radial gradient: an inner ellipse where the effect is full and an
// outer one where it fades out. A first drag draws it; then it is moved, turned, resized from
// its outlines or control points and stretched through its top and bottom points. The geometry
// lives y-up in QXRadialGradientControlGeometry; this view flips at paint and event time.
class QXRadialGradientControlView : public QXMaskControlView, public QXRadialGradientControlProtocol {
public:
    // The key steps come as the command layer posts them (QXUIReaction's names and keys).
    static inline const QString kQXFocusBlurUserInfoTiltKey = QStringLiteral("kQXFocusBlurUserInfoTiltKey");
    static inline const QString kQXFocusBlurUserInfoRelativeOriginXKey = QStringLiteral("kQXFocusBlurUserInfoRelativeOriginXKey");
    static inline const QString kQXFocusBlurUserInfoRelativeOriginYKey = QStringLiteral("kQXFocusBlurUserInfoRelativeOriginYKey");
    static inline const QString kQXFocusBlurUserInfoInnerRadiusKey = QStringLiteral("kQXFocusBlurUserInfoInnerRadiusKey");
    static inline const QString kQXFocusBlurUserInfoAspectRatioKey = QStringLiteral("kQXFocusBlurUserInfoAspectRatioKey");
    static inline const QString kQXFocusBlurUserInfoOuterRadiusKey = QStringLiteral("kQXFocusBlurUserInfoOuterRadiusKey");
    static inline const QString kQXFocusBlurUserInfoInvertedKey = QStringLiteral("kQXFocusBlurUserInfoInvertedKey");

    explicit QXRadialGradientControlView(QWidget* parent = nullptr);

    void commonInit();

    // QXRadialGradientControlProtocol: the canvas makes the control through the locator.
    QWidget* view() override { return this; }
    void setCallback(Callback callback) override { m_callback = std::move(callback); }
    bool waitForBeginning() const override { return waitingFlag(); }
    void setWaitForBeginning(bool wait) override { setWaitingFlag(wait); }
    void reset() override;

    bool inverted() const override { return m_inverted; }
    // A change reports the geometry unless silent or waiting for the first drawing.
    void setInverted(bool inverted) override { setInverted(inverted, false); }
    void setInverted(bool inverted, bool silent) override;
    void setGradientMode(bool mode) { m_gradientMode = mode; }
    // The focus-area keys; an empty map resets.
    void configureWithDictionary(const QVariantMap& dictionary);
    void sendCallback() override { sendCallbackForLowRes(false); }
    double tilt() const override { return m_geometry.tilt(); }
    void setTilt(double tilt) override;
    QPointF relativeOrigin() const override { return m_geometry.relativeOrigin(); }
    void setRelativeOrigin(QPointF origin) override;

    QXRadialGradientControlGeometry& geometry() { return m_geometry; }
    const QXRadialGradientControlGeometry& geometry() const { return m_geometry; }
    int state() const { return m_geometry.state(); }
    bool gradientMode() const { return m_gradientMode; }
    bool cursorDisabled() const { return m_cursorDisabled; }
    void setCursorDisabled(bool disabled) { m_cursorDisabled = disabled; }

    void sendCallbackForLowRes(bool lowRes);
    void updateStateForEvent(QPointF widgetPoint) override;
    // The part of the view its paint covers (empty when it draws nothing).
    QRect paintedBounds() const;

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void leftMouseUp(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void observeKeySteps();
    void changeSizeNotification(const QXNotification& notification);
    void changeFeatherNotification(const QXNotification& notification);
    void changeRotateNotification(const QXNotification& notification);
    void changeHeightNotification(const QXNotification& notification);
    void changeWidthNotification(const QXNotification& notification);
    void keyStep(const QXNotification& notification, bool (QXRadialGradientControlGeometry::*step)(double));
    void moveMask(const QXNotification& notification);
    // The cursor for the hover state at the pointer, `pressed` while the button is down.
    QCursor cursorForStateAndEvent(bool pressed) const;
    static QCursor handCursor(bool pressed);
    // From the geometry's control coordinates (y up, about the centre, untilted) to the view's.
    QTransform ovalTransform() const;
    void drawOvalInRect(QPainter& painter, const QRectF& controlRect, double width, const QColor& color) const;
    // An ellipse as a light line with a faint dark line just inside.
    void drawInnerCircleWithBorderWith(QPainter& painter, double borderWidth, double lineWidth) const;
    void drawOuterCircleWithBorderWith(QPainter& painter, double borderWidth, double lineWidth) const;
    void drawControlPointFromResource(QPainter& painter, const QString& name, QPointF controlPoint) const;

    QXRadialGradientControlGeometry m_geometry;
    Callback m_callback;
    bool m_inverted = false;
    bool m_gradientMode = false;
    bool m_cursorDisabled = false;
};
