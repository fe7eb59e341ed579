#pragma once

#include <QPointF>
#include <algorithm>
#include <QRectF>
#include <QSizeF>

// The geometry of the radial gradient control, y-up: an inner and an outer ellipse sharing a
// centre, a turn and an aspect ratio, radii relative to the shorter side of the bounds.
// Control coordinates have their origin at the centre and are turned by the tilt.
class QXRadialGradientControlGeometry {
public:
    enum State : int {
        Outside = 0, Move = 1, Rotate = 2,
        InnerTop = 3, OuterTop = 4, InnerBottom = 5, OuterBottom = 6,
        InnerLeft = 7, OuterLeft = 8, InnerRight = 9, OuterRight = 10,
        InnerOutline = 11, OuterOutline = 12, Waiting = 13
    };
    static constexpr double kMinInnerRadius = 3;  // points
    static constexpr double kMinGap = 6;          // points between the ellipses
    static constexpr double kMinOuterYRadius = 9; // points
    static constexpr double kOutlineDistance = 5;
    static constexpr double kControlPointSide = 11;

    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }

    QPointF relativeOrigin() const { return m_relativeOrigin; }
    void setRelativeOrigin(QPointF origin) { m_relativeOrigin = origin; }
    double relativeInnerRadiusX() const { return m_relativeInner; }
    void setRelativeInnerRadiusX(double radius) { m_relativeInner = radius; }
    double relativeOuterRadiusX() const { return m_relativeOuter; }
    void setRelativeOuterRadiusX(double radius) { m_relativeOuter = radius; }
    double aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(double ratio) { m_aspectRatio = ratio; }
    double tilt() const { return m_tilt; }
    // Kept as the remainder of division by 2π.
    void setTilt(double tilt);
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }

    // Centred circles of 0.2 and 0.4 (single precision), no turn.
    void reset();

    double minSide() const { return std::min(m_size.width(), m_size.height()); }
    double innerRadiusX() const { return m_relativeInner * minSide(); }
    double outerRadiusX() const { return m_relativeOuter * minSide(); }
    QPointF center() const;
    // Control → view and view → control.
    QPointF transform(QPointF controlPoint) const;
    QPointF convertPointToControlCoordinates(QPointF viewPoint) const;
    // The x radius of the ellipse of this shape through a control point.
    double ellipticDistance(QPointF controlPoint) const;
    QRectF innerBorderRect() const;
    QRectF outerBorderRect() const;
    QPointF innerLeftControlPoint() const { return { -innerRadiusX(), 0 }; }
    QPointF innerRightControlPoint() const { return { innerRadiusX(), 0 }; }
    QPointF innerTopControlPoint() const { return { 0, innerRadiusX() * m_aspectRatio }; }
    QPointF innerBottomControlPoint() const { return { 0, -innerRadiusX() * m_aspectRatio }; }
    QPointF outerLeftControlPoint() const { return { -outerRadiusX(), 0 }; }
    QPointF outerRightControlPoint() const { return { outerRadiusX(), 0 }; }
    QPointF outerTopControlPoint() const { return { 0, outerRadiusX() * m_aspectRatio }; }
    QPointF outerBottomControlPoint() const { return { 0, -outerRadiusX() * m_aspectRatio }; }
    QPointF centerControlPoint() const { return { 0, 0 }; }
    static QRectF controlPointRectForPoint(QPointF point);
    double angleOfPoint(QPointF viewPoint) const;
    double angleOfCursor(QPointF viewPoint) const;

    // Hover inside the bounds (the view handles the outside).
    int hoverStateForLocation(QPointF location, bool waitForBeginning) const;

    // A press, a drag step (answers whether to report), and whether a release reports.
    void mouseDown(QPointF location);
    bool mouseDragged(QPointF location);
    bool mouseUpReports() const { return m_state != Waiting; }

    // Key steps in points (rotate in radians); each answers whether anything changed.
    bool changeSize(double step);
    bool changeFeather(double step);
    bool changeRotate(double step);
    bool changeHeight(double step);
    bool changeWidth(double step);
    bool moveMask(QPointF delta);

private:
    double keyMinSide() const { return minSide() == 0 ? 3 : minSide(); }
    void setInnerKeepingRatio(double relativeInner, double ratio, double m);

    QSizeF m_size { 100, 100 };
    QPointF m_relativeOrigin { 0.5, 0.5 };
    double m_relativeInner = double(0.2f);
    double m_relativeOuter = double(0.4f);
    double m_aspectRatio = 1;
    double m_tilt = 0;
    int m_state = Outside;
    QPointF m_lastDragLocation;
    double m_lastAngle = 0;
};
