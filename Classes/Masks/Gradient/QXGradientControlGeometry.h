#pragma once

#include <QPointF>
#include <QSizeF>

// The geometry of the linear gradient control, y-up as the mask's coordinates are: a centre
// line and two edge lines turned by the tilt about the centre, kept relative to the bounds.
// Points are in the control's own y-up points; the view flips once at paint and event time.
class QXGradientControlGeometry {
public:
    enum State : unsigned { Waiting = 0, Idle = 1, Move = 2, Rotate = 3, StretchUp = 4, StretchDown = 5 };
    static constexpr double kHitDistance = 15;
    // A relative origin outside the unit square: nothing is placed yet.
    static constexpr QPointF kUnplaced { 1.2, 1.2 };

    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }

    QPointF relativeOrigin() const { return m_relativeOrigin; }
    // True when the value changed.
    bool setRelativeOrigin(QPointF origin);
    double relativeHeight() const { return m_relativeHeight; }
    bool setRelativeHeight(double height);
    double tilt() const { return m_tilt; }
    // Kept as the remainder of division by 2π (sign kept).
    void setTilt(double tilt);
    unsigned state() const { return m_state; }
    void setState(unsigned state) { m_state = state; }

    // Waiting state, no tilt, nothing placed, no height.
    void resetExceptMode();

    // The centre in points.
    QPointF center() const;
    // About the centre: backwards (view → control frame) or forwards (control → view frame).
    QPointF tiltedPoint(QPointF point, bool backwards) const;

    // The hover state for a pointer at `location`; `waitForBeginning` keeps the waiting state.
    unsigned hoverStateForLocation(QPointF location, bool waitForBeginning) const;
    void updateStateForLocation(QPointF location, bool waitForBeginning);

    // A press, a drag step and a release; a drag and a release answer whether to report.
    void mouseDown(QPointF location);
    bool mouseDragged(QPointF location);
    bool mouseUp();

    // Key steps (size: points added to the height; rotate: radians; move: points subtracted).
    // A control with nothing placed is first centred.
    void changeSize(double step);
    void changeRotate(double step);
    void moveMask(QPointF delta);

    // The three lines (centre, +height, −height) as end points in the view frame.
    struct Line {
        QPointF from, to;
    };
    Line lineAtOffset(double offset) const;

private:
    // A drag by state: a new gradient from the press, a move, a turn, an edge pulled.
    void beginDrawingCalculationForLocation(QPointF location);
    void dragCalculationForLocation(QPointF location);
    void rotateCalculationForLocation(QPointF location);
    void stretchCalculationForLocation(QPointF location);
    void centerIfUnplaced();
    double heightPoints() const { return m_relativeHeight * m_size.height(); }

    QSizeF m_size { 100, 100 };
    QPointF m_relativeOrigin = kUnplaced;
    double m_relativeHeight = 0;
    double m_tilt = 0;
    double m_tiltSin = 0, m_tiltCos = 1, m_invSin = 0, m_invCos = 1;
    unsigned m_state = Waiting;
    QPointF m_beginPoint;
    QPointF m_lastDragLocation;
    double m_lastAngle = 0;
};
