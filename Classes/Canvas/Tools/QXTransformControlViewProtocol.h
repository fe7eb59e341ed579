#pragma once

#include <QColor>
#include <QMap>
#include <QPointF>
#include <QSizeF>

#include <functional>

class QInputEvent;
class QWidget;

// The free-transform corner view of mode 4 (the tools area makes it: locator row for this
// protocol). Points are in the view's coordinates, y-up. Corner keys of
// `adjustParametersForPoints`: 1 the image corner (0, H), 7 the corner (0, 0), 5 the corner (W, 0).
class QXTransformControlViewProtocol {
public:
    static constexpr quint64 kTopLeftCornerKey = 1;
    static constexpr quint64 kBottomLeftCornerKey = 7;
    static constexpr quint64 kBottomRightCornerKey = 5;
    // Event type of a smart magnify (two-finger double tap).
    static constexpr int kSmartMagnifyEventType = 32;
    // Called with each pointer event the view handles and its type.
    using EventCallback = std::function<void(int type, QInputEvent* event)>;

    virtual ~QXTransformControlViewProtocol() = default;
    virtual QWidget* view() = 0;
    virtual void setControlPointColor(const QColor& color) = 0;
    virtual void setControlPointRadius(double radius) = 0;
    virtual void setEventCallback(EventCallback callback) = 0;
    virtual void adjustParametersForPoints(const QMap<quint64, QPointF>& points) = 0;
    virtual QPointF absoluteTopLeft() const = 0;
    virtual QPointF absoluteBottomLeft() const = 0;
    virtual QPointF absoluteBottomRight() const = 0;
    // Radians.
    virtual double angle() const = 0;
    virtual void setAngle(double angle) = 0;
    virtual QSizeF size() const = 0;
    virtual void setSize(const QSizeF& size) = 0;
    virtual void setLocked(bool locked) = 0;
    virtual void setAspectRatio(double ratio) = 0;
};
