#pragma once

#include "Classes/Panels/Special/Curves/QXToneCurve.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

// The tone-curve editor: the edited curve with draggable knots over a 200-point square,
// the other channels' curves behind it, and under it a strip with three arrows (black
// point, midtones power, white point). Geometry is y-up, as the curve's own square; Qt's
// y-down points are flipped once at the mouse and paint boundary. Every change rebuilds
// the curve and calls the action; the view writes no parameter.
class QXCurveView : public QWidget {
public:
    static constexpr qint64 kNotFound = -1;
    static constexpr int kMaxKnots = 10;
    static constexpr double kMinArrowDistance = 0.05;
    static constexpr qint64 kDrawnElements = (200 - 1) * 4;
    static constexpr QRectF curveBounds() { return { 5, 21, 200, 200 }; }
    static constexpr QRectF adjustersBounds() { return { 5, 0, 200, 2 }; }
    static constexpr QSize kViewSize { 210, 226 };

    explicit QXCurveView(QWidget* parent = nullptr);

    const QXToneCurve& toneCurve();
    // Stores the curve and takes its power and knots; sends no action.
    void setToneCurve(const QXToneCurve& curve);
    void setAdditionalCurves(const QList<QXToneCurve>& curves) { m_additionalCurves = curves; update(); }
    void setAdditionalCurvesColors(const QList<QColor>& colors) { m_additionalCurvesColors = colors; update(); }
    void setCurveColor(const QColor& color) { m_curveColor = color; update(); }
    void setAction(std::function<void(QXCurveView*)> action) { m_action = std::move(action); }

    const QList<QPointF>& knots() const { return m_knots; }
    double power() const { return m_power; }
    void setPower(double power);
    void setKnots(const QList<QPointF>& knots, double power);
    bool isDragging() const { return m_dragging; }
    qint64 activeKnotIndex() const { return m_activeKnotIndex; }

    // Pointer handling in view points, y up.
    void leftMouseDown(const QPointF& point, int clickCount);
    void leftMouseDragged(const QPointF& point);
    void leftMouseUp(const QPointF& point);

    qint64 knotIndexAtPoint(const QPointF& point) const;
    qint64 adjusterIndexAtPoint(const QPointF& point) const;
    QRectF rectForAdjusterIndex(qint64 index) const;
    qint64 addKnot(const QPointF& point);
    void resetKnotAtIndex(qint64 index);
    // End knots only; false when the move is refused.
    bool moveKnotAnIndex(qint64 index, const QPointF& relative);
    void moveActiveKnotToPoint(const QPointF& point);
    void moveActiveAdjusterToPointX(double x);
    static QPointF convertRelativePoint(const QPointF& relative, const QRectF& rect);
    static QPointF convertPoint(const QPointF& point, const QRectF& rect);

    QSize sizeHint() const override { return kViewSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void performChanges();
    QPointF yUp(const QPointF& widgetPoint) const { return { widgetPoint.x(), height() - widgetPoint.y() }; }
    void drawCurve(class QPainter& painter, const QXToneCurve& curve, const QColor& color, bool withKnots);

    QList<QPointF> m_knots { { 0, 0 }, { 1, 1 } };
    double m_power = 0.5;
    std::optional<QXToneCurve> m_toneCurve;
    qint64 m_activeKnotIndex = kNotFound;
    qint64 m_activeAdjusterIndex = kNotFound;
    qint64 m_lastCreatedKnotIndex = kNotFound;
    bool m_dragging = false;
    QColor m_curveColor = Qt::white;
    QList<QXToneCurve> m_additionalCurves;
    QList<QColor> m_additionalCurvesColors;
    std::function<void(QXCurveView*)> m_action;
};
