#pragma once

#include "Frameworks/QXServices/UI/Controls/QXSMouseEventTrackingView.h"
#include "Platform/QXNotificationObserver.h"

#include <vector>

// What the two on-canvas mask controls share: the one flip between the widget's y-down points
// and the geometry's y-up ones, the application-local pointer monitor that runs the hover hit
// test, the waiting and interaction flags, and a wheel that never reaches the canvas below.
class QXMaskControlView : public QXSMouseEventTrackingView {
public:
    explicit QXMaskControlView(QWidget* parent = nullptr);
    ~QXMaskControlView() override;

    bool userInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    // The lines are not drawn while the pointer is outside the control.
    bool linesHidden() const { return m_linesHidden; }

    // The hover hit test for a pointer at a point of this widget, as the monitor runs it.
    virtual void updateStateForEvent(QPointF widgetPoint) = 0;

    QPointF modelPoint(QPointF widgetPoint) const { return { widgetPoint.x(), height() - widgetPoint.y() }; }
    QPointF widgetPoint(QPointF modelPoint) const { return { modelPoint.x(), height() - modelPoint.y() }; }

protected:
    // Set-up shared by both controls: the monitor, then interaction on. Runs once.
    bool installMonitor();
    bool waitingFlag() const { return m_waitForBeginning; }
    void setWaitingFlag(bool wait);
    // Hides the drawing while the pointer is outside; answers whether it is inside.
    bool followPointer(QPointF widgetPoint);
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

    std::vector<QXNotificationObserver> m_observers;

private:
    bool m_userInteractionEnabled = false;
    bool m_waitForBeginning = false;
    bool m_linesHidden = false;
    quint64 m_monitor = 0;
};
