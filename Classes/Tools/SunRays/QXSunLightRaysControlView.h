#pragma once

#include "Classes/Canvas/Tools/QXSunLightRaysControlProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXSMouseEventTrackingView.h"

// The sun marker of mode 1009. It covers the canvas; the sun sits at `relativeOrigin` of the
// visible image (`imageBounds`), y-up, and may leave the image by half its size on each side.
// The pointer grabs it within 15 points on both axes (hover is found by an application-local
// pointer monitor). A drag moves it by the pointer's way and reports each step at low
// resolution, the release at full.
class QXSunLightRaysControlView : public QXSMouseEventTrackingView, public QXSunLightRaysControlProtocol {
public:
    static constexpr double kHitDistance = 15;
    static constexpr double kMinRelative = -0.5, kMaxRelative = 1.5;

    explicit QXSunLightRaysControlView(QWidget* parent = nullptr);
    ~QXSunLightRaysControlView() override;

    QWidget* view() override { return this; }
    void setCallback(Callback callback) override { m_callback = std::move(callback); }
    QPointF relativeOrigin() const override { return m_relativeOrigin; }
    void setRelativeOrigin(const QPointF& origin) override;
    QRectF imageBounds() const { return m_imageBounds; }
    void setImageBounds(const QRectF& bounds) override;

    // Outside the image, at (1.2, 1.2), until the canvas places it.
    void reset();
    // The sun in this view's y-up points.
    QPointF originFromRelativeOrigin() const;
    int state() const { return m_state; }
    QPointF lastDragLocation() const { return m_lastDragLocation; }
    void sendCallbackForLowRes(bool lowRes);
    void sendCallback() { sendCallbackForLowRes(false); }
    // The hover test for a pointer at a point of this widget (what the monitor runs).
    void updateStateForEvent(const QPointF& widgetPoint);

    QPointF modelPoint(const QPointF& widgetPoint) const { return { widgetPoint.x(), height() - widgetPoint.y() }; }

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void leftMouseUp(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Pointer { Moved, Pressed, Released };
    void commonInit();
    void updateCursor(Pointer pointer, const QPointF& globalPosition);
    // The top left corner of a marker of `size`, in widget points: its origin at the floor of
    // the centred corner, in y-up points, then flipped.
    QPointF markerTopLeft(const QSizeF& size) const;
    // Where the marker is drawn, in widget pixels.
    QRect markerRect() const;

    QPointF m_relativeOrigin;
    QRectF m_imageBounds;
    Callback m_callback;
    quint64 m_eventMonitor = 0;
    int m_state = 0;
    QPointF m_beginPoint;
    QPointF m_lastDragLocation;
};
