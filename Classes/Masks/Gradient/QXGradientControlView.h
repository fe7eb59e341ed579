#pragma once

#include "Classes/Masks/Gradient/QXGradientControlGeometry.h"
#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXSMouseEventTrackingView.h"
#include "Platform/QXNotificationObserver.h"

#include <vector>

// The on-canvas control of a linear gradient: a centre line and two edge lines the user draws
// with one drag, then moves, turns and widens. The geometry lives y-up in
// QXGradientControlGeometry; this view flips once when it paints and when events arrive.
// Every change is reported through the callback (low resolution while dragging, full quality
// at the release and after key steps).
class QXGradientControlView : public QXSMouseEventTrackingView, public QXGradientControlProtocol {
public:
    static inline const QString kQXChangeGradientSize = QStringLiteral("kQXChangeGradientSize");
    static inline const QString kQXChangeGradientRotate = QStringLiteral("kQXChangeGradientRotate");
    static inline const QString kQXGradientMoveMask = QStringLiteral("kQXGradientMoveMask");
    static inline const QString kStepKey = QStringLiteral("step");
    static inline const QString kMoveMaskKey = QStringLiteral("moveMask");

    explicit QXGradientControlView(QWidget* parent = nullptr);
    ~QXGradientControlView() override;

    // Set-up: reset, the key-step observations and the pointer monitor; runs once.
    void commonInit();

    // QXGradientControlProtocol: the canvas makes the control through the locator.
    QWidget* view() override { return this; }
    void setCallback(Callback callback) override { m_callback = std::move(callback); }
    bool waitForBeginning() const override { return m_waitForBeginning; }
    void setWaitForBeginning(bool wait) override;
    void reset() override;
    // How the graduated-filter control shows its angle; this base draws no angle title.
    void setDeltaAngleForShowing(double angle) override { m_deltaAngleForShowing = angle; }
    void setInvertAngleTitle(bool invert) override { m_invertAngleTitle = invert; }

    void resetExceptMode();
    bool gradientMode() const { return m_gradientMode; }
    void setGradientMode(bool mode) { m_gradientMode = mode; }
    void setRelativeOrigin(QPointF origin);
    void sendCallback() { sendCallbackForLowRes(false); }

    const QXGradientControlGeometry& geometry() const { return m_geometry; }
    unsigned state() const { return m_geometry.state(); }
    QPointF relativeOrigin() const { return m_geometry.relativeOrigin(); }
    double relativeHeight() const { return m_geometry.relativeHeight(); }
    void setRelativeHeight(double height);
    double tilt() const { return m_geometry.tilt(); }
    void setTilt(double tilt) { setTilt(tilt, false); }
    virtual void setTilt(double tilt, bool needUpdateRelativeOrigin);
    void invert() { setTilt(m_geometry.tilt() + M_PI); }
    void turnToDragState() { m_geometry.setState(QXGradientControlGeometry::Move); }
    bool userInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    // The lines are not drawn while the pointer is outside the control.
    bool linesHidden() const { return m_linesHidden; }

    void sendCallbackForLowRes(bool lowRes);
    // The hover hit test for a pointer at a point of this widget (y-down), as the monitor runs it.
    void updateStateForWidgetPoint(QPointF widgetPoint);

    // Widget (y-down) ↔ geometry (y-up) points.
    QPointF modelPoint(QPointF widgetPoint) const { return { widgetPoint.x(), height() - widgetPoint.y() }; }
    QPointF widgetPoint(QPointF modelPoint) const { return { modelPoint.x(), height() - modelPoint.y() }; }

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void leftMouseUp(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

    void drawTripleLine(QPainter& painter, double offset) const;
    void updateCursor(bool pressed);

private:
    void observeKeySteps();
    void changeSizeNotification(const QXNotification& notification);
    void changeRotateNotification(const QXNotification& notification);
    void moveMask(const QXNotification& notification);
    void keyStepDone();

    QXGradientControlGeometry m_geometry;
    Callback m_callback;
    bool m_gradientMode = false;
    bool m_userInteractionEnabled = false;
    bool m_waitForBeginning = false;
    bool m_linesHidden = false;
    double m_deltaAngleForShowing = 0;
    bool m_invertAngleTitle = false;
    quint64 m_monitor = 0;
    std::vector<QXNotificationObserver> m_observers;
};
