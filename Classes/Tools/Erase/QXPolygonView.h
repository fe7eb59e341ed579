#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QXPolygonView;

class QXPolygonViewDelegate {
public:
    virtual ~QXPolygonViewDelegate() = default;
    // The closed polygon, in the view's own (top-left, y-down) points.
    virtual void polygonViewPoligonPath(QXPolygonView& view, const QPainterPath& path) = 0;
};

// The erase tool's lasso: laid over the visible image, it collects clicks into a polygon with a
// live last segment, closes it on a click in the first point's closing square or a double
// click, and hands the closed path to its delegate. While a polygon is drawn every click of this
// application adds a corner and a key press or scroll abandons it (and goes nowhere else); it is
// also abandoned when the application or the window loses the focus. Watching is done by
// application-local filters only, and never outlives the view.
class QXPolygonView : public QWidget {
public:
    static constexpr double kClosingAreaSide = 14;

    explicit QXPolygonView(QXPolygonViewDelegate* delegate, QWidget* parent = nullptr);
    ~QXPolygonView() override;

    QXPolygonViewDelegate* delegate() const { return m_delegate; }
    // The corners so far, the last one the live end that follows the pointer.
    const std::optional<QPolygonF>& points() const { return m_points; }
    bool isDrawing() const { return m_points.has_value(); }
    bool highlightedFirstPoint() const { return m_highlightedFirstPoint; }
    bool hasMonitors() const { return !m_eventMonitors.empty(); }

    QPointF firstPoint() const;
    QRectF firstPointArea() const;
    // The point, or the first point when it lies in the closing area (which it then highlights).
    QPointF validateRangeFirstPoint(const QPointF& point);

    // Input in view points: a press (click count 2 for the second press of a double click) and a
    // pointer move.
    void mouseDownAt(const QPointF& point, int clickCount);
    void mouseMovedTo(const QPointF& point);

    // Drops the polygon in progress and its monitors.
    void clear();
    void close();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addMonitors();
    void clearMonitors();
    void highlightFirstPoint(QPainter& painter) const;

    QXPolygonViewDelegate* m_delegate = nullptr;
    // Kept as points: a path drops a segment to where it already stands, and the live end
    // often stands on the corner just clicked.
    std::optional<QPolygonF> m_points;
    std::vector<quint64> m_eventMonitors;
    QPointer<QWidget> m_watchedWindow;
    QMetaObject::Connection m_applicationState;
    bool m_highlightedFirstPoint = false;
};
