#pragma once

#include "Classes/Masks/Gradient/QXGradientControlGeometry.h"
#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Masks/Gradient/QXMaskControlView.h"

#include <QCursor>

// The on-canvas control of a linear gradient: a centre line and two edge lines the user draws
// with one drag, then moves, turns and widens. The geometry lives y-up in
// QXGradientControlGeometry; this view flips once when it paints and when events arrive.
// Every change is reported through the callback (low resolution while dragging, full quality
// at the release and after key steps).
class QXGradientControlView : public QXMaskControlView, public QXGradientControlProtocol {
public:
    // The key steps come as the command layer posts them (QXUIReaction's names and keys).

    explicit QXGradientControlView(QWidget* parent = nullptr);

    // Set-up: reset, the key-step observations and the pointer monitor; runs once.
    void commonInit();

    // QXGradientControlProtocol: the canvas makes the control through the locator.
    QWidget* view() override { return this; }
    void setCallback(Callback callback) override { m_callback = std::move(callback); }
    bool waitForBeginning() const override { return waitingFlag(); }
    void setWaitForBeginning(bool wait) override { setWaitingFlag(wait); }
    void reset() override;
    // How the graduated-filter control shows its angle; this base draws no angle title.
    void setDeltaAngleForShowing(double angle) override { m_deltaAngleForShowing = angle; }
    void setInvertAngleTitle(bool invert) override { m_invertAngleTitle = invert; }

    void resetExceptMode();
    bool gradientMode() const { return m_gradientMode; }
    void setGradientMode(bool mode) override { m_gradientMode = mode; }
    void setRelativeOrigin(QPointF origin) override;
    void sendCallback() override { sendCallbackForLowRes(false); }

    const QXGradientControlGeometry& geometry() const { return m_geometry; }
    unsigned state() const { return m_geometry.state(); }
    QPointF relativeOrigin() const override { return m_geometry.relativeOrigin(); }
    double relativeHeight() const override { return m_geometry.relativeHeight(); }
    void setRelativeHeight(double height) override;
    double tilt() const override { return m_geometry.tilt(); }
    void setTilt(double tilt) override { setTilt(tilt, false); }
    virtual void setTilt(double tilt, bool needUpdateRelativeOrigin);
    void invert() override { setTilt(m_geometry.tilt() + M_PI); }
    void turnToDragState() { m_geometry.setState(QXGradientControlGeometry::Move); }

    void sendCallbackForLowRes(bool lowRes);
    void updateStateForEvent(QPointF widgetPoint) override;

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void leftMouseUp(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // A white line with a faint dark line on each side.
    void drawTripleLineFromPoint(QPainter& painter, QPointF from, QPointF to) const;
    static void drawLineFromPoint(QPainter& painter, QPointF from, QPointF to, const QColor& color);
    // The cursor for the hover state at the pointer, `pressed` while the button is down.
    QCursor cursorForStateAndEvent(bool pressed) const;
    void applyCursorForStateAndEvent(bool pressed);

private:
    void observeKeySteps();
    void changeSizeNotification(const QXNotification& notification);
    void changeRotateNotification(const QXNotification& notification);
    void moveMask(const QXNotification& notification);
    void keyStepDone();

    QXGradientControlGeometry m_geometry;
    Callback m_callback;
    bool m_gradientMode = false;
    double m_deltaAngleForShowing = 0;
    bool m_invertAngleTitle = false;
};
