#pragma once

#include "Classes/Masks/Gradient/QXRadialGradientControlGeometry.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXSMouseEventTrackingView.h"
#include "Platform/QXNotificationObserver.h"

#include <vector>

// The on-canvas control of a radial gradient: an inner ellipse where the effect is full and an
// outer one where it fades out. A first drag draws it; then it is moved, turned, resized from
// its outlines or control points and stretched through its top and bottom points. The geometry
// lives y-up in QXRadialGradientControlGeometry; this view flips at paint and event time.
class QXRadialGradientControlView : public QXSMouseEventTrackingView, public QXRadialGradientControlProtocol {
public:
    static inline const QString kQXChangeRadialGradientSize = QStringLiteral("kQXChangeRadialGradientSize");
    static inline const QString kQXChangeRadialGradientFeather = QStringLiteral("kQXChangeRadialGradientFeather");
    static inline const QString kQXChangeRadialGradientRotate = QStringLiteral("kQXChangeRadialGradientRotate");
    static inline const QString kQXChangeRadialGradientHeight = QStringLiteral("kQXChangeRadialGradientHeight");
    static inline const QString kQXChangeRadialGradientWidth = QStringLiteral("kQXChangeRadialGradientWidth");
    static inline const QString kQXRadialGradientMoveMask = QStringLiteral("kQXRadialGradientMoveMask");
    static inline const QString kStepKey = QStringLiteral("step");
    static inline const QString kMoveMaskKey = QStringLiteral("moveMask");
    static inline const QString kQXFocusBlurUserInfoTiltKey = QStringLiteral("kQXFocusBlurUserInfoTiltKey");
    static inline const QString kQXFocusBlurUserInfoRelativeOriginXKey = QStringLiteral("kQXFocusBlurUserInfoRelativeOriginXKey");
    static inline const QString kQXFocusBlurUserInfoRelativeOriginYKey = QStringLiteral("kQXFocusBlurUserInfoRelativeOriginYKey");
    static inline const QString kQXFocusBlurUserInfoInnerRadiusKey = QStringLiteral("kQXFocusBlurUserInfoInnerRadiusKey");
    static inline const QString kQXFocusBlurUserInfoAspectRatioKey = QStringLiteral("kQXFocusBlurUserInfoAspectRatioKey");
    static inline const QString kQXFocusBlurUserInfoOuterRadiusKey = QStringLiteral("kQXFocusBlurUserInfoOuterRadiusKey");
    static inline const QString kQXFocusBlurUserInfoInvertedKey = QStringLiteral("kQXFocusBlurUserInfoInvertedKey");

    explicit QXRadialGradientControlView(QWidget* parent = nullptr);
    ~QXRadialGradientControlView() override;

    void commonInit();

    // QXRadialGradientControlProtocol: the canvas makes the control through the locator.
    QWidget* view() override { return this; }
    void setCallback(Callback callback) override { m_callback = std::move(callback); }
    bool waitForBeginning() const override { return m_waitForBeginning; }
    void setWaitForBeginning(bool wait) override;
    void reset() override;

    bool inverted() const { return m_inverted; }
    // A change reports the geometry unless silent or waiting for the first drawing.
    void setInverted(bool inverted) { setInverted(inverted, false); }
    void setInverted(bool inverted, bool silent);
    void setGradientMode(bool mode) { m_gradientMode = mode; }
    // The focus-area keys; an empty map resets.
    void configureWithDictionary(const QVariantMap& dictionary);
    void sendCallback() { sendCallbackForLowRes(false); }

    QXRadialGradientControlGeometry& geometry() { return m_geometry; }
    const QXRadialGradientControlGeometry& geometry() const { return m_geometry; }
    int state() const { return m_geometry.state(); }
    bool gradientMode() const { return m_gradientMode; }
    bool userInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool cursorDisabled() const { return m_cursorDisabled; }
    void setCursorDisabled(bool disabled) { m_cursorDisabled = disabled; }
    bool linesHidden() const { return m_linesHidden; }

    void sendCallbackForLowRes(bool lowRes);
    void updateStateForWidgetPoint(QPointF widgetPoint);

    QPointF modelPoint(QPointF widgetPoint) const { return { widgetPoint.x(), height() - widgetPoint.y() }; }
    QPointF widgetPoint(QPointF modelPoint) const { return { modelPoint.x(), height() - modelPoint.y() }; }

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void leftMouseUp(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void observeKeySteps();
    void keyStep(const QXNotification& notification, bool (QXRadialGradientControlGeometry::*step)(double));
    void moveMask(const QXNotification& notification);
    void updateCursor(bool pressed);
    void drawOval(QPainter& painter, const QRectF& controlRect, double width, const QColor& color) const;

    QXRadialGradientControlGeometry m_geometry;
    Callback m_callback;
    bool m_inverted = false;
    bool m_gradientMode = false;
    bool m_userInteractionEnabled = false;
    bool m_cursorDisabled = false;
    bool m_waitForBeginning = false;
    bool m_linesHidden = false;
    quint64 m_monitor = 0;
    std::vector<QXNotificationObserver> m_observers;
};
