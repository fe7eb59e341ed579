#pragma once

#include "Classes/Canvas/Tools/QXTransformControlViewProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXSMouseEventTrackingView.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QTransform>

#include <optional>

// The free-transform frame over the canvas: a rotated rectangle with a crawling dashed outline
// and eight handles. A drag on a handle resizes it, inside it moves it, outside it turns it;
// the canvas hears of every step through the event callback and reads the corners back.
//
// Geometry is kept relative to the view's bounds (the frame follows a resized view) in the
// view's y-up coordinates, origin at the bottom left, angles in radians counter-clockwise.
// Handle types: 1 top-left, 2 top, 3 top-right, 4 right, 5 bottom-right, 6 bottom, 7
// bottom-left, 8 left.
class QXTransformControlView : public QXSMouseEventTrackingView, public QXTransformControlViewProtocol {
public:
    static inline const QString kUnsupportedControlPointTypeMessage = QStringLiteral("Unsupported control point type.");
    static inline const QString kCouldNotAdjustParametersMessage = QStringLiteral("Could not adjust parameters.");
    static constexpr int kRedrawIntervalMs = 50;
    static constexpr double kCornerArmLength = 17;
    static constexpr double kSideBarHalfLength = 16;
    // Below this distance from the centre (points) a rotation step has no defined angle.
    static constexpr double kRotationEpsilon = 1e-3;

    explicit QXTransformControlView(QWidget* parent = nullptr);

    QWidget* view() override { return this; }

    // ---- geometry (relative to the bounds)
    QPointF center() const { return m_center; }
    void setCenter(const QPointF& center);
    QSizeF size() const override { return m_size; }
    void setSize(const QSizeF& size) override;
    double angle() const override { return m_angle; }
    void setAngle(double angle) override;
    bool locked() const { return m_locked; }
    void setLocked(bool locked) override { m_locked = locked; }
    double aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(double ratio) override { m_aspectRatio = ratio; }

    // ---- look
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor& color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    QColor controlPointColor() const { return m_controlPointColor; }
    void setControlPointColor(const QColor& color) override;
    double controlPointRadius() const { return m_controlPointRadius; }
    void setControlPointRadius(double radius) override;
    quint64 highlightedControlPoint() const { return m_highlightedControlPoint; }
    void setHighlightedControlPoint(quint64 type);
    double dashPhase() const { return m_dashPhase; }

    void setEventCallback(EventCallback callback) override { m_eventCallback = std::move(callback); }
    const QList<quint64>& controlPoints() const { return m_controlPoints; }

    // ---- drag state
    quint64 dragPointType() const { return m_dragPointType; }
    bool dragging() const { return m_dragging; }
    bool rotating() const { return m_rotating; }

    // ---- handles and transforms
    // The unit position of a handle ((−0.5…0.5)²); the zero point, logged, for another type.
    static QPointF controlPointForType(quint64 type);
    static quint64 oppositeControlPointType(quint64 type);
    // The handle in frame-local coordinates: unit position × the (signed) absolute frame size.
    QPointF controlPointCenterForType(quint64 type) const;
    QRectF controlPointRectAtCenter(const QPointF& point) const;
    static QRectF rectAtBottomLeftPoint(const QPointF& a, const QPointF& b);
    // Rotates by `angle` about the origin, then moves to bounds origin + centre × bounds size.
    QTransform getAffineTransformAtCenter(const QPointF& center, double angle) const;
    QTransform getAfffineTransform() const { return getAffineTransformAtCenter(m_center, m_angle); }
    QTransform getInvertedAffineTransform() const { return getAfffineTransform().inverted(); }
    QPointF absoluteCenter() const;
    QPointF absoluteTopLeft() const override;
    QPointF absoluteBottomLeft() const override;
    QPointF absoluteBottomRight() const override;
    // Fits centre, size and angle to handle positions (type → view point, y-up) through the
    // first three; a set that is no scale plus rotation is logged and changes nothing.
    void adjustParametersForPoints(const QMap<quint64, QPointF>& points) override;

    // The type whose shape is drawn for a handle: mirrored on the negative axis when exactly
    // one side is negative, so each bracket fits the corner where it lands.
    static quint64 drawnControlPointType(quint64 type, const QSizeF& size);
    // The handle's open path in frame-local coordinates, to be stroked at twice the line width.
    QPainterPath bezierPathForType(quint64 type) const;

    // ---- pointer, in the view's y-up coordinates (the Qt events are converted to these)
    void leftMouseDownAt(const QPointF& point);
    void leftMouseDraggedTo(const QPointF& point, QInputEvent* event = nullptr);
    void leftMouseUpAt(const QPointF& point);
    void smartMagnifyWithEvent(QInputEvent* event);
    // Cursor for the pointer at `point` (y-up); without one, where the system pointer is.
    void adjustCursor(std::optional<QPointF> point = std::nullopt);
    bool cursorRectsDisabled() const { return m_cursorRectsDisabled; }
    void setCursorRectsDisabled(bool disabled);
    // A y-down widget point in the view's y-up coordinates, and back (the same flip).
    QPointF flipped(const QPointF& point) const { return { point.x(), height() - point.y() }; }

    bool isRedrawScheduled() const { return m_redrawTimer.isActive(); }

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void leftMouseUp(QMouseEvent* event) override;
    void mouseMoved(QMouseEvent* event) override;
    void mouseEntered() override { adjustCursor(); }
    void mouseExited() override { adjustCursor(); }
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void commonInit();
    void loopDrawing();
    void redraw() { update(); }
    void setRelativeCenterFromAbsolute(const QPointF& absolute);
    std::optional<quint64> hitControlPoint(const QPointF& point) const;
    void dragRotate(const QPointF& point);
    void dragResize(const QPointF& point);
    QCursor resizingCursorForType(quint64 type) const;

    QPointF m_center;
    QSizeF m_size;
    double m_angle = 0;
    bool m_locked = false;
    double m_aspectRatio = 1;
    QColor m_lineColor;
    double m_lineWidth = 1;
    QColor m_controlPointColor;
    double m_controlPointRadius = 0;
    EventCallback m_eventCallback;
    QList<quint64> m_controlPoints;
    quint64 m_highlightedControlPoint = 0;
    quint64 m_dragPointType = 0;
    bool m_dragging = false;
    bool m_rotating = false;
    QPointF m_startDragLocation;
    QPointF m_dragPointStartLocation;
    QPointF m_oppositePointStartLocation;
    bool m_cursorRectsDisabled = false;
    double m_dashPhase = 0;
    QTimer m_redrawTimer;
};
